// One-shot packing and unpacking of whole memory buffers in the zlib format: packing with
// zlib, unpacking with a whole-buffer inflater.
#pragma once
#include <cstdint>

// Inflates a complete zlib stream into at most destinationLength bytes. Answers the number
// of bytes produced, 0 on any error (corrupt stream, destination too small, no memory).
uint32_t UnpackBuffer(const uint8_t* source, uint8_t* destination, uint32_t sourceLength, uint32_t destinationLength);

// Deflates into a destination of sourceLength bytes. mode 0: zlib's default level, 2: fastest,
// anything else: best. Answers the packed size, 0 on any error, including output that
// would not fit (data that does not shrink).
uint32_t PackBuffer(const uint8_t* source, uint8_t* destination, uint32_t sourceLength, int32_t mode);

// The deflate step of PackBuffer: destinationLength is the capacity on entry and the packed
// size on success. Answers a zlib status (Z_OK on success).
int CompressWithLevel(uint8_t* destination, unsigned long* destinationLength, const uint8_t* source,
                      unsigned long sourceLength, int32_t mode);
