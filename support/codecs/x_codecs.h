// The X formats: the bitmap reader and the pixmap and window-dump placeholders. None of
// them is registered; they are there for callers that add them (AddImageCodec).
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/image_codec.h"

class XbmCodec : public ImageCodec {
public:
    XbmCodec() : ImageCodec(".xbm") {}
    bool Load(Image* image, const char* fileName, void* options) override;
    bool Save(Image*, const char*, void*) override { return false; }
};

class XpmCodec : public ImageCodec {
public:
    XpmCodec() : ImageCodec(".xpm") {}
    bool Load(Image*, const char*, void*) override { return false; }
    bool Save(Image*, const char*, void*) override { return false; }
};

class XwdCodec : public ImageCodec {
public:
    XwdCodec() : ImageCodec(".xwd") {}
    bool Load(Image*, const char*, void*) override { return false; }
    bool Save(Image*, const char*, void*) override { return false; }
};

// An X bitmap as PIXEL_GRAY8: 255 for a set bit, 0 for a clear one.
bool LoadXbmMemory(Image* image, const uint8_t* data, size_t size);
