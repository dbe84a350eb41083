// The launcher's page: "launcher.ini" with its background, the highlighted and inactive
// pictures of the four buttons, its music and the hover and click sounds.
#include <cmath>

#include "tools/content/artwork.h"
#include "tools/content/content_job.h"
#include "tools/content/music.h"
#include "tools/content/procedural.h"
#include "tools/lib/content_manifest.h"
#include "tools/lib/picture_codecs.h"
#include "tools/lib/wav_file.h"

namespace content {

namespace {

// Builds the launcher's page text, its pictures and its sounds, and queues each as a content job.
// One table of four buttons drives everything: the background paints each button in its normal
// look, the page gives its place and file names, and separate pictures hold its other looks. Those
// pictures are cut from a freshly drawn background, so the drawing has to come out the same on
// every call. The page and the jobs build their paths separately from the same folder and base
// names, so a renamed file must change in both.
struct Button {
    const char* label;
    const char* image;
    const char* inactive;  // "" when the button is never disabled
    int action;
    int y;
};
const Button BUTTONS[4] = {
    {"Install", "install", "install_off", 1, 190},
    {"Play", "play", "play_off", 2, 258},
    {"Uninstall", "uninstall", "uninstall_off", 8, 326},
    {"Quit", "quit", "", 4, 394},
};
// The column spans x 400 to 600. With the table's y values 68 apart and a height of 54, 14 pixels
// stay free between buttons, and the last one ends at 448 of 480.
constexpr int BUTTON_X = 400, BUTTON_W = 200, BUTTON_H = 54;

enum class Look { Normal, Hover, Inactive };

// The panel has the same size and corners in every look, so a hover or inactive button fully
// replaces the normal one already painted beneath it. Hover differs from normal only in its fill.
void DrawButton(Picture& p, int x, int y, const char* label, Look look) {
    Colour fill = look == Look::Hover      ? Colour(0.95f, 0.55f, 0.12f)
                  : look == Look::Inactive ? Colour(0.25f, 0.25f, 0.27f)
                                           : Colour(0.12f, 0.2f, 0.42f);
    Colour border = look == Look::Inactive ? Colour(0.4f, 0.4f, 0.42f) : Colour(0.9f, 0.9f, 1.0f);
    Colour text = look == Look::Inactive ? Colour(0.5f, 0.5f, 0.52f) : Colour(1, 1, 1);
    DrawPanel(p, x, y, x + BUTTON_W, y + BUTTON_H, 12, fill, border, 3);
    DrawLabel(p, x + BUTTON_W / 2.0f, y + BUTTON_H / 2.0f + 9, 24, label, text, "DejaVuSans-Bold.ttf", true);
}

// Takes no input and uses fixed seeds, because ButtonPicture draws it again and needs the same
// paint behind each button.
Picture Background() {
    Picture p(640, 480);
    VerticalGradient(p, Colour(0.08f, 0.12f, 0.26f), Colour(0.01f, 0.02f, 0.06f));
    static const Colour paints[4] = {Colour(0.9f, 0.12f, 0.1f), Colour(0.12f, 0.3f, 0.95f), Colour(1, 0.82f, 0.15f),
                                     Colour(0.2f, 0.85f, 0.3f)};
    for (int i = 0; i < 10; ++i) {
        float x = 30 + 320 * HashUnit(3100, i, 1), y = 120 + 330 * HashUnit(3100, i, 2),
              r = 16 + 36 * HashUnit(3100, i, 3);
        // The title and its tagline stay clear, and no run of paint crosses the version line.
        if (SplatReaches(x, y, r, 150, 50, 490, 154)) y = 156 + 1.9f * r;
        // Tested after the move above, so it judges the splat's final place; r 40 gives y = 448 -
        // 92 = 356.
        if (SplatReaches(x, y, r, 14, 450, 180, 472)) y = 448 - 2.3f * r;
        DrawSplat(p, x, y, r, paints[i % 4], 3200 + i);
    }
    DrawTitle(p, 320, 110, 72, "TAVRINEL", Colour(1, 0.95f, 0.85f), Colour(0.05f, 0.02f, 0.02f));
    DrawLabel(p, 320, 146, 20, "Paintball team action", Colour(0.9f, 0.9f, 1.0f), "DejaVuSans-Bold.ttf", true);
    // The normal look exists only here, as part of the background; no picture file is made for it.
    for (const Button& b : BUTTONS) DrawButton(p, BUTTON_X, b.y, b.label, Look::Normal);
    DrawLabel(p, 20, 466, 12, "Launcher Version 1.0", Colour(0.6f, 0.6f, 0.7f), "DejaVuSans.ttf");
    return p;
}

// The result must line up with the xpos, ypos, width and height that PageFile writes, since it
// carries its own piece of background.
Picture ButtonPicture(const Button& b, Look look) {
    Picture p(BUTTON_W, BUTTON_H);
    // The background behind the button, so the picture drops in place.
    Picture back = Background();
    for (int y = 0; y < BUTTON_H; ++y)
        for (int x = 0; x < BUTTON_W; ++x) p.At(x, y) = back.At(BUTTON_X + x, b.y + y);
    DrawButton(p, 0, 0, b.label, look);
    return p;
}

// The factor on t makes the pitch climb: the phase hz * (t + t²/2) has the frequency hz * (1 + t),
// so 880 Hz reaches about 986 Hz after 0.12 s.
Samples Blip(float hz, float seconds, float decay) {
    Samples s(SampleCount(seconds));
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        s[i] = 0.6f * std::sin(2 * PI * hz * t * (1 + 0.5f * t)) * Envelope(t, 0.003f, decay);
    }
    return s;
}

std::string PageFile() {
    const std::string folder = LAUNCHER_FOLDER;
    // Install starts the setup program beside the launcher, which records the installation
    // under the registry key named here.
    std::string ini =
        "[BaseInfo]\r\n"
        "registry=SOFTWARE\\Tavrinel\r\n"
        "num_rollovers=4\r\n"
        "width=640\r\n"
        "height=480\r\n"
        "Background=" +
        folder +
        "launcher.bmp\r\n"
        "setup=./setup\r\n"
        "Music=" +
        folder + "music.wav\r\n";
    // Sections count from 1, RollOver1 to RollOver4. The 4 here, num_rollovers above and the size
    // of BUTTONS must change together.
    for (int i = 0; i < 4; ++i) {
        const Button& b = BUTTONS[i];
        ini += "\r\n[RollOver" + std::to_string(i + 1) + "]\r\n";
        ini += "image=" + folder + b.image + ".bmp\r\n";
        // Quit has an empty name, so its line ends after "inactive=" and names no file, just as
        // AddLauncherJobs makes no picture for it.
        ini += std::string("inactive=") + (b.inactive[0] ? folder + b.inactive + ".bmp" : "") + "\r\n";
        ini += "width=" + std::to_string(BUTTON_W) + "\r\nheight=" + std::to_string(BUTTON_H) + "\r\n";
        ini += "xpos=" + std::to_string(BUTTON_X) + "\r\nypos=" + std::to_string(b.y) + "\r\n";
        ini += "action=" + std::to_string(b.action) + "\r\naction_string=none\r\n";
        ini += "mouseover_sfx=" + folder + "over.wav\r\nmouseclick_sfx=" + folder + "click.wav\r\n";
    }
    return ini;
}

}  // namespace

