/*
 * Runs g_mime_init once; callers arriving meanwhile wait until it returns.
 */
#include "mail/gmime_objects.h"

#include <mutex>

void EnsureGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}
