// The least a program of this kind does before its first frame: SDL with
// the framebuffer-acceleration hint off, the dialog font resolved through
// fontconfig and loaded with FreeType at 15 px, a 400 x 300 window filled
// and updated. It then waits until it is killed (or its window is closed).
// The start benchmark times it from process start to the window becoming
// viewable, as it times tobrin.

#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace {

// The file fontconfig picks for the family, or "" when it picks none.
std::string MatchFontFile(const char* family)
{
    std::string path;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return path;
}

} // namespace

int main(int, char**)
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    const std::string fontFile = MatchFontFile("Arial");
    if (fontFile.empty() || FT_Init_FreeType(&library) != 0
        || FT_New_Face(library, fontFile.c_str(), 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, 15) != 0)
        return 1;

    SDL_Window* window = SDL_CreateWindow(
        "Start floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 400, 300, SDL_WINDOW_SHOWN);
    if (!window)
        return 1;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface)
        return 1;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0xC0, 0xC0, 0xC0));
    SDL_UpdateWindowSurface(window);

    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT)
            break;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
