/*
 * Keeps the list of codecs and picks one for a file name by its extension. The list is made on
 * first use, and the built-in codecs join it before the first lookup. New entries go to the front,
 * where the search starts, so a later codec wins over an earlier one for the same extension.
 */
#include "support/image_codec.h"

#include <cstring>

#include "support/codecs/bmp_codec.h"
#include "support/codecs/cel_codec.h"
#include "support/codecs/gif_codec.h"
#include "support/codecs/iff_codec.h"
#include "support/codecs/jpeg_codec.h"
#include "support/codecs/pcx_codec.h"
#include "support/codecs/png_codec.h"
#include "support/codecs/ppm_codec.h"
#include "support/codecs/ras_codec.h"
#include "support/codecs/tga_codec.h"

// Null before any constructor runs, so Registry can create the list even during static
// initialisation elsewhere.
NodeList* codec_registry = nullptr;

namespace {

bool registered = false;

struct RegistryCleanup {
    ~RegistryCleanup() {
        if (!codec_registry) return;
        codec_registry->DeleteAll();
        delete codec_registry;
        codec_registry = nullptr;
    }
};
RegistryCleanup registry_cleanup;

NodeList& Registry() {
    if (!codec_registry) codec_registry = new NodeList;
    return *codec_registry;
}

unsigned char FoldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
    // The code-page-437 capitals with a lower-case form of their own.
    if (c == 142) return 132;
    if (c == 143) return 134;
    if (c == 153) return 148;
    return c;
}

}  // namespace

void RegisterImageCodecs() {
    // A flag of its own rather than the list's existence, so that a codec added before the
    // first load does not keep the built-in ones out.
    if (registered) return;
    registered = true;
    NodeList& list = Registry();
    list.PushFront(new JpegCodec);
    list.PushFront(new PcxCodec);
    list.PushFront(new TgaCodec);
    list.PushFront(new BmpCodec);
    list.PushFront(new GifCodec);
    list.PushFront(new PngCodec);
    list.PushFront(new PpmCodec);
    list.PushFront(new CelCodec);
    list.PushFront(new IffCodec);
    list.PushFront(new RasCodec);
}

void AddImageCodec(ImageCodec* codec) {
    if (!codec) return;
    // The built-in codecs must go in first; added afterwards, they would land in front of this one
    // and be found before it.
    RegisterImageCodecs();
    Registry().PushFront(codec);
}

ImageCodec* FindImageCodec(const char* fileName) {
    RegisterImageCodecs();
    for (ListNode* node = Registry().head; node; node = node->next) {
        // The cast is unchecked, so the list may hold nothing but ImageCodec objects.
        auto* codec = static_cast<ImageCodec*>(node);
        if (MatchExtension(fileName, codec->extensions)) return codec;
    }
    return nullptr;
}

bool MatchExtension(const char* fileName, const char* extensionList) {
    if (!fileName || !extensionList) return false;
    const char* ext = fileName;
    for (const char* p = fileName + std::strlen(fileName); p != fileName;) {
        --p;
        if (*p == '.') {
            ext = p;
            break;
        }
        // A separator met before a dot means there is no extension: in dir.tga/file the dot
        // belongs to the directory.
        if (*p == '\\' || *p == '/' || *p == ':') return false;
    }
    // An empty list accepts whatever got past the separator test.
    if (!*extensionList) return true;
    const unsigned char* pattern = reinterpret_cast<const unsigned char*>(extensionList);
    for (;;) {
        // Each entry is compared from the dot again: for X.TGA and the list .a;.tga, the first
        // entry fails at its letter and the second matches to its end.
        const unsigned char* name = reinterpret_cast<const unsigned char*>(ext);
        for (;;) {
            if (*pattern == ';' || *pattern == 0) return true;
            if (*name == 0) return false;
            if (FoldCase(*pattern) != FoldCase(*name)) break;
            ++pattern;
            ++name;
        }
        while (*pattern && *pattern != ';') ++pattern;
        if (!*pattern) return false;
        ++pattern;
    }
}
