#pragma once

// The extractor's logo picture as GIF data compiled into the program.
extern const unsigned char LogoGif[];
extern const unsigned LogoGifSize;
