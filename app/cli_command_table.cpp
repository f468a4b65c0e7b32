/*
 * Binds each command word to the options it accepts, the operands it takes, its help section and
 * the functions that run it. The setters write into CliOptions and are held by CliOption entries;
 * arrays of these form a command's options, and the rows of Commands point at the arrays, the
 * groups and the run functions. Apart from the setters, this is constant data with static storage,
 * so the pointers and spans given out through CliCommands stay valid for the whole run.
 */
#include "app/cli.h"
#include "app/cli_calendar.h"
#include "app/cli_command.h"
#include "app/cli_contact.h"
#include "app/cli_message.h"
#include "app/cli_mime.h"

// tobrin-cli's commands and their options. A command is one entry of
// Commands; the usage lines and the help are made from this table.

namespace {

// Setters of the options: each answers a usage error, or "".

std::string SetRecursive(CliOptions& options, const char*)
{
    options.recursive = true;
    return "";
}

std::string SetJson(CliOptions& options, const char*)
{
    options.json = true;
    return "";
}

std::string SetStrict(CliOptions& options, const char*)
{
    options.strict = true;
    return "";
}

std::string SetNoCalendar(CliOptions& options, const char*)
{
    // The calendar and contact fields are positive, so the two --no- options clear a flag where
    // the other switches set one.
    options.calendar = false;
    return "";
}

std::string SetNoContact(CliOptions& options, const char*)
{
    options.contact = false;
    return "";
}

std::string SetPartial(CliOptions& options, const char*)
{
    options.partial = true;
    return "";
}

std::string SetDirectory(CliOptions& options, const char* directory)
{
    // The value is null when -C is the last argument; an empty one, as in -C "", is refused too,
    // before either field is touched.
    if (!directory || directory[0] == '\0')
        return "-C needs a directory";
    options.directory = directory;
    options.hasDirectory = true;
    return "";
}

std::string SetKeepTnef(CliOptions& options, const char*)
{
    options.keepTnef = true;
    return "";
}

// The same body may be asked for twice, two different ones not.
std::string SetBody(CliOptions& options, MessageBody body)
{
    // After --text the field holds Text: a second --text passes, while --html finds a different
    // body there and answers the error. The order of the options makes no difference.
    if (options.body && *options.body != body)
        return "give one of --text, --html and --rtf";
    options.body = body;
    return "";
}

std::string SetText(CliOptions& options, const char*) { return SetBody(options, MessageBody::Text); }

std::string SetHtml(CliOptions& options, const char*) { return SetBody(options, MessageBody::Html); }

std::string SetRtf(CliOptions& options, const char*) { return SetBody(options, MessageBody::Rtf); }

// -r is the spelling the usage shows and --recursive the other one accepted; the null valueName
// means that the argument after it is not taken as a value.
constexpr CliOption Recursive { "-r", "--recursive", nullptr, false, SetRecursive };
constexpr CliOption Json { "--json", nullptr, nullptr, false, SetJson };
constexpr CliOption Strict { "--strict", nullptr, nullptr, false, SetStrict };
constexpr CliOption NoCalendar { "--no-calendar", nullptr, nullptr, false, SetNoCalendar };
constexpr CliOption NoContact { "--no-contact", nullptr, nullptr, false, SetNoContact };
constexpr CliOption Partial { "--partial", nullptr, nullptr, false, SetPartial };
constexpr CliOption Directory { "-C", nullptr, "DIR", false, SetDirectory };

constexpr CliOption KeepTnef { "--keep-tnef", nullptr, nullptr, false, SetKeepTnef };

constexpr CliOption ListOptions[] = { Recursive, Json, Strict, NoCalendar, NoContact };
constexpr CliOption ExtractOptions[] = { Recursive, Directory, Partial, Strict, NoCalendar, NoContact };
constexpr CliOption ShowOptions[] = { Recursive, Json };
constexpr CliOption MimeOptions[] = { KeepTnef };
// Order matters: --text opens the bracket with `alternative` false and the two after it join it,
// giving [--text | --html | --rtf]. That flag only shapes the usage; SetBody is what refuses two
// different forms.
constexpr CliOption BodyOptions[] = {
    { "--text", nullptr, nullptr, false, SetText },
    { "--html", nullptr, nullptr, true, SetHtml },
    { "--rtf", nullptr, nullptr, true, SetRtf },
};

// The section's text is written by hand, so an option added to ListOptions or ExtractOptions needs
// its line here as well. The closing `true` makes a usage error in list or extract show the usage
// of every command.
constexpr CliCommandGroup AttachmentCommands {
    "List and extract the attachments of a TNEF stream (winmail.dat).\n"
    "\n"
    "  list FILE          one line per attachment: size, a tab, the name (control\n"
    "                     characters and backslashes written as \\t, \\n, \\r, \\\\, \\xHH,\n"
    "                     C1 and bidirectional controls as \\u{202e})\n"
    "  list --json FILE   the same as a JSON array of {\"name\", \"size\", \"checksum\"}\n"
    "  extract FILE       write every attachment (or the NAMEs given) under its\n"
    "                     own name; a name used twice in one run is numbered\n"
    "                     \"a (2).txt\"; existing files are replaced\n"
    "    -C DIR           write into DIR instead of the current directory\n"
    "    --partial        from a damaged stream, still write the attachments read whole\n"
    "  --strict           an attachment whose checksum does not match counts as damage\n"
    "  -r, --recursive    also the attachments of attachments that are messages:\n"
    "                     listed as MESSAGE/NAME, extracted into a folder MESSAGE\n"
    "                     (the message's name without its extension)\n"
    "  --no-calendar      leave out the invite.ics made for a meeting request or\n"
    "                     appointment and the task.ics made for a task\n"
    "                     (\"generated\": true in list --json)\n"
    "  --no-contact       leave out the contact.vcf made for a contact or\n"
    "                     distribution list (\"generated\": true in list --json)\n"
    "\n"
    "FILE - reads the stream from standard input. A FILE may also be a message\n"
    "(.eml) or an mbox: its TNEF parts are read, several listed as PART/NAME.\n"
    "Exit status: 0 success, 1 the stream could not be read or a write failed,\n"
    "2 usage error.\n",
    true,
};

// Starts with a line break, as the later groups do, to leave a blank line after the section before
// it. With `false`, a usage error in show or body shows the usage of those two only.
constexpr CliCommandGroup MessageCommands {
    "\nMessage commands:\n"
    "  show FILE          the message: class, subject, sender, dates, code page,\n"
    "                     bodies present, number of attachments\n"
    "  show --json FILE   the same as a JSON object\n"
    "    -r, --recursive  also the summaries of the embedded messages, as deep\n"
    "                     as they go (JSON: an array \"embedded\")\n"
    "  body FILE          write the message body to standard output: HTML if\n"
    "                     there is any, else RTF, else text\n"
    "    --text | --html | --rtf   the body in that form\n",
    false,
};

constexpr CliCommandGroup CalendarCommands {
    "\nCalendar and contact commands:\n"
    "  calendar FILE      write the meeting request, reply, cancellation,\n"
    "                     appointment or task as an iCalendar object (RFC 5545)\n"
    "  contact FILE       write the contact as a vCard 4.0 (RFC 6350), a\n"
    "                     distribution list as a vCard group\n",
    false,
};

constexpr CliCommandGroup MailCommands {
    "\nMail commands:\n"
    "  mime [FILE]        write the Internet message FILE (standard input without\n"
    "                     one, or with -) with every TNEF part replaced by what it\n"
    "                     holds: attachments, the HTML body, a meeting request as\n"
    "                     text/calendar, attached items; all else kept byte for\n"
    "                     byte. A damaged TNEF part: the message unchanged, exit 1\n"
    "    --keep-tnef      keep each TNEF part after the parts made from it\n",
    false,
};

// Rows that share a group stand together. calendar and contact take no options, hence their empty
// spans. mime has no function for several parts: its null runParts has to be checked before use,
// since RunOnInput calls the pointer it is given without a test.
constexpr CliCommand Commands[] = {
    { "list", ListOptions, CliOperands::File, &AttachmentCommands, RunList, RunListParts },
    { "extract", ExtractOptions, CliOperands::FileAndNames, &AttachmentCommands, RunExtract,
        RunExtractParts },
    { "show", ShowOptions, CliOperands::File, &MessageCommands, RunShow, RunShowParts },
    { "body", BodyOptions, CliOperands::File, &MessageCommands, RunBody, RunBodyParts },
    { "calendar", {}, CliOperands::File, &CalendarCommands, RunCalendar, RunCalendarParts },
    { "contact", {}, CliOperands::File, &CalendarCommands, RunContact, RunContactParts },
    { "mime", MimeOptions, CliOperands::OptionalFile, &MailCommands, RunMime, nullptr },
};

} // namespace

// The span takes its length from the array, so a new row needs no count changed.
std::span<const CliCommand> CliCommands() { return Commands; }
