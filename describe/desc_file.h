#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class CString;
class CStringList;

// Result codes of every description reader and writer, and of the objects'
// Describe operations.
enum DescResult : int {
    DescFailed = 0, // failure; stop everything
    DescEnd = 1, // end of input reached
    DescDone = 2, // finished; the current line (if any) belongs to the caller
    DescNextLine = 3, // the current line was consumed; read the next one
    DescNotMine = 4, // the current keyword is not this object's (Describe only)
};

// The modes in which an object's Describe is called.
enum DescMode : int {
    DescWrite = 0,
    DescRead = 1,
    DescWriteValue = 2,
    DescReadValue = 3,
};

// Decimal number of a description value: leading white space skipped, an
// optional + or -, digits up to the first non-digit; anything else is 0.
// Digits accumulate modulo 2^64 and the sign is applied by unsigned negation,
// so callers store the low 32, 16 or 8 bits and the value wraps.
uint64_t ParseDescNumber(const char* text);

// Reads and writes the line-oriented description format: one keyword, one
// separator (a space or a tab) and a value per line, indented by nesting
// level. Reading works on a file or on a NUL-terminated text in memory;
// writing goes to a file whose "NumLines" header is patched on Close.
class CDescFile {
public:
    static constexpr std::size_t LineBufferSize = 8192;
    // Longer lines are delivered in pieces of this many characters.
    static constexpr uint32_t MaxLineLength = 8190;
    // Deepest nesting of blocks that EnterNesting allows.
    static constexpr uint16_t MaxNesting = 64;

    CDescFile();
    ~CDescFile();
    CDescFile(const CDescFile&) = delete;
    CDescFile& operator=(const CDescFile&) = delete;

    // Opening closes whatever was open first. OpenFile stores no message on
    // failure. For reading, a first line with the keyword "NumLines" is
    // consumed; for writing, the header line is written with placeholder digits.
    bool OpenFile(const char* path, bool reading);
    // Opens a new file for writing, as OpenFile does: the file is created
    // with mode 0600 and refused when the name exists as anything (a file,
    // a folder, a symbolic link, which is not followed). False, with errno
    // telling why and nothing made, when it cannot be created.
    bool OpenNewFile(const char* path);
    // The text is not copied and must stay valid and unchanged while open.
    bool OpenText(const char* text, bool reading);
    // Patches the header of a written file with the number of lines; false
    // (with the write error message) when the written file could not be
    // completed. Always ends in the closed state.
    bool Close();

    // Reading. NextLine skips blank lines and answers false at the end of
    // input; the keyword and value stay valid until the next NextLine.
    bool NextLine();
    bool KeywordIs(const char* name) const;
    const char* GetKeyword() const { return keyword; } // runs on into the value
    uint32_t GetKeywordLength() const { return keywordLength; }
    const char* GetValue() const { return value; }

    int ReadString(CString& field);
    int ReadULong(uint32_t& field);
    int ReadULong(int32_t& field);
    int ReadUShort(uint16_t& field);
    int ReadUShort(int16_t& field);
    int ReadByte(uint8_t& field);
    int ReadByte(int8_t& field);
    int ReadByte(bool& field);
    // Appends the values of the numbered lines that follow; DescDone leaves
    // the first other line current, DescEnd means the input ended.
    int ReadNumberedLines(CStringList& list);
    // The block's bytes in a new heap block (HeapAllocate; the caller frees it
    // with HeapRelease) or null with size 0. A malformed block gives DescFailed.
    int ReadHexBlock(uint8_t*& data, uint32_t& size);

    // Writing: each writer makes one line at the current indentation and
    // answers DescNextLine, or DescFailed with the write error message.
    int WriteKeyword(const char* keyword);
    int WriteString(const char* keyword, const char* text);
    int WriteString(const char* keyword, const CString& text);
    int WriteLong(const char* keyword, int32_t number);
    int WriteULong(const char* keyword, uint32_t number);
    int WriteShort(const char* keyword, int16_t number);
    int WriteUShort(const char* keyword, uint16_t number);
    int WriteNumberedLines(const char* keyword, const CStringList& list);
    int WriteHexBlock(const char* keyword, const uint8_t* data, uint32_t size);

    void Indent();
    void Outdent();
    // Writes the keyword line, then what `write` writes one level deeper:
    // write()'s answer, or DescFailed when the keyword line fails.
    template <class Writer> int WriteNested(const char* nestedKeyword, Writer write)
    {
        if (WriteKeyword(nestedKeyword) == DescFailed)
            return DescFailed;
        Indent();
        const int code = write();
        Outdent();
        return code;
    }
    uint16_t GetIndentation() const { return indentation; }

    // Nesting cap for the readers of nested blocks and object lists: each
    // level entered must be left again. EnterNesting answers false (with a
    // message) instead of going deeper than MaxNesting.
    bool EnterNesting();
    void LeaveNesting();
    uint16_t GetNesting() const { return nesting; }

    // Files: lines read or written so far, the header included. Memory text:
    // the offset of the next unread character.
    uint32_t GetPosition() const { return position; }
    bool IsOpen() const { return source != Source::Closed; }

private:
    enum class Source : uint8_t { Closed, File, Text };

    bool ReadRawLine(uint32_t& length);
    bool ReadFileLine(uint32_t& length);
    bool ReadTextLine(uint32_t& length);
    void ClearLine();
    void SkipHeader();
    void StartWriting(std::FILE* opened);
    int PutLine(const char* keyword, const char* format, ...) __attribute__((format(printf, 3, 4)));
    int WriteFailed(const char* keyword, uint32_t lineNumber);

    Source source = Source::Closed;
    const char* text = nullptr;
    std::FILE* stream = nullptr;
    bool reading = false;
    uint32_t position = 0;
    alignas(64) char line[LineBufferSize]; // aligned so 16-byte copies never split a cache line
    const char* keyword;
    const char* value;
    uint16_t indentation = 0;

    uint32_t textLength = 0; // memory text: bytes before its NUL
    uint32_t keywordLength = 0;
    uint16_t nesting = 0;
    bool linePending = false; // the current line is delivered again by NextLine
};

// Holds one nesting level for as long as it lives.
class CDescNesting {
public:
    explicit CDescNesting(CDescFile& nested)
        : file(nested)
        , entered(nested.EnterNesting())
    {
    }
    ~CDescNesting()
    {
        if (entered)
            file.LeaveNesting();
    }
    CDescNesting(const CDescNesting&) = delete;
    CDescNesting& operator=(const CDescNesting&) = delete;

    bool IsAllowed() const { return entered; }

private:
    CDescFile& file;
    bool entered;
};
