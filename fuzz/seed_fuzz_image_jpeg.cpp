/*
 * Writes three JPEG seeds. The cut one is the first half of colour.jpg read back from the folder,
 * so that file has to be saved first.
 */
#include "fuzz/seed_fuzz_image_common.h"
#include "support/codecs/jpeg_codec.h"

int main(int argc, char** argv) {
    std::string dir = SeedFolder(argc, argv);
    SaveSeed(dir, "colour.jpg", SeedPicture(24, 16, PIXEL_RGB888));
    Image* small = SeedPicture(9, 7, PIXEL_RGB888);
    EncodeJpegFile((dir + "/low.jpg").c_str(), 30, small->pixels, small->width, small->height);
    delete small;
    std::string whole = ReadSeed(dir + "/colour.jpg");
    WriteSeed(dir, "cut.jpg", whole.substr(0, whole.size() / 2));
    return 0;
}