// Each job lists the paths it makes and then puts exactly those into the sink, so the two must
// stay in step.
void AddLauncherJobs(std::vector<ContentJob>& jobs) {
    const std::string folder = LAUNCHER_FOLDER;
    jobs.push_back(
        {"launcher page", {LAUNCHER_PAGE}, 1, [](ContentSink& sink) { sink.Put(LAUNCHER_PAGE, PageFile()); }});
    // The lambda copies the folder, as the job stays in the vector after this function's locals
    // are gone.
    jobs.push_back({"launcher background", {folder + "launcher.bmp"}, 2, [folder](ContentSink& sink) {
                        sink.Put(folder + "launcher.bmp", EncodeBmp(Background()));
                    }});
    // Gives seven pictures: a hover one for each button and an inactive one for all but Quit.
    for (const Button& b : BUTTONS) {
        std::string image = folder + b.image + ".bmp";
        jobs.push_back({"launcher " + image, {image}, 2, [b, image](ContentSink& sink) {
                            sink.Put(image, EncodeBmp(ButtonPicture(b, Look::Hover)));
                        }});
        if (b.inactive[0]) {
            std::string off = folder + b.inactive + ".bmp";
            jobs.push_back({"launcher " + off, {off}, 2, [b, off](ContentSink& sink) {
                                sink.Put(off, EncodeBmp(ButtonPicture(b, Look::Inactive)));
                            }});
        }
    }
    jobs.push_back({"launcher music", {folder + "music.wav"}, 20, [folder](ContentSink& sink) {
                        sink.Put(folder + "music.wav", EncodeWav(LauncherTheme(), SAMPLE_RATE));
                    }});
    jobs.push_back({"launcher sounds", {folder + "over.wav", folder + "click.wav"}, 1, [folder](ContentSink& sink) {
                        sink.Put(folder + "over.wav", EncodeWav(Blip(880, 0.12f, 0.03f), SAMPLE_RATE));
                        sink.Put(folder + "click.wav", EncodeWav(Blip(440, 0.2f, 0.05f), SAMPLE_RATE));
                    }});
}

}  // namespace content
