// Any bytes as a desktop portal's Response signal: no sanitizer report and
// no libdbus check failure; a choice is always an absolute path without a
// zero byte, and anything else leaves the chosen path alone.
#include "platform/desktop_portal.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string untouched = "untouched";
    std::string chosen = untouched;
    const ChooserResult result = ReadPortalResponse(reinterpret_cast<const char*>(data), size, chosen);
    if (result == ChooserResult::Chosen) {
        if (chosen.empty() || chosen[0] != '/' || chosen.find('\0') != std::string::npos)
            std::abort();
    } else if (chosen != untouched || result == ChooserResult::NotInstalled) {
        std::abort();
    }
    // The URI reader on the same bytes.
    const std::string path = PathOfFileUri(std::string(reinterpret_cast<const char*>(data), size));
    if (!path.empty() && (path[0] != '/' || path.find('\0') != std::string::npos))
        std::abort();
    return 0;
}
