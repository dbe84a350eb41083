// Surface textures of the five levels, the sky pictures and the chrome reflection maps.
#include <functional>
#include <map>

#include "tools/content/content_job.h"
#include "tools/content/procedural.h"
#include "tools/content/synth.h"
#include "tools/lib/content_manifest.h"
#include "tools/lib/picture_codecs.h"

namespace content {

namespace {

using Maker = std::function<Picture(uint32_t)>;

// What each texture name of a level looks like, by arena.
Maker LevelTexture(const std::string& arena, const std::string& name) {
    // The makers run after this function has returned, so they capture their colours by value.
    const Colour red(0.85f, 0.12f, 0.1f), blue(0.1f, 0.25f, 0.9f);
    if (name == "redbase.jpg") return [red](uint32_t s) { return BaseTexture(s, red); };
    if (name == "bluebase.jpg") return [blue](uint32_t s) { return BaseTexture(s, blue); };
    // Grass is tinted per arena, with a shared default for those not named here.
    if (name == "grass.jpg") {
        Colour g = arena == "irish"     ? Colour(0.36f, 0.62f, 0.25f)
                   : arena == "hilltop" ? Colour(0.38f, 0.5f, 0.2f)
                                        : Colour(0.33f, 0.45f, 0.2f);
        return [g](uint32_t s) { return GrassTexture(s, g); };
    }
    // Ground, dirt and, further down, moss share one generator and differ in colour alone.
    if (name == "ground.jpg") return [](uint32_t s) { return DirtTexture(s, Colour(0.22f, 0.2f, 0.14f)); };
    if (name == "dirt.jpg") return [](uint32_t s) { return DirtTexture(s, Colour(0.45f, 0.36f, 0.24f)); };
    if (name == "path.jpg") return [](uint32_t s) { return GravelTexture(s, Colour(0.55f, 0.5f, 0.42f)); };
    if (name == "concrete.jpg") return [](uint32_t s) { return ConcreteTexture(s, Colour(0.6f, 0.6f, 0.58f), false); };
    if (name == "bunker.jpg") return [](uint32_t s) { return ConcreteTexture(s, Colour(0.52f, 0.54f, 0.48f), true); };
    if (name == "metal.jpg") return [](uint32_t s) { return MetalTexture(s, Colour(0.45f, 0.48f, 0.5f)); };
    if (name == "wood.jpg") return [](uint32_t s) { return PlankTexture(s, Colour(0.55f, 0.4f, 0.25f), 6); };
    // The same file name stands for three materials: brick in ghetto, stone in hilltop and irish,
    // and planks in the remaining arenas.
    if (name == "wall.jpg") {
        if (arena == "ghetto")
            return
                [](uint32_t s) { return BrickTexture(s, Colour(0.5f, 0.28f, 0.2f), Colour(0.5f, 0.48f, 0.45f), 16); };
        if (arena == "hilltop" || arena == "irish")
            return [](uint32_t s) { return StoneWallTexture(s, Colour(0.55f, 0.53f, 0.5f)); };
        return [](uint32_t s) { return PlankTexture(s, Colour(0.42f, 0.32f, 0.2f), 4); };
    }
    // Bark, leaves and moss each have a darker colour for gloomy; the other arenas share the
    // second one.
    if (name == "bark.jpg") {
        Colour b = arena == "gloomy" ? Colour(0.26f, 0.2f, 0.15f) : Colour(0.38f, 0.3f, 0.22f);
        return [b](uint32_t s) { return BarkTexture(s, b); };
    }
    if (name == "leaves.jpg") {
        Colour l = arena == "gloomy" ? Colour(0.12f, 0.22f, 0.1f) : Colour(0.2f, 0.42f, 0.14f);
        return [l](uint32_t s) { return LeavesTexture(s, l); };
    }
    if (name == "log.jpg") return [](uint32_t s) { return LogTexture(s); };
    if (name == "rock.jpg") return [](uint32_t s) { return RockTexture(s, Colour(0.42f, 0.42f, 0.4f)); };
    if (name == "moss.jpg") {
        Colour m = arena == "gloomy" ? Colour(0.14f, 0.17f, 0.09f) : Colour(0.3f, 0.46f, 0.2f);
        return [m](uint32_t s) { return DirtTexture(s, m); };
    }
    // A second grass with its own colours. It tests for hilltop alone, so irish gets the default
    // here although grass.jpg gives it a green of its own.
    if (name == "grass2.jpg") {
        Colour g = arena == "hilltop" ? Colour(0.46f, 0.5f, 0.24f) : Colour(0.42f, 0.46f, 0.22f);
        return [g](uint32_t s) { return GrassTexture(s, g); };
    }
    if (name == "stone.jpg") return [](uint32_t s) { return StoneWallTexture(s, Colour(0.6f, 0.58f, 0.52f)); };
    if (name == "plaster.jpg") return [](uint32_t s) { return PlasterTexture(s, Colour(0.85f, 0.8f, 0.68f)); };
    if (name == "roof.jpg") {
        // The ghetto roof is drawn as concrete, while other arenas use the roof generator.
        if (arena == "ghetto") return [](uint32_t s) { return ConcreteTexture(s, Colour(0.35f, 0.35f, 0.36f), true); };
        return [](uint32_t s) { return RoofTexture(s, Colour(0.62f, 0.3f, 0.2f)); };
    }
    if (name == "asphalt.jpg") return [](uint32_t s) { return AsphaltTexture(s); };
    if (name == "sidewalk.jpg") return [](uint32_t s) { return SidewalkTexture(s); };
    if (name == "brick.jpg")
        return [](uint32_t s) { return BrickTexture(s, Colour(0.58f, 0.3f, 0.22f), Colour(0.55f, 0.53f, 0.5f), 16); };
    if (name == "facade.jpg") return [](uint32_t s) { return FacadeTexture(s, Colour(0.5f, 0.4f, 0.34f)); };
    if (name == "facade2.jpg") return [](uint32_t s) { return FacadeTexture(s, Colour(0.55f, 0.27f, 0.2f)); };
    // An empty maker tests as false, which is how AddTextureJobs recognises a name without a
    // design.
    return nullptr;
}

// `pole`: which edge of a sky side picture the dome gathers into its pole.
void AddPicture(std::vector<ContentJob>& jobs, const std::string& path, std::function<Picture()> make,
                SkyPole pole = SkyPole::None) {
    // The sky pictures are uploaded at 16 bits: dithered, their gradients do not band.
    bool sky = path.find("/skybox/") != std::string::npos;
    // Nothing is drawn here. The job holds copies of the path, the maker and the sky settings,
    // because it outlives this call's arguments; the picture exists only while the job runs.
    jobs.push_back({"texture " + path, {path}, 2, [path, make, sky, pole](ContentSink& sink) {
                        Picture p = make();
                        // Dithering has to work on the finished pixels before they are encoded.
                        // The pole has no effect on a picture outside a skybox folder.
                        if (sky) DitherForRgb565(p, pole);
                        sink.Put(path, EncodeJpeg(p));
                    }});
}

// The four side pictures of a sky: `prefix` 1 and 2 the upper hemisphere's two tiles, whose
// top rows the dome gathers into its pole, 3 and 4 the lower one's, whose foot it gathers.
void AddSkySides(std::vector<ContentJob>& jobs, const std::string& prefix, std::function<Picture(int)> upper,
                 std::function<Picture(int)> lower) {
    // The makers receive tile 0 or 1 while the file numbers start at 1. With the prefix
    // "graphics.dat/skybox/sky", i = 0 adds sky1.jpg from upper(0) and sky3.jpg from lower(0); i =
    // 1 adds sky2.jpg and sky4.jpg.
    for (int i = 0; i < 2; ++i) {
        AddPicture(
            jobs, prefix + std::to_string(i + 1) + ".jpg", [upper, i] { return upper(i); }, SkyPole::Top);
        // The lower maker also gets 0 or 1, not the file's number less one.
        AddPicture(
            jobs, prefix + std::to_string(i + 3) + ".jpg", [lower, i] { return lower(i); }, SkyPole::Foot);
    }
}

}  // namespace

// Queues one job per picture: first each arena's textures, then the three skies, then the menu and
// logo pictures. A new arena texture needs both an entry in ArenaTextures and a branch in
// LevelTexture.
void AddTextureJobs(std::vector<ContentJob>& jobs) {
    for (int arena = 0; arena < ARENA_COUNT; ++arena) {
        std::string id = Arenas()[arena].id;
        for (const std::string& name : ArenaTextures(arena)) {
            // The two parts are joined as they stand, so the folder has to bring its own trailing
            // separator.
            std::string path = LevelTextureFolder(arena) + name;
            Maker make = LevelTexture(id, name);
            if (!make) {
                // A name without a design still becomes a job, which reports the failure through
                // the sink when it runs. The other textures are queued as usual.
                jobs.push_back({"texture " + path, {path}, 1, [path](ContentSink& sink) {
                                    sink.Fail("no texture design for " + path);
                                }});
                continue;
            }
            // The seed is the low 32 bits of the path's hash. It therefore does not depend on the
            // order of the list, and adding a texture leaves the others as they were, but moving
            // or renaming a file changes its pattern.
            uint32_t seed = static_cast<uint32_t>(SeedOf(path));
            // Binding the seed turns the one-argument maker into the argument-free function
            // AddPicture takes.
            AddPicture(jobs, path, [make, seed] { return make(seed); });
        }
    }

    // Day sky: blue with white clouds, a hazy green horizon below.
    AddSkySides(
        jobs, "graphics.dat/skybox/sky",
        [](int i) {
            return SkyUpper(11, i, 2, Colour(0.22f, 0.42f, 0.78f), Colour(0.75f, 0.85f, 0.95f), 0.45f,
                            Colour(0.97f, 0.97f, 1.0f));
        },
        [](int i) { return SkyLower(12, i, 2, Colour(0.75f, 0.82f, 0.85f), Colour(0.3f, 0.38f, 0.25f), true); });
    // This path also contains "/skybox/", so the layer is dithered like the sides, but with the
    // default of no pole.
    AddPicture(jobs, "graphics.dat/skybox/skylayer.jpg", [] { return CloudLayer(13); });
    // Gloomy sky: low grey cloud all round.
    AddSkySides(
        jobs, "graphics.dat/skybox/gloomy/sky",
        [](int i) {
            return SkyUpper(21, i, 2, Colour(0.18f, 0.2f, 0.22f), Colour(0.38f, 0.4f, 0.4f), 0.85f,
                            Colour(0.3f, 0.31f, 0.32f));
        },
        [](int i) { return SkyLower(22, i, 2, Colour(0.35f, 0.37f, 0.36f), Colour(0.1f, 0.12f, 0.09f), true); });
    // Ghetto sky: dusk over a skyline. The upper pictures end at the horizon, so the skyline
    // stands on their bottom rows; the lower ones show the dark ground under it.
    AddSkySides(
        jobs, "graphics.dat/skybox/ghetto/skyb",
        [](int i) {
            // Of the three skies, only this one passes a further argument after the last colour,
            // and only its lower pictures pass false at the end.
            return SkyUpper(31, i, 2, Colour(0.12f, 0.1f, 0.3f), Colour(0.95f, 0.55f, 0.3f), 0.3f,
                            Colour(0.6f, 0.35f, 0.4f), true);
        },
        [](int i) { return SkyLower(32, i, 2, Colour(0.2f, 0.13f, 0.14f), Colour(0.08f, 0.07f, 0.08f), false); });

    // Chrome reflections of the icons and the two logo scenes.
    AddPicture(jobs, "menu.dat/3dicons/env.jpg",
               [] { return ChromeMap(41, Colour(0.35f, 0.55f, 0.95f), Colour(0.25f, 0.18f, 0.1f)); });
    // The three chrome maps share a generator and differ in their leading number and two colours.
    // None of these menu paths contains "/skybox/", so they skip the dithering.
    AddPicture(jobs, "menufx.dat/brenlogo/chrome.jpg",
               [] { return ChromeMap(42, Colour(0.9f, 0.55f, 0.25f), Colour(0.15f, 0.1f, 0.2f)); });
    AddPicture(jobs, "menufx.dat/ormdlogo/chrome.jpg",
               [] { return ChromeMap(43, Colour(0.3f, 0.85f, 0.8f), Colour(0.1f, 0.15f, 0.25f)); });
    // Uses the same generator as the level metal, but with a fixed number in place of the path's
    // hash, so renaming these three files would not alter their patterns.
    AddPicture(jobs, "menu.dat/3dicons/metal.jpg", [] { return MetalTexture(44, Colour(0.75f, 0.78f, 0.82f)); });
    AddPicture(jobs, "menufx.dat/brenlogo/logo.jpg", [] { return MetalTexture(45, Colour(0.85f, 0.7f, 0.45f)); });
    AddPicture(jobs, "menufx.dat/ormdlogo/logo.jpg", [] { return MetalTexture(46, Colour(0.6f, 0.8f, 0.85f)); });
}

}  // namespace content
