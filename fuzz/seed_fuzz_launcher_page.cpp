// Writes the seed corpus of fuzz_launcher_page: page files like the generated one, with
// garbage counts, and WAV files written by the tools' encoder.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/lib/wav_file.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);
    // Binary mode keeps the CR LF line ends and the WAV bytes exactly as given.
    auto put = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    };
    std::string page =
        "[BaseInfo]\r\nregistry=SOFTWARE\\Tavrinel\r\nnum_rollovers=2\r\nwidth=640\r\nheight=480\r\n"
        "Background=launcher_files/launcher.bmp\r\nsetup=./setup\r\n\r\n";
    page +=
        "[RollOver1]\r\nimage=a.bmp\r\ninactive=b.bmp\r\nwidth=200\r\nheight=54\r\nxpos=400\r\nypos=190\r\n"
        "action=1\r\naction_string=none\r\nmouseover_sfx=o.wav\r\nmouseclick_sfx=c.wav\r\n";
    // The second section counts towards num_rollovers but leaves out the images, the sounds and
    // action_string.
    page += "[RollOver2]\r\nwidth=200\r\nheight=54\r\nxpos=400\r\nypos=258\r\naction=2\r\n";
    put("page.ini", page);
    // The count does not fit 32 bits, and xpos and width sit at the two ends of a signed 32-bit
    // integer. "RollOver11" begins like "RollOver1", whose own section is in lower case here.
    put("many.ini",
        "[BaseInfo]\nnum_rollovers=99999999999\n[RollOver11]\nxpos=-2147483648\nwidth=2147483647\n"
        "[rollover1]\nimage=\"" +
            std::string(300, 'x') + "\"\naction=  +8garbage\n");
    std::vector<float> samples(64);
    // A sawtooth that repeats every 8 samples, from -0.5 up to 0.375 in steps of 0.125.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 8) / 8.0f - 0.5f;
    put("mono.wav", content::EncodeWav(samples, 22050));
    put("stereo.wav", content::EncodeWav(samples, 11025, 2));
    return 0;
}
