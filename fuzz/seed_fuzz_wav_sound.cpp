// Seeds of fuzz_wav_sound: the generated sound effects and voices of the game (the shortest
// few of each archive), whole and cut short, and a stereo 8-bit and a 16-bit file made here.
#include <algorithm>
#include <utility>

#include "seed_game_content.h"
#include "tools/lib/content_manifest.h"
#include "tools/lib/wav_file.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::filesystem::path dir = seed::EnterRunFolder(argv[1]);
    int found = 0;
    for (std::string_view archive : {"sound.dat", "Voice.dat"}) {
        std::vector<std::pair<size_t, std::string>> sizes;
        for (const content::ContentFile& file : content::Manifest())
            if (file.kind == content::FileKind::Sound && content::ArchiveOf(file.path) == archive)
                sizes.emplace_back(seed::ReadMember(file.path).size(), file.path);
        std::sort(sizes.begin(), sizes.end());
        for (size_t i = 0; i < sizes.size() && i < 3; ++i)
            if (sizes[i].first)
                seed::PutWithCuts(dir, std::to_string(found++) + ".wav", seed::ReadMember(sizes[i].second));
    }
    std::vector<float> samples;
    for (int i = 0; i < 400; ++i) samples.push_back(float(i % 40) / 20.0f - 1.0f);
    seed::Put(dir, "stereo.wav", content::EncodeWav(samples, 22050, 2));
    std::string eight = content::EncodeWav(samples, 11025, 1);
    // The same header turned to 8-bit samples: the data is taken as bytes.
    eight[32] = 1;
    eight[34] = 8;
    seed::Put(dir, "eight.wav", eight);
    return found > 0 ? 0 : 1;
}
