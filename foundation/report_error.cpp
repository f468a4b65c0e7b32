/*
 * Keeps one process-wide message: a fixed buffer plus a flag that tells an empty message from
 * none. Writes pass through one helper, which cuts text at the buffer's end and sets the flag, so
 * setting null text stores an empty message. A read hands out the buffer itself, so a later
 * operation changes what an earlier caller still points at.
 */
#include "foundation/report_error.h"

#include <cstring>

namespace {

constexpr std::size_t StoreSize = 200;

struct LastError {
    char text[StoreSize] = {};
    bool set = false;
};

LastError& Store()
{
    static LastError store;
    return store;
}

// Copies at most the room left, leaving one byte for the NUL. memmove because
// a caller may pass a part of the store's own text.
void PutText(std::size_t at, const char* text)
{
    LastError& store = Store();
    // Needs at <= 199, or the subtraction wraps. With 195 characters stored, 4 fit: "memory."
    // becomes "memo".
    std::size_t room = StoreSize - 1 - at;
    std::size_t length = text ? strnlen(text, room) : 0;
    std::memmove(store.text + at, text ? text : "", length);
    store.text[at + length] = '\0';
    store.set = true;
}

void PutFixed(const char* kind)
{
    PutText(0, "Insufficient ");
    PutText(std::strlen(Store().text), kind);
    PutText(std::strlen(Store().text), "memory.");
}

} // namespace

const char* ReportError(int operation, const char* text)
{
    LastError& store = Store();
    switch (operation) {
    case ErrGet:
        return store.set ? store.text : nullptr;
    case ErrSet:
        PutText(0, text);
        break;
    case ErrClear:
        store.text[0] = '\0';
        store.set = false;
        break;
    case ErrAppend:
        PutText(std::strlen(store.text), text);
        break;
    case ErrNoChipMemory:
        PutFixed("chip ");
        break;
    case ErrNoPublicMemory:
        PutFixed("public ");
        break;
    case ErrNoFastMemory:
        PutFixed("fast ");
        break;
    default:
        break;
    }
    return nullptr;
}
