/*
 * Turns the command line into a MilterOptions, or into an error text and no options. One pass from
 * left to right splits off a value attached with "=", fetches a separate one where the option
 * needs it, then stores the result. The helpers convert values and write to the options only on
 * success. The first bad argument ends the parse, and a repeated option overwrites its earlier
 * value.
 */
#include "app/milter_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

const char MilterUsage[]
    = "usage: tobrin-milter --socket SPEC [--foreground] [--user USER] [--max-size BYTES]\n"
      "                     [--on-damage accept|tempfail] [--keep-tnef]\n";

namespace {

bool ParseSize(const char* text, uint64_t& size)
{
    // strtoull takes a minus sign and wraps the number, so "-1" would become a huge limit without
    // an error.
    if (!*text || *text == '-')
        return false;
    // strtoull leaves errno alone on success, so an older error would look like an overflow.
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0)
        return false;
    size = value;
    return true;
}

bool ParseDamageAction(const char* text, DamageAction& action)
{
    if (std::strcmp(text, "accept") == 0)
        action = DamageAction::Accept;
    else if (std::strcmp(text, "tempfail") == 0)
        action = DamageAction::TempFail;
    else
        return false;
    return true;
}

} // namespace

std::optional<MilterOptions> ParseMilterOptions(int argc, char** argv, std::string& error)
{
    MilterOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // The options that take a value take it as the next argument or after "=".
        std::string value;
        bool hasValue = false;
        // Only the first "=" splits: "--socket=unix:/a=b" gives the value "unix:/a=b".
        if (std::size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
            hasValue = true;
        }
        auto takeValue = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= argc)
                return false;
            // Advancing i keeps the loop from reading the value as an option.
            value = argv[++i];
            return true;
        };
        bool needsValue = arg == "--socket" || arg == "--user" || arg == "--max-size" || arg == "--on-damage";
        if (needsValue && !takeValue()) {
            error = arg + " needs a value";
            return std::nullopt;
        }
        if (!needsValue && hasValue) {
            error = arg + " takes no value";
            return std::nullopt;
        }
        // A value that is empty or refused by its parser falls through to the last branch, which
        // reports it.
        if (arg == "--socket" && !value.empty())
            options.socket = value;
        else if (arg == "--user" && !value.empty())
            options.user = value;
        else if (arg == "--max-size" && ParseSize(value.c_str(), options.maxSize))
            continue;
        else if (arg == "--on-damage" && ParseDamageAction(value.c_str(), options.onDamage))
            continue;
        else if (arg == "--foreground")
            options.foreground = true;
        else if (arg == "--keep-tnef")
            options.keepTnef = true;
        else if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--version")
            options.version = true;
        else {
            error = needsValue ? "bad value for " + arg + ": '" + value + "'"
                               : "unknown argument '" + arg + "'";
            return std::nullopt;
        }
    }
    // Help and version need no socket, though the arguments beside them are still checked above.
    if (options.socket.empty() && !options.help && !options.version) {
        error = "--socket is required";
        return std::nullopt;
    }
    return options;
}
