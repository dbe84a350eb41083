// An archive image with the scrambling, masks and cipher taken off: the entry fields and the
// member bytes lie in the clear where the entries point. The fuzz target takes such images,
// so that mutations hit offsets, sizes and flags directly instead of scrambled bytes.
#pragma once
#include <cstdint>
#include <vector>

// Turns an archive into its clear image: every entry of the chain and the stored bytes it
// points at are decoded in place. Bytes outside the chain stay as they are.
std::vector<uint8_t> ArchiveToPlainImage(const std::vector<uint8_t>& archive);

// The inverse: encodes, in place, every entry reachable through the chain of a clear image
// and the stored bytes it points at (as far as they lie inside the image). Works on any
// bytes; a damaged chain is followed as far as it is sound.
std::vector<uint8_t> PlainImageToArchive(const std::vector<uint8_t>& plain);
