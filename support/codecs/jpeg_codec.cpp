/*
 * Decodes JPEG data from memory to 24-bit BGR pixels through libjpeg, at full size or scaled down,
 * and encodes such pixels to a file. LoadJpegMemory calls DecodeJpegMemory, which sets up the
 * state and runs Decode; the result waits in the shared decode_result until the image takes it, so
 * no second decode may start in between. A fatal libjpeg error jumps back into Decode or Encode,
 * which then return false, and their callers release the heap state on success and failure alike.
 */
#include "support/codecs/jpeg_codec.h"

// libjpeg's header needs FILE and size_t declared first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>

#include "platform/file_sync.h"
#include "support/codecs/codec_io.h"
#include "support/codecs/decode_result.h"
#include "support/image.h"

namespace {

// The standard error manager, silent, with fatal errors returning to the caller.
struct ReturningError {
    // Has to stay the first member: libjpeg hands back a pointer to it, which is cast to the whole
    // struct.
    jpeg_error_mgr manager;
    jmp_buf back;
};

// Must not return, as libjpeg does not expect to go on after a fatal error. The jump needs Decode
// or Encode to be still running, so library calls that can fail belong inside those two.
void ReturnOnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ReturningError*>(cinfo->err)->back, 1); }
void Silent(j_common_ptr) {}

// Has to run before the create call, which already reports errors through this manager.
// jpeg_std_error fills in every handler, so the replacements follow it; its warning counter stays
// in use.
void InstallErrorManager(ReturningError* error) {
    jpeg_std_error(&error->manager);
    error->manager.error_exit = ReturnOnError;
    error->manager.output_message = Silent;
}

constexpr size_t SOURCE_BUFFER = 4096;

// Feeds the data in blocks of 4096 bytes; past the end it warns and supplies an end marker,
// so a cut-off file still decodes.
struct MemorySource {
    jpeg_source_mgr manager;
    const uint8_t* data;
    size_t size;
    size_t position;
    bool started;
    JOCTET buffer[SOURCE_BUFFER];
};

void InitSource(j_decompress_ptr) {}

