// File encodings of a Picture as the game reads them. JPEG and bitmap files are written by the
// system's own image writers; Targa, which the system only reads, by a small writer here.
// Decoding goes through the system's own loaders, so a picture is seen exactly as the game
// sees it.
#pragma once
#include <string>
#include <string_view>

#include "tools/lib/picture.h"

namespace content {

// Uncompressed true-colour Targa (image type 2), rows stored top first (descriptor bit 5):
// 32 bits with the alpha channel, or 24 bits without.
std::string EncodeTga(const Picture& picture, bool withAlpha = true);
// The system's JPEG writer (24-bit, quality 100) and 24-bit bitmap writer.
std::string EncodeJpeg(const Picture& picture);
std::string EncodeBmp(const Picture& picture);

// Loads the bytes of a file named with `extension` (".jpg", ".tga", ".bmp", ...) through the
// system's image loader, converted to 32 bits. False when the loader refuses them.
bool DecodePicture(std::string_view bytes, const std::string& extension, Picture& out);

}  // namespace content
