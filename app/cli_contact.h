#pragma once

#include "app/cli_options.h"

// tobrin-cli's "contact" command: the contact or distribution list a stream
// carries, as a vCard 4.0 on standard output.

// Runs "contact"; answers the exit status: 0 success, 1 a file or stream
// failure or not a contact.
int RunContact(const CliOptions& options);

class CliParts;

// The same over several TNEF parts: the card of each part that holds one,
// in turn (a file of several vCards); "not a contact" when none does.
int RunContactParts(const CliOptions& options, CliParts& parts);