// Overwrites the buffer, so its old bytes must be used up or, as in SkipInput, already counted as
// skipped.
boolean FillInput(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    size_t n = src->size - src->position;
    if (n == 0) {
        if (!src->started) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    } else {
        if (n > SOURCE_BUFFER) n = SOURCE_BUFFER;
        std::memcpy(src->buffer, src->data + src->position, n);
        src->position += n;
    }
    src->started = true;
    src->manager.next_input_byte = src->buffer;
    src->manager.bytes_in_buffer = n;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    if (count <= 0) return;
    // Skipping 5000 bytes with 1000 buffered uses up those, refills with 4096 and steps over 4000
    // of them. Past the end of the data a refill still brings 2 bytes, so the loop ends.
    while (size_t(count) > src->manager.bytes_in_buffer) {
        count -= long(src->manager.bytes_in_buffer);
        FillInput(cinfo);
    }
    src->manager.next_input_byte += count;
    src->manager.bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

// Lives on the heap, so what Decode stores here is still defined after the long jump; locals
// changed since setjmp would not be. That is how the caller can free both buffers.
struct JpegDecode {
    jpeg_decompress_struct cinfo;
    ReturningError error;
    MemorySource source;
    bool created = false;
    uint8_t* pixels = nullptr;
    uint8_t* greyRow = nullptr;
};

// The libjpeg part; no objects with destructors live here because of the long jump.
bool Decode(JpegDecode* d, const JpegLoadOptions* options) {
    if (setjmp(d->error.back)) return false;
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    jpeg_decompress_struct& cinfo = d->cinfo;
    // Set after the create call, which clears the struct but keeps its error manager.
    cinfo.src = &d->source.manager;
    jpeg_read_header(&cinfo, TRUE);
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    // Four-component files (CMYK) have no output of three components.
    if (!grey && cinfo.num_components != 3) return false;
    // Gives the size before scaling, which the budget below is measured against.
    jpeg_calc_output_dimensions(&cinfo);
    if (!(cinfo.output_components == 3 || grey)) return false;

    int32_t denominator = 1;
    if (options->scaleMode == JPEG_SCALE_BUDGET) {
        int64_t budget = options->budgetKilobytes < 24 ? 24 : options->budgetKilobytes;
        // The whole-number ratio of the full size to the budget picks the scale: 0, 1 and 2 give
        // 1, 1/2 and 1/4, anything above gives 1/8. A 1600 x 1200 picture takes 5760000 bytes;
        // with a budget of 2048 the ratio is 2, so it is decoded at 400 x 300.
        int64_t ratio = int64_t(cinfo.output_width) * cinfo.output_height * 3 / (budget * 1024);
        denominator = ratio >= 3 ? 8 : 1 << ratio;
    } else if (options->scaleMode == JPEG_SCALE_PREVIEW) {
        // An eighth in each direction, with the faster DCT and plain upsampling: speed before
        // quality.
        denominator = 8;
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(denominator);
    jpeg_calc_output_dimensions(&cinfo);

    // The densest scan codes an 8 x 8 block in one bit (512 pixels a byte): a picture the
    // file cannot fill fails before its buffer is allocated.
    if (!CanFill(d->source.size, uint64_t(cinfo.image_width) * cinfo.image_height, 512)) return false;
    const size_t width = cinfo.output_width, height = cinfo.output_height;
    // The limit is on the scaled size, so a picture too large at full size may still load scaled
    // down.
    if (width < 1 || height < 1 || int64_t(width) * int64_t(height) * 3 > IMAGE_MAX_BYTES) return false;
    d->pixels = AllocateImageBuffer(width * height * 3, true);
    if (grey) d->greyRow = AllocateImageBuffer(width);
    if (!d->pixels || (grey && !d->greyRow)) return false;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        uint8_t* row = d->pixels + size_t(cinfo.output_scanline) * width * 3;
        // Grey rows are decoded at one byte a pixel into a side buffer and then tripled, so both
        // kinds end up as 24-bit pixels.
        JSAMPROW target = grey ? d->greyRow : row;
        if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) break;
        if (grey)
            for (size_t x = 0; x < width; ++x) row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = d->greyRow[x];
    }
    jpeg_finish_decompress(&cinfo);
    // Filled in only after the last call that can jump, so a failed decode leaves these fields at
    // their reset values.
    decode_result.width = int32_t(width);
    decode_result.height = int32_t(height);
    decode_result.format = PIXEL_RGB888;
    decode_result.bytesPerPixel = 3;
    decode_result.scaleDenominator = denominator;
    return true;
}

struct JpegEncode {
    jpeg_compress_struct cinfo;
    ReturningError error;
    bool created = false;
    FILE* file = nullptr;  // the writer's
};

// A write the file refuses (a full disk) ends the encoding through the error manager.
bool Encode(JpegEncode* e, int32_t quality, const uint8_t* pixels, int32_t width, int32_t height) {
    if (setjmp(e->error.back)) return false;
    jpeg_create_compress(&e->cinfo);
    e->created = true;
    if (!e->file) return false;
    jpeg_stdio_dest(&e->cinfo, e->file);
    e->cinfo.image_width = JDIMENSION(width);
    e->cinfo.image_height = JDIMENSION(height);
    e->cinfo.input_components = 3;
    e->cinfo.in_color_space = JCS_EXT_BGR;
    // The defaults depend on in_color_space, and the quality then changes the tables they set up,
    // so this order matters.
    jpeg_set_defaults(&e->cinfo);
    jpeg_set_quality(&e->cinfo, quality, TRUE);
    jpeg_start_compress(&e->cinfo, TRUE);
    while (e->cinfo.next_scanline < e->cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(e->cinfo.next_scanline) * size_t(width) * 3);
        jpeg_write_scanlines(&e->cinfo, &row, 1);
    }
    // Flushes what is still buffered, so a write error may show only here.
    jpeg_finish_compress(&e->cinfo);
    return true;
}

}  // namespace

