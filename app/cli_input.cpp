/*
 * Opens the input and chooses how a command sees it. RunOnInput decodes the first part itself to
 * learn whether a message has only one, then CliParts takes that part over as `pending`. Each call
 * of Next closes the file handed out before it, so a command must finish with one part before
 * asking for the next.
 */
#include "app/cli_input.h"

#include "app/cli_text.h"

#include <cstring>

CliParts::CliParts(MailInput& mail, const TnefPartFile& first)
    : input(mail)
    , pending(first)
{
}

CliParts::~CliParts()
{
    CloseCurrent();
    if (hasPending)
        std::fclose(pending.file);
}

void CliParts::CloseCurrent()
{
    if (current)
        std::fclose(current);
    current = nullptr;
}

bool CliParts::Next(const CliOptions& options, CliOptions& part)
{
    CloseCurrent();
    if (!hasPending && !failed && input.NextPart(pending))
        hasPending = true;
    if (!hasPending) {
        // `failed` is still false the first time an error ends the walk, so later calls neither
        // read on nor report it again.
        if (input.Error() != 0 && !failed)
            Report(DisplayName(options.file), std::strerror(input.Error()));
        failed = failed || input.Error() != 0;
        return false;
    }
    hasPending = false;
    current = pending.file;
    part = options;
    part.stream = current;
    part.part = pending.label;
    part.mboxMessage = input.Kind() == InputKind::Mbox ? pending.message : 0;
    const std::size_t slash = pending.label.find('/');
    // In an mbox the label is cut after its first slash: "2/1" gives "1".
    part.partName
        = part.mboxMessage && slash != std::string::npos ? pending.label.substr(slash + 1) : pending.label;
    return true;
}

std::size_t CliParts::CountRest() { return (hasPending ? 1 : 0) + input.CountRest(); }

int RunOnInput(const CliOptions& options, CliRun run, CliPartsRun runParts)
{
    MailInput input;
    if (!input.Open(options.file)) {
        Report(DisplayName(options.file), std::strerror(input.Error()));
        return ExitFailure;
    }
    CliOptions stream = options;
    if (input.Kind() != InputKind::Message && input.Kind() != InputKind::Mbox) {
        stream.stream = input.Stream();
        return run(stream);
    }
    TnefPartFile first;
    if (!input.NextPart(first)) {
        Report(DisplayName(options.file),
            input.Error() ? std::strerror(input.Error()) : "no TNEF part in this message");
        return ExitFailure;
    }
    if (input.Kind() == InputKind::Message && first.partsInMessage == 1) {
        stream.stream = first.file;
        const int status = run(stream);
        std::fclose(first.file);
        return status;
    }
    // From here `parts` owns first.file and closes it, even if runParts never asks for it.
    CliParts parts(input, first);
    return runParts(options, parts);
}
