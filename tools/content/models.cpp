// Jobs for every model file: characters with their animations and skins, the guns, the flag,
// pellet and splat, the menu icons and dioramas, the package and the two logo scenes.
#include <cstdio>

#include "tools/content/character.h"
#include "tools/content/content_job.h"
#include "tools/content/gun.h"
#include "tools/content/model_file.h"
#include "tools/content/props.h"
#include "tools/lib/content_manifest.h"
#include "tools/lib/picture_codecs.h"

namespace content {

namespace {

// The character at menu-icon size: about 300 units tall, facing the icon camera.
ContentModel CharacterIcon(const CharacterBuild& build, int index) {
    // Works on a copy, because the caller's build also supplies the in-game model. The build must
    // have at least one material and one mesh.
    ContentModel m = build.model;
    m.materials[0].texture = std::string(Characters()[index].id) + ".jpg";
    for (Vector3& p : m.meshes[0].positions) {
        // Back from model space to facing -z.
        Vector3 c = index == 2 ? p : Vector3{p.z, p.y, -p.x};
        // Negating x and z together is a half turn about the y axis, not a mirror, so the faces
        // keep their winding. For index 0 the point (1, 2, 0) becomes c = (0, 2, -1) and then (0,
        // 13.2, 6.6); for index 2 it skips the quarter turn and becomes (-6.6, 13.2, 0).
        p = Vector3{-c.x * 6.6f, c.y * 6.6f, -c.z * 6.6f};
    }
    return m;
}

}  // namespace

// Appends jobs that hold a name, the output paths, a cost and a function that does the work.
// Nothing is built here: the functions run when given a sink, so they capture indices and paths by
// value, as the loop variables are gone by then.
void AddModelJobs(std::vector<ContentJob>& jobs) {
    for (int i = 0; i < CHARACTER_COUNT; ++i) {
        std::string folder = std::string("graphics.dat/") + Characters()[i].folder;
        std::string icon = std::string("menu.dat/gameicon/") + Characters()[i].id;
        std::vector<std::string> outputs = {folder + "model.3ds", folder + "model.pvf", icon + ".3ds"};
        // One BuildCharacter call feeds the three files, so the model, its animation and the icon
        // come from the same build. The order of outputs matters, since the function picks its
        // paths by position.
        jobs.push_back({std::string("character ") + Characters()[i].id, outputs, 6, [i, outputs](ContentSink& sink) {
                            CharacterBuild build = BuildCharacter(i);
                            sink.Put(outputs[0], EncodeContentModel(build.model));
                            sink.Put(outputs[1], build.animation.Encode());
                            sink.Put(outputs[2], EncodeContentModel(CharacterIcon(build, i)));
                        }});
        for (int team = 0; team < int(TEAM_SKINS.size()); ++team) {
            std::string path = folder + TEAM_SKINS[team];
            jobs.push_back({"skin " + path, {path}, 1, [i, team, path](ContentSink& sink) {
                                sink.Put(path, EncodeJpeg(CharacterSkin(i, team)));
                            }});
        }
        std::string iconSkin = icon + ".jpg";
        // The file name must stay the character's id plus .jpg in the icon's folder, because
        // CharacterIcon writes that bare name into the icon's material.
        jobs.push_back({"skin " + iconSkin, {iconSkin}, 1, [i, iconSkin](ContentSink& sink) {
                            sink.Put(iconSkin, EncodeJpeg(CharacterSkin(i, 2)));
                        }});
    }

    for (int team = 0; team < int(TEAM_SKINS.size()); ++team) {
        // Every character shares one atlas layout; the shared skins carry no one character's
        // features, so a bot of any model may wear them.
        std::string path = std::string("graphics.dat/bitmaps/skins/") + TEAM_SKINS[team];
        // SHARED_SKIN takes the place of a character index in the call to CharacterSkin.
        jobs.push_back({"skin " + path, {path}, 1, [team, path](ContentSink& sink) {
                            sink.Put(path, EncodeJpeg(CharacterSkin(SHARED_SKIN, team)));
                        }});
    }

    for (int g = 0; g < GUN_COUNT; ++g) {
        // The gun's folder is used as it stands, while a character's folder gets graphics.dat/ put
        // in front.
        std::string folder = Guns()[g].folder;
        std::string icon = std::string("menu.dat/gameicon/") + Guns()[g].iconName;
        std::vector<std::string> outputs = {folder + "model.3ds", folder + "model.pvf", icon + ".3ds"};
        jobs.push_back({std::string("gun ") + Guns()[g].id, outputs, 2, [g, outputs, icon](ContentSink& sink) {
                            // The model is built with the first skin's file name; the loop below
                            // writes that file into the same folder.
                            GunBuild build = BuildGun(g, GUN_SKINS[0]);
                            sink.Put(outputs[0], EncodeContentModel(build.model));
                            sink.Put(outputs[1], build.animation.Encode());
                            // A bare file name, matching the icon skin written beside the icon
                            // model by the last job of this loop.
                            std::string texture = std::string(Guns()[g].iconName) + ".jpg";
                            sink.Put(outputs[2], EncodeContentModel(GunIcon(g, texture)));
                        }});
        for (int s = 0; s < int(GUN_SKINS.size()); ++s) {
            std::string path = folder + GUN_SKINS[s];
            jobs.push_back({"skin " + path, {path}, 1, [g, s, path](ContentSink& sink) {
                                sink.Put(path, EncodeJpeg(GunSkin(g, s)));
                            }});
        }
        std::string iconSkin = icon + ".jpg";
        jobs.push_back({"skin " + iconSkin, {iconSkin}, 1, [g, iconSkin](ContentSink& sink) {
                            // Skin 0 again, so the icon shows the same picture as the gun's first
                            // skin.
                            sink.Put(iconSkin, EncodeJpeg(GunSkin(g, 0)));
                        }});
    }

    // The paths stand twice in the jobs with fixed names, once in the output list and once in the
    // Put call, so a renamed file has to change in both places. The model and the animation come
    // from a single BuildFlag call.
    jobs.push_back(
        {"flag",
         {"flag00.3ds", "graphics.dat/models/flag.pvf", "graphics.dat/models/red.JPG", "graphics.dat/models/blue.JPG"},
         1,
         [](ContentSink& sink) {
             FlagBuild flag = BuildFlag();
             sink.Put("flag00.3ds", EncodeContentModel(flag.model));
             sink.Put("graphics.dat/models/flag.pvf", flag.animation.Encode());
             sink.Put("graphics.dat/models/red.JPG", EncodeJpeg(FlagCloth(true)));
             sink.Put("graphics.dat/models/blue.JPG", EncodeJpeg(FlagCloth(false)));
         }});
    jobs.push_back({"pellet", {"graphics.dat/models/tolvo.3ds"}, 1, [](ContentSink& sink) {
                        sink.Put("graphics.dat/models/tolvo.3ds", EncodeContentModel(BuildPellet()));
                    }});
    jobs.push_back({"splat plane", {"bitmaps.dat/bitmaps/bullets/plane.3ds"}, 1, [](ContentSink& sink) {
                        sink.Put("bitmaps.dat/bitmaps/bullets/plane.3ds", EncodeContentModel(BuildSplatPlane()));
                    }});

    for (const char* name : MENU_ICONS) {
        std::string path = std::string("menu.dat/3dicons/") + name + ".3ds";
        // The function captures this std::string, so it owns its copy of the name.
        std::string n = name;
        jobs.push_back({"icon " + path, {path}, 1, [n, path](ContentSink& sink) {
                            sink.Put(path, EncodeContentModel(BuildMenuIcon(n)));
                        }});
    }
    for (int a = 0; a < ARENA_COUNT; ++a) {
        std::string base = std::string("menu.dat/gameicon/") + Arenas()[a].id;
        // The model and its texture share one base path and differ in the extension, so both are
        // made by one job.
        jobs.push_back({"icon " + base, {base + ".3ds", base + ".jpg"}, 1, [a, base](ContentSink& sink) {
                            sink.Put(base + ".3ds", EncodeContentModel(BuildArenaIcon(a)));
                            sink.Put(base + ".jpg", EncodeJpeg(ArenaIconTexture(a)));
                        }});
    }
    jobs.push_back({"package", {"menu.dat/publish/package.3ds"}, 1, [](ContentSink& sink) {
                        sink.Put("menu.dat/publish/package.3ds", EncodeContentModel(BuildPackage()));
                    }});
    jobs.push_back({"logo brenwick", {"menufx.dat/brenlogo/brenwick.3ds"}, 1, [](ContentSink& sink) {
                        sink.Put("menufx.dat/brenlogo/brenwick.3ds", EncodeContentModel(BuildBrenwickLogo()));
                    }});
    jobs.push_back({"logo ormwood", {"menufx.dat/ormdlogo/3dlogo.3ds"}, 1, [](ContentSink& sink) {
                        sink.Put("menufx.dat/ormdlogo/3dlogo.3ds", EncodeContentModel(BuildOrmwoodLogo()));
                    }});
}

}  // namespace content