bool DecodeJpegMemory(const char*, JpegLoadOptions* options, const uint8_t* data, size_t size) {
    ResetDecodeResult();
    if (!data || size == 0) return false;
    JpegLoadOptions defaults;
    if (!options) options = &defaults;
    auto* d = new (std::nothrow) JpegDecode;
    if (!d) return false;
    // Cleared before `err` is set, since clearing afterwards would wipe the pointer.
    std::memset(&d->cinfo, 0, sizeof d->cinfo);
    InstallErrorManager(&d->error);
    d->cinfo.err = &d->error.manager;
    d->source.manager.init_source = InitSource;
    d->source.manager.fill_input_buffer = FillInput;
    d->source.manager.skip_input_data = SkipInput;
    d->source.manager.resync_to_restart = jpeg_resync_to_restart;
    d->source.manager.term_source = TermSource;
    d->source.manager.bytes_in_buffer = 0;
    d->source.manager.next_input_byte = nullptr;
    d->source.data = data;
    d->source.size = size;
    d->source.position = 0;
    d->source.started = false;
    bool ok = Decode(d, options);
    // Stored for a failed decode too, as LoadJpegMemory reports the count either way.
    decode_result.warnings = uint32_t(d->error.manager.num_warnings);
    if (d->created) jpeg_destroy_decompress(&d->cinfo);
    FreeImageBuffer(d->greyRow);
    if (ok) {
        // Ownership moves to decode_result; deleting the state does not free the pixels.
        decode_result.pixels = d->pixels;
    } else {
        FreeImageBuffer(d->pixels);
    }
    delete d;
    return ok;
}

bool LoadJpegMemory(Image* image, JpegLoadOptions* options, const uint8_t* data, size_t size) {
    JpegLoadOptions defaults;
    if (!options) options = &defaults;
    // The caller's `size` has to match this struct before its other fields are read or written.
    if (!image || options->size != sizeof(JpegLoadOptions)) return false;
    bool ok = DecodeJpegMemory(nullptr, options, data, size);
    options->warnings = decode_result.warnings;
    if (!ok) return false;
    options->scaleDenominator = decode_result.scaleDenominator;
    // The image keeps its old buffers until this point, so a failed decode leaves it unchanged.
    TakeDecodeResult(image);
    return true;
}

bool EncodeJpegFile(const char* fileName, int32_t quality, const uint8_t* pixels, int32_t width, int32_t height) {
    if (!fileName || !pixels || width < 1 || height < 1) return false;
    auto* e = new (std::nothrow) JpegEncode;
    if (!e) return false;
    std::memset(&e->cinfo, 0, sizeof e->cinfo);
    InstallErrorManager(&e->error);
    e->cinfo.err = &e->error.manager;
    // Written beside the name and renamed to it only once the whole picture is on the disk;
    // nothing is left of a failed one.
    platform::ReplacingFile out(fileName);
    e->file = out.File();
    bool ok = Encode(e, quality, pixels, width, height);
    if (e->created) jpeg_destroy_compress(&e->cinfo);
    delete e;
    return ok && out.Commit();
}

bool JpegCodec::Load(Image* image, const char* fileName, void* options) {
    auto* jpeg = static_cast<JpegLoadOptions*>(options);
    if (jpeg && jpeg->size != sizeof(JpegLoadOptions)) return false;  // before the file is read
    FileBytes file;
    if (!image || !file.Read(fileName, PICTURE_FILE_MAX_BYTES) || file.size == 0) return false;
    return LoadJpegMemory(image, jpeg, file.data, file.size);
}

bool JpegCodec::Save(Image* image, const char* fileName, void*) {
    if (!image || !fileName || !image->IsUsable() || !image->pixels) return false;
    // Has to outlive the encoding: `source` points to this copy when the image is in another
    // format.
    std::unique_ptr<Image> copy;
    const Image* source = ImageInFormat(image, PIXEL_RGB888, copy);
    return source && EncodeJpegFile(fileName, 100, source->pixels, source->width, source->height);
}
