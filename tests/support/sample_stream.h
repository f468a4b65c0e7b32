#pragma once

#include <string>

// The bytes of packaging/sample/sample.tnef: a letter (sender, recipient,
// subject, date and body) with a text file, a small PNG of our own and a
// name with non-ASCII letters.
std::string SampleStream();
