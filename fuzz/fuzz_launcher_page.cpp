// Launcher page files and sounds from outside: any bytes load as a page whose counts and
// texts stay within their records, hit tests and the disable flags run over every item,
// the page frees what it loaded; the same bytes read as a WAV file either decode to a
// format and samples that fit the file or are refused.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/launcher_page.h"
#include "launcher/wav_file.h"

namespace {

std::string InputFile(const uint8_t* data, size_t size) {
    char path[] = "/tmp/tavrinel-fuzz-page-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) std::abort();
    if (size && write(fd, data, size) != ssize_t(size)) std::abort();
    close(fd);
    return path;
}

template <size_t N> void CheckText(const char (&field)[N]) {
    if (!std::memchr(field, 0, N)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No registry file is read: the key names a file that is not there.
    setenv("TAVRINEL_REGISTRY", "/nonexistent/tavrinel-fuzz.reg", 1);
    std::string path = InputFile(data, size);
    launcher::LoadLauncherPage(path.c_str());
    launcher::LauncherState& state = launcher::Launcher();
    if (state.numRollovers < 0 || state.numRollovers > launcher::MAX_ROLLOVERS) std::abort();
    CheckText(state.setup);
    CheckText(state.install.registry);
    launcher::UpdateDisableFlags();
    for (int32_t i = 0; i < state.numRollovers; ++i) {
        const launcher::RollOver& item = state.items[i];
        CheckText(item.image);
        CheckText(item.inactive);
        CheckText(item.actionString);
        CheckText(item.mouseOverSfx);
        CheckText(item.mouseClickSfx);
        // Points just inside the corner and at the middle, held to the integer range.
        auto at = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        launcher::ItemContains(item, at(int64_t(item.xpos) + 1), at(int64_t(item.ypos) + 1));
        launcher::ItemContains(item, at(int64_t(item.xpos) + item.width / 2), at(int64_t(item.ypos) + item.height / 2));
        launcher::IsItemDisabled(item);
    }
    launcher::FreePageBitmaps();
    if (state.hoverItem != -1 || state.background || state.items[0].imageBitmap) std::abort();
    unlink(path.c_str());

    launcher::WavData wav;
    if (launcher::DecodeWav(data, size, &wav) && (wav.samples.empty() || wav.samples.size() > size)) std::abort();
    return 0;
}
