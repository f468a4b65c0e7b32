#pragma once

// Builds an argument vector from a command-line text that follows the
// program's own name. argv[0] is the full path of the running executable;
// every string and the array are owned by the caller, freed with
// FreeArguments. On failure the count is 0 and the vector null.
bool SplitCommandLine(const char* text, int* count, char*** vector);
void FreeArguments(int count, char** vector);

// The same vector made from arguments the system has already split: argv[0]
// becomes the executable's full path, the rest are copied unchanged.
bool ArgumentsFromSystem(int argc, char* const* argv, int* count, char*** vector);

// The full path of the running executable, cut at 8191 characters.
// Writes an empty text when it cannot be found.
void ExecutablePath(char* buffer, unsigned size);
