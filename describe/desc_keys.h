#pragma once

#include "describe/array.h"
#include "describe/desc_file.h"
#include "foundation/cstring.h"

#include <cstddef>
#include <cstdint>

// How a value of each field type reads and writes in a description. Each
// pair is the one place where a type's reader and writer are chosen, so a
// key that names a field of that type reads the way it is written: numbers
// read the field's width (the low bits of the decimal value) and write in
// the field's own signedness; 8-bit fields write as 16-bit numbers.
inline int ReadDescValue(CDescFile& file, uint8_t& field) { return file.ReadByte(field); }
inline int WriteDescValue(CDescFile& file, const char* keyword, uint8_t value)
{
    return file.WriteUShort(keyword, value);
}
inline int ReadDescValue(CDescFile& file, uint16_t& field) { return file.ReadUShort(field); }
inline int WriteDescValue(CDescFile& file, const char* keyword, uint16_t value)
{
    return file.WriteUShort(keyword, value);
}
inline int ReadDescValue(CDescFile& file, int16_t& field) { return file.ReadUShort(field); }
inline int WriteDescValue(CDescFile& file, const char* keyword, int16_t value)
{
    return file.WriteShort(keyword, value);
}
inline int ReadDescValue(CDescFile& file, uint32_t& field) { return file.ReadULong(field); }
inline int WriteDescValue(CDescFile& file, const char* keyword, uint32_t value)
{
    return file.WriteULong(keyword, value);
}
inline int ReadDescValue(CDescFile& file, int32_t& field) { return file.ReadULong(field); }
inline int WriteDescValue(CDescFile& file, const char* keyword, int32_t value)
{
    return file.WriteLong(keyword, value);
}
inline int ReadDescValue(CDescFile& file, CString& field) { return file.ReadString(field); }
inline int WriteDescValue(CDescFile& file, const char* keyword, const CString& value)
{
    return file.WriteString(keyword, value);
}
// A string list reads the numbered lines that follow, appended.
inline int ReadDescValue(CDescFile& file, CStringList& field) { return file.ReadNumberedLines(field); }
inline int WriteDescValue(CDescFile& file, const char* keyword, const CStringList& value)
{
    return file.WriteNumberedLines(keyword, value);
}
// An array reads the numbered lines that follow in its element's text form.
inline int ReadDescValue(CDescFile& file, CArray& field) { return field.ReadFrom(file); }
inline int WriteDescValue(CDescFile& file, const char* keyword, CArray& value)
{
    return value.WriteTo(keyword, file);
}

// One description key of a class: its keyword, how its line is read into an
// object and how it is written from one. A key without a writer is read
// only (the class's description never writes it).
template <class Owner> struct CDescKey {
    using Reader = int (*)(Owner& owner, CDescFile& file);
    using Writer = int (*)(Owner& owner, CDescFile& file, const char* keyword);

    const char* Keyword;
    Reader Read;
    Writer Write;
};

namespace DescKeyDetail {

template <class Member> struct MemberOf;
template <class Owner, class Field> struct MemberOf<Field Owner::*> {
    using OwnerType = Owner;
};

template <auto Field> using OwnerOf = typename MemberOf<decltype(Field)>::OwnerType;

} // namespace DescKeyDetail

// The reader and the writer of one field, for keys that do more around them
// (a reader that checks the value it read, say) and keep the field's format.
// Owner is the class whose table holds the key; it defaults to the class
// that declares the field and names a derived class for an inherited field.
template <auto Field, class Owner = DescKeyDetail::OwnerOf<Field>>
int DescFieldReader(Owner& owner, CDescFile& file)
{
    return ReadDescValue(file, owner.*Field);
}

template <auto Field, class Owner = DescKeyDetail::OwnerOf<Field>>
int DescFieldWriter(Owner& owner, CDescFile& file, const char* keyword)
{
    return WriteDescValue(file, keyword, owner.*Field);
}

// A key that reads and writes one field with its type's reader and writer.
template <auto Field, class Owner = DescKeyDetail::OwnerOf<Field>>
constexpr CDescKey<Owner> DescField(const char* keyword)
{
    return { keyword, &DescFieldReader<Field, Owner>, &DescFieldWriter<Field, Owner> };
}

// A key that is read into one field but never written.
template <auto Field, class Owner = DescKeyDetail::OwnerOf<Field>>
constexpr CDescKey<Owner> DescReadOnlyField(const char* keyword)
{
    return { keyword, &DescFieldReader<Field, Owner>, nullptr };
}

// The key the current line names, read into the owner: the reader's code,
// or DescNotMine when the line names none of the keys.
template <class Owner, std::size_t Count>
int ReadDescKey(const CDescKey<Owner> (&keys)[Count], Owner& owner, CDescFile& file)
{
    for (const CDescKey<Owner>& key : keys) {
        if (file.KeywordIs(key.Keyword))
            return key.Read(owner, file);
    }
    return DescNotMine;
}

// Every written key in table order: DescDone, or DescFailed at the first
// line that could not be written.
template <class Owner, std::size_t Count>
int WriteDescKeys(const CDescKey<Owner> (&keys)[Count], Owner& owner, CDescFile& file)
{
    for (const CDescKey<Owner>& key : keys) {
        if (key.Write && key.Write(owner, file, key.Keyword) == DescFailed)
            return DescFailed;
    }
    return DescDone;
}

// The read and write modes of a class's Describe over its key table, with
// `base` (called with the mode) describing what the class derives from:
// DescRead tries the class's own keys first, then the base; DescWrite
// writes the base's lines first, then the class's keys in table order.
// Every other mode answers DescDone without doing anything; the value modes
// are each class's own.
template <class Owner, std::size_t Count, class Base>
int DescribeKeys(const CDescKey<Owner> (&keys)[Count], Owner& owner, int mode, CDescFile& file, Base base)
{
    if (mode == DescRead) {
        const int code = ReadDescKey(keys, owner, file);
        return code == DescNotMine ? base(DescRead) : code;
    }
    if (mode == DescWrite) {
        if (base(DescWrite) == DescFailed)
            return DescFailed;
        return WriteDescKeys(keys, owner, file);
    }
    return DescDone;
}

// The whole Describe of a class that has no value line: its keys read and
// written as DescribeKeys does, and a value line is never its own.
template <class Owner, std::size_t Count, class Base>
int DescribeKeysWithoutValue(
    const CDescKey<Owner> (&keys)[Count], Owner& owner, int mode, CDescFile& file, Base base)
{
    if (mode == DescReadValue)
        return DescNotMine;
    return DescribeKeys(keys, owner, mode, file, base);
}
