// File encodings of a Picture as the game reads them: Targa for pictures with alpha, 24-bit
// Windows bitmaps, and JPEG. Decoders serve the content check.
#pragma once
#include <string>
#include <string_view>

#include "tools/lib/picture.h"

namespace content {

// Uncompressed true-colour Targa (image type 2), rows stored top first (descriptor bit 5):
// 32 bits with the alpha channel, or 24 bits without.
std::string EncodeTga(const Picture& picture, bool withAlpha = true);
// A 24-bit bitmap laid out the way the system's own bitmap writer lays it out.
std::string EncodeBmp(const Picture& picture);
// Baseline JPEG of the colour channels.
std::string EncodeJpeg(const Picture& picture, int quality);

// False when the bytes are not a file of the kind the game's loader takes.
bool DecodeTga(std::string_view data, Picture& out);
bool DecodeBmp(std::string_view data, Picture& out);
bool DecodeJpeg(std::string_view data, Picture& out);

}  // namespace content
