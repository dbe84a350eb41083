// The registry of image codecs, found by file extension.
#pragma once
#include <cstdint>

#include "support/node_list.h"

class Image;

class ImageCodec : public ListNode {
public:
    // `extensionList`: ";"-separated patterns, each with its dot (".jpg;.jpeg"); kept, not copied.
    explicit ImageCodec(const char* extensionList) : extensions(extensionList) {}
    ~ImageCodec() override = default;
    virtual bool Load(Image* image, const char* fileName, void* options) = 0;
    // False for a format the codec cannot write.
    virtual bool Save(Image* image, const char* fileName, void* options) = 0;

    const char* extensions;
};

// The process's codecs, searched from the head; null until the first registration. The
// list owns its codecs and deletes them at exit.
extern NodeList* codec_registry;

// Registers the built-in codecs once (Sun raster is searched first, JPEG last).
void RegisterImageCodecs();
// Pushes a codec at the front of the registry (after the built-in ones are registered, so
// it is searched before them); a codec already linked is not added again.
void AddImageCodec(ImageCodec* codec);
// The first registered codec whose extension list matches, or null.
ImageCodec* FindImageCodec(const char* fileName);
// True when the extension of `fileName` starts with one of the patterns of `extensionList`.
bool MatchExtension(const char* fileName, const char* extensionList);
