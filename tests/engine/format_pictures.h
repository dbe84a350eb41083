// Pictures of any pixel format by name: "anything.fmtNN" loads as an 8 x 8 picture in format
// NN, so the texture library's and the 3DS reader's format rules can be tested for formats
// no file codec produces.
#pragma once
#include <cstdlib>
#include <cstring>

#include "support/image.h"
#include "support/image_codec.h"

class FormatPictureCodec : public ImageCodec {
public:
    FormatPictureCodec() : ImageCodec(".fmt8;.fmt9;.fmt15;.fmt16;.fmt17;.fmt24;.fmt32") {}
    bool Load(Image* image, const char* name, void*) override {
        const char* dot = std::strrchr(name, '.');
        int32_t format = dot ? int32_t(std::atoi(dot + 4)) : 0;
        if (image->Allocate(8, 8, format) != IMAGE_OK) return false;
        std::memset(image->pixels, 0x77, size_t(image->pixelCount) * size_t(image->bytesPerPixel));
        return true;
    }
    bool Save(Image*, const char*, void*) override { return false; }
};

inline void RegisterFormatPictures() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterImageCodecs();
    AddImageCodec(new FormatPictureCodec);
}
