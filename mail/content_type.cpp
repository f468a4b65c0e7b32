#include "mail/content_type.h"

#include "mail/gmime_objects.h"

#include <algorithm>
#include <gio/gio.h>

std::string GuessContentType(const std::string& name, const uint8_t* head, std::size_t size)
{
    // GIO takes the name as a path: its last part is the file's name.
    std::size_t slash = name.find_last_of('/');
    std::string fileName = slash == std::string::npos ? name : name.substr(slash + 1);
    gboolean uncertain = FALSE;
    GText type(g_content_type_guess(fileName.empty() ? nullptr : fileName.c_str(), size ? head : nullptr,
        std::min(size, ContentSniffBytes), &uncertain));
    GText mime(type ? g_content_type_get_mime_type(type.get()) : nullptr);
    if (!mime || !*mime)
        return UnknownContentType;
    return mime.get();
}
