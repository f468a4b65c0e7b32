/*
 * Builds argument vectors on the program's own heap, either by splitting one text at spaces and
 * quotes or by copying arguments already split. Both ways take argv[0] from the system's link to
 * the running executable and set the caller's count and vector only at the end. When an allocation
 * fails, Fail releases what was made and clears both outputs.
 */
#include "app/command_line.h"

#include "foundation/heap.h"

#include <cstring>
#include <unistd.h>

namespace {

constexpr unsigned ModulePathSize = 8192; // 8191 characters and the NUL

char* CopyText(const char* text, std::size_t length)
{
    char* copy = static_cast<char*>(HeapAllocate(length + 1));
    if (copy) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

int CountArguments(const char* text)
{
    if (!*text)
        return 1;
    // The program's path and a first piece make two; each space outside quotes adds one. The text
    // a "b c" d gives 4, and two spaces in a row leave an empty argument between them.
    int count = 2;
    bool quoted = false;
    for (const char* c = text; *c; ++c) {
        if (*c == '"')
            quoted = !quoted;
        else if (*c == ' ' && !quoted)
            ++count;
    }
    return count;
}

// Takes the next piece at the cursor, moving the cursor past it.
char* NextPiece(const char*& cursor)
{
    const char* start = cursor;
    const char* end;
    if (*cursor == '"') {
        start = cursor + 1;
        end = std::strchr(start, '"');
        if (!end)
            end = start + std::strlen(start);
        cursor = end;
        if (*cursor == '"') {
            // The one space after a closing quote is the separator; left in place, it would be
            // read as an empty piece.
            ++cursor;
            if (*cursor == ' ')
                ++cursor;
        }
    } else {
        end = std::strchr(start, ' ');
        if (!end)
            end = start + std::strlen(start);
        cursor = *end == ' ' ? end + 1 : end;
    }
    return CopyText(start, std::size_t(end - start));
}

bool Fail(int made, char** vector, int* count, char*** out)
{
    FreeArguments(made, vector);
    *count = 0;
    *out = nullptr;
    return false;
}

char** NewVector(int count)
{
    // Exactly count slots, with no closing null, so the count is the only bound. They start as
    // null so that FreeArguments can walk a partly filled vector without meeting indeterminate
    // pointers.
    auto** vector = static_cast<char**>(HeapAllocate(sizeof(char*) * std::size_t(count)));
    if (vector) {
        for (int i = 0; i < count; ++i)
            vector[i] = nullptr;
    }
    return vector;
}

} // namespace

void ExecutablePath(char* buffer, unsigned size)
{
    if (size == 0)
        return;
    // readlink adds no NUL, so one byte is held back for it. A failure answers -1, which puts the
    // NUL at index 0.
    ssize_t length = ::readlink("/proc/self/exe", buffer, size - 1);
    buffer[length > 0 ? length : 0] = '\0';
}

bool SplitCommandLine(const char* text, int* count, char*** out)
{
    if (!text)
        text = "";
    char modulePath[ModulePathSize];
    ExecutablePath(modulePath, ModulePathSize);

    int argc = CountArguments(text);
    char** vector = NewVector(argc);
    if (!vector)
        return Fail(0, nullptr, count, out);
    vector[0] = CopyText(modulePath, std::strlen(modulePath));
    if (!vector[0])
        return Fail(argc, vector, count, out);

    const char* cursor = text;
    for (int i = 1; i < argc; ++i) {
        vector[i] = NextPiece(cursor);
        if (!vector[i])
            return Fail(argc, vector, count, out);
    }
    *count = argc;
    *out = vector;
    return true;
}

bool ArgumentsFromSystem(int argc, char* const* argv, int* count, char*** out)
{
    // With no arguments the vector still holds the executable's path, and argv is not read.
    if (argc < 1)
        argc = 1;
    char modulePath[ModulePathSize];
    ExecutablePath(modulePath, ModulePathSize);

    char** vector = NewVector(argc);
    if (!vector)
        return Fail(0, nullptr, count, out);
    vector[0] = CopyText(modulePath, std::strlen(modulePath));
    for (int i = 1; vector[0] && i < argc; ++i) {
        vector[i] = CopyText(argv[i], std::strlen(argv[i]));
        if (!vector[i])
            return Fail(argc, vector, count, out);
    }
    if (!vector[0])
        return Fail(argc, vector, count, out);
    *count = argc;
    *out = vector;
    return true;
}

void FreeArguments(int count, char** vector)
{
    for (int i = 0; i < count && vector; ++i)
        HeapRelease(vector[i]);
    HeapRelease(vector);
}
