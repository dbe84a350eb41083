/*
 * Lets the user choose a human player, a weapon and an arena, each from a sorted list, and then
 * start a match, create a player or go back. Setup loads the models, Run loops over the frames and
 * Release frees what Setup made. Within Run a hit on plus or minus moves a list position and marks
 * that chooser as changed; the next frame writes the new texts, notes the model number and stores
 * the selection. The frame after that shows the new model, because models are picked at the top of
 * a frame.
 */
#include "frontend/player_select_screen.h"

#include <string>

#include "engine/mesh_object.h"
#include "engine/render_device.h"
#include "engine/texture.h"
#include "frontend/game_state.h"
#include "frontend/match_settings.h"
#include "frontend/record_store.h"
#include "frontend/screen_run.h"
#include "menulib/icon_3d.h"
#include "menulib/text_effect.h"
#include "menulib/tiled_image.h"

namespace {

constexpr float STEP_MARGINS[4] = {-24, -24, 28, 24};
constexpr float ARROW_MARGINS[4] = {-30, -30, 36, 30};

// A model byte from a record picks an icon only inside its table.
Icon3D* ModelIcon(Icon3D* const* icons, int32_t count, int32_t model) {
    return model >= 0 && model < count ? icons[model] : nullptr;
}

// Ignores a null icon and one without an object, so a result of ModelIcon can be passed straight
// in. Only the one flag bit changes; the object's other flags stay as they are.
void SetHidden(Icon3D* icon, bool hidden) {
    if (!icon) return;
    MeshObject* object = icon->GetObject();
    if (!object) return;
    if (hidden)
        object->flags |= NODEFLAG_HIDDEN;
    else
        object->flags &= ~uint32_t(NODEFLAG_HIDDEN);
}

// A string_view need not end in a zero byte, so the copy supplies the terminated string that c_str
// needs. The copy lives only to the end of the statement that makes it.
std::string Text(std::string_view field) { return std::string(field); }

}  // namespace

// Moves one step and jumps to the other end at the border: with a count of 5, position 4 plus 1
// gives 0, and 0 minus 1 gives 4. An empty list gives 0.
int32_t StepWrapped(int32_t position, int32_t direction, int32_t count) {
    if (count <= 0) return 0;
    position += direction;
    if (position >= count) return 0;
    if (position < 0) return count - 1;
    return position;
}

// Steps until it meets a human record, passing over the built-in characters. With 4 records and
// humans at 0 and 3, a plus from 0 tries 1 and 2 and ends on 3. A single human is found again
// after one full round.
int32_t StepPlayer(int32_t position, int32_t direction) {
    PlayerStore& players = GetPlayerStore();
    const int32_t count = players.Count();
    // At most one full round, so the search ends even when no record is human.
    for (int32_t n = 0; n < count; ++n) {
        position = StepWrapped(position, direction, count);
        // Get needs no null test here: StepWrapped keeps the position within the list, and with an
        // empty list the loop does not run.
        if (players.Get(position)->human) return position;
    }
    return position;
}

// Steps like StepWrapped, then leaves position 1 again in Free For All, onward in the direction of
// travel. With 5 arenas a plus from 0 lands on 1 and goes on to 2; a minus from 2 lands on 1 and
// goes on to 0. With only 2 arenas there is no position 2, so both directions end on 0.
int32_t StepArena(int32_t position, int32_t direction, int32_t count, int32_t playMode) {
    position = StepWrapped(position, direction, count);
    if (playMode == PLAYMODE_FREE_FOR_ALL && position == 1) {
        if (direction > 0)
            position = count <= 2 ? 0 : 2;
        else
            position = 0;
    }
    return position;
}

void PlayerSelectScreen::Setup(RenderDevice* device) {
    // Loaded before the icons because each of them is built with it; here the characters wear the
    // chrome as well, unlike those of PlayerBrowserScreen.
    environment = LoadEnvironment();
    for (int i = 0; i < CHARACTER_MODELS; ++i)
        characterIcons[i] = LoadIcon(CHARACTER_FILES[i], GAME_ICON_FOLDER, environment);
    for (int i = 0; i < GUN_MODELS; ++i) gunIcons[i] = LoadIcon(GUN_FILES[i], GAME_ICON_FOLDER, environment);
    for (int i = 0; i < ARENA_MODELS; ++i) arenaIcons[i] = LoadIcon(ARENA_FILES[i], GAME_ICON_FOLDER, environment);
    for (Icon3D*& icon : plusIcons) icon = LoadIcon("menu.dat/3dicons/plus.3ds", ICON_FOLDER, environment);
    for (Icon3D*& icon : minusIcons) icon = LoadIcon("menu.dat/3dicons/minus.3ds", ICON_FOLDER, environment);
    backIcon = LoadIcon("menu.dat/3dicons/a-left.3ds", ICON_FOLDER, environment);
    // Create and start use the same model file but are two objects, since each comes to rest at
    // its own place and is tested for hits separately.
    createIcon = LoadIcon("menu.dat/3dicons/a-right.3ds", ICON_FOLDER, environment);
    startIcon = LoadIcon("menu.dat/3dicons/a-right.3ds", ICON_FOLDER, environment);
    LoadBackgrounds(*this);
    emblemIcon = LoadIcon("menu.dat/3dicons/start.3ds", ICON_FOLDER, environment);
    UploadBackgrounds(*this, device);
    for (Icon3D* icon : characterIcons) UploadIcons(device, {icon});
    for (Icon3D* icon : gunIcons) UploadIcons(device, {icon});
    for (Icon3D* icon : arenaIcons) UploadIcons(device, {icon});
    for (int i = 0; i < CHOOSER_COUNT; ++i) UploadIcons(device, {plusIcons[i], minusIcons[i]});
    UploadIcons(device, {backIcon, createIcon, startIcon, emblemIcon});
    if (environment) environment->Upload(device);
    SetAdditiveBlend(layerB);
}

// Gives the state of the button that was hit, or GAMESTATE_IDLE when the run ends without a
// choice. Without a human player the choosers are neither launched nor stepped, and no selection
// is stored.
int32_t PlayerSelectScreen::Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard*) {
    ScreenRun run(*this, device, SCREEN_IDLE_MS);
    // Leaves before any pool effect is taken, so there is nothing to give back on this path.
    if (!run.Start()) return GAMESTATE_QUIT;
    const bool humans = CountHumanPlayers() != 0;
    // No line is added to motion: it only drives the back, create, start and emblem animations,
    // while the choosers' models and their plus and minus follow buttons.
    TextEffect title(SCREEN_TEXT_CAPACITY), buttons(SCREEN_TEXT_CAPACITY), motion(SCREEN_TEXT_CAPACITY);
    AddTextLine(&title, fontB, 500, 16, 12, 1.0f, "Play Now");
    AddTextLine(&title, fontB, 500, 16, 42, 0.4f, "Choose type of game to play");
    AddCenteredText(&buttons, fontB, 1000, 585, 55, 0.5f, "Back");
    if (humans) {
        AddCenteredText(&buttons, fontB, 1000, 280, 80, 0.5f, "Create New Player");
        AddCenteredText(&buttons, fontB, 1000, 420, 80, 0.5f, "Start Game!");
        // All models of a chooser fly to the same spot; the hiding at the top of each frame leaves
        // at most one of them visible.
        for (Icon3D* icon : characterIcons) LaunchIcon(500, 0.6f, icon, 135, 280);
        for (Icon3D* icon : gunIcons) LaunchIcon(500, 1.25f, icon, 320, 240);
        for (Icon3D* icon : arenaIcons) LaunchIcon(500, 1.55f, icon, 505, 200);
        for (int i = 0; i < CHOOSER_COUNT; ++i) {
            LaunchIcon(500, 0.8f, plusIcons[i], CHOOSER_PLUS_AT[i][0], CHOOSER_PLUS_AT[i][1]);
            LaunchIcon(500, 0.8f, minusIcons[i], CHOOSER_MINUS_AT[i][0], CHOOSER_MINUS_AT[i][1]);
        }
    } else {
        AddCenteredText(&buttons, fontB, 1000, 320, 360, 0.5f, "Create New Player");
    }
    TextEffect* chooserText[CHOOSER_COUNT];
    // A slot may be null, so the texts are added only after a test; a chooser without an effect
    // still steps and stores its selection.
    for (TextEffect*& effect : chooserText) effect = AcquireTextEffect();

    PlayerStore& players = GetPlayerStore();
    // The lists are sorted before a position is taken, because positions are indexes: a sort later
    // in the run would put other records under them.
    players.SortByScore();
    int32_t position[CHOOSER_COUNT] = {};
    // Starts on the first human in score order, which is the best ranked one; the weapon and arena
    // choosers start at 0.
    for (int32_t i = 0; i < players.Count(); ++i)
        if (players.Get(i)->human) {
            position[CHOOSER_PLAYER] = i;
            break;
        }
    if (!humans && chooserText[CHOOSER_PLAYER]) {
        AddCenteredText(chooserText[CHOOSER_PLAYER], fontA, 500, 320, 220, 1.2f, "No human players created");
        AddCenteredText(chooserText[CHOOSER_PLAYER], fontA, 500, 320, 250, 0.8f,
                        "Click below to create your first player!");
    }
    WeaponStore& weapons = GetWeaponStore();
    // Sorts by id rather than by score: ids 2 and 5 get the keys 13 and 10, and the greater key
    // comes first, so the lowest id stands at position 0.
    weapons.Sort(1);
    ArenaStore& arenas = GetArenaStore();
    arenas.SortByScore();
    const int32_t playMode = GetPlayMode();

    LaunchIcon(1000, 2.0f, emblemIcon, 80, 80);
    LaunchIcon(1000, 1.0f, backIcon, BACK_ICON_X, BACK_ICON_Y);
    if (humans) {
        LaunchIcon(1000, 1.0f, createIcon, CREATE_ARROW_X, CREATE_ARROW_Y);
        LaunchIcon(1000, 1.0f, startIcon, START_ARROW_X, START_ARROW_Y);
    } else {
        LaunchIcon(1000, 1.0f, createIcon, FIRST_CREATE_ARROW_X, FIRST_CREATE_ARROW_Y);
    }

    // All true at the start, so the first frame fills in every chooser and stores its selection
    // even if the user never touches plus or minus.
    bool changed[CHOOSER_COUNT] = {true, true, true};
    // Model numbers from the records, not list positions; two records may share a model.
    int32_t shown[CHOOSER_COUNT] = {};
    // Time base of each model's animation, set 500 ahead at a change. A change at 2000 sets 2500,
    // so the animation gets 400 at 2100 and -100 at 2600.
    float reference[CHOOSER_COUNT] = {};
    bool plusHeld[CHOOSER_COUNT] = {}, minusHeld[CHOOSER_COUNT] = {};
    while (run.NextFrame()) {
        run.BeginFrame();
        // Everything is hidden first and the chosen three shown again, so a step needs no memory
        // of which model was visible before.
        for (Icon3D* icon : characterIcons) SetHidden(icon, true);
        for (Icon3D* icon : gunIcons) SetHidden(icon, true);
        for (Icon3D* icon : arenaIcons) SetHidden(icon, true);
        Icon3D* character = ModelIcon(characterIcons, CHARACTER_MODELS, shown[CHOOSER_PLAYER]);
        Icon3D* gun = ModelIcon(gunIcons, GUN_MODELS, shown[CHOOSER_WEAPON]);
        Icon3D* arena = ModelIcon(arenaIcons, ARENA_MODELS, shown[CHOOSER_ARENA]);
        if (humans) {
            SetHidden(character, false);
            SetHidden(gun, false);
            SetHidden(arena, false);
        }
        UpdateMotion(&buttons, run.t);
        UpdateMotion(&motion, run.t);
        run.DrawLayers();

        if (humans) {
            AnimateIconSpin(device, 1, 0.01f, &buttons, reference[CHOOSER_PLAYER] - run.t, character);
            AnimateIconTumblePulse(device, 1, 0.01f, &buttons, reference[CHOOSER_WEAPON] - run.t, gun);
            AnimateIconSpin(device, 1, 0.01f, &buttons, reference[CHOOSER_ARENA] - run.t, arena);
            for (int i = 0; i < CHOOSER_COUNT; ++i) {
                AnimateIconSwayMinus(device, 1, 0.01f, &buttons, run.t, plusIcons[i]);
                AnimateIconSwayMinus(device, 1, 0.01f, &buttons, run.t, minusIcons[i]);
            }
        }
        AnimateIconSwayPlus(device, 1, 0.01f, &motion, run.t, backIcon);
        AnimateIconSwayPlus(device, 1, 0.01f, &motion, run.t, createIcon);
        AnimateIconSwayPlus(device, 1, 0.01f, &motion, run.t, startIcon);
        AnimateIconTumblePulse(device, 1, 0.003f, &motion, run.t, emblemIcon);
        RenderIcons(device);

        // Runs only after a step, not in each frame, as the lines would otherwise be added again
        // and again to the same effect.
        if (humans && changed[CHOOSER_PLAYER]) {
            if (const PlayerRecord* record = players.Get(position[CHOOSER_PLAYER])) {
                if (TextEffect* text = chooserText[CHOOSER_PLAYER]) {
                    AddCenteredText(text, fontA, 1, 135, 320, 1.2f, Text(RecordText(record->nickname)).c_str());
                    AddCenteredText(text, fontA, 1, 135, 350, 0.9f, Text(RecordText(record->fullName)).c_str());
                    AddCenteredText(text, fontA, 50, 135, 370, 0.6f, Text(RecordText(record->motto)).c_str());
                }
                shown[CHOOSER_PLAYER] = record->model;
            }
            reference[CHOOSER_PLAYER] = run.t + 500;
            changed[CHOOSER_PLAYER] = false;
            // Stores the position in the list as sorted above, not an id, so the number is only
            // meaningful together with that order.
            SetSelectedPlayer(position[CHOOSER_PLAYER]);
        }
        if (humans && changed[CHOOSER_WEAPON]) {
            if (const WeaponRecord* record = weapons.Get(position[CHOOSER_WEAPON])) {
                if (TextEffect* text = chooserText[CHOOSER_WEAPON]) {
                    AddCenteredText(text, fontA, 1, 320, 280, 1.2f, Text(RecordText(record->designation)).c_str());
                    AddCenteredText(text, fontA, 1, 320, 310, 0.9f, Text(RecordText(record->type)).c_str());
                }
                // The model comes from gunModel, not from the weapon's id or its place in the
                // list.
                shown[CHOOSER_WEAPON] = record->gunModel;
            }
            reference[CHOOSER_WEAPON] = run.t + 500;
            changed[CHOOSER_WEAPON] = false;
            SetSelectedWeapon(position[CHOOSER_WEAPON]);
        }
        if (humans && changed[CHOOSER_ARENA]) {
            if (const ArenaRecord* record = arenas.Get(position[CHOOSER_ARENA])) {
                if (TextEffect* text = chooserText[CHOOSER_ARENA]) {
                    AddCenteredText(text, fontA, 1, 505, 240, 1.2f, Text(RecordText(record->name)).c_str());
                    AddTextLine(text, fontA, 1, 445, 274, 0.6f, "Size:");
                    AddTextLine(text, fontA, 1, 510, 270, 0.9f, Text(RecordText(record->size)).c_str());
                }
                shown[CHOOSER_ARENA] = record->model;
            }
            reference[CHOOSER_ARENA] = run.t + 500;
            changed[CHOOSER_ARENA] = false;
            SetSelectedArena(position[CHOOSER_ARENA]);
        }

        // Draws the pool effects, the choosers' texts among them; the three local effects are
        // rendered one by one below.
        RenderTextEffects(device, fontA, run.t);
        title.Render(device, fontB);
        buttons.Render(device, fontB);
        motion.Render(device, fontB);

        if (run.Hit(backIcon, BACK_MARGINS)) run.Choose(GAMESTATE_PLAYNOW);
        if (run.Hit(createIcon, ARROW_MARGINS)) run.Choose(GAMESTATE_CREATEPLAYER);
        if (run.Hit(startIcon, ARROW_MARGINS)) run.Choose(GAMESTATE_GAME);
        if (humans) {
            // One step per press; the choosers also step while a code is chosen.
            for (int pass = 0; pass < 2; ++pass) {
                // The first pass handles the plus icons and steps by 1, the second the minus icons
                // and steps by -1, each with its own held flags.
                const int32_t direction = pass == 0 ? 1 : -1;
                Icon3D** icons = pass == 0 ? plusIcons : minusIcons;
                bool* held = pass == 0 ? plusHeld : minusHeld;
                for (int i = 0; i < CHOOSER_COUNT; ++i) {
                    // Only a frame without a hit clears the flag, so a button held down for 40
                    // frames steps once and must be let go before it steps again.
                    if (!run.Hit(icons[i], STEP_MARGINS)) {
                        held[i] = false;
                        continue;
                    }
                    if (held[i]) continue;
                    // A fresh effect takes the place of the old one, so the previous record's
                    // lines vanish instead of lying under the new ones.
                    ReleaseTextEffect(chooserText[i]);
                    chooserText[i] = AcquireTextEffect();
                    if (i == CHOOSER_PLAYER)
                        position[i] = StepPlayer(position[i], direction);
                    else if (i == CHOOSER_WEAPON)
                        position[i] = StepWrapped(position[i], direction, weapons.Count());
                    else
                        position[i] = StepArena(position[i], direction, arenas.Count(), playMode);
                    changed[i] = true;
                    held[i] = true;
                }
            }
        }
        run.EndFrame();
        if (run.StartLeaving()) {
            run.FadeOut({&title, &buttons, &motion}, {});
            // The choosers' texts go at once, while the title, buttons and icons fade.
            ReleaseAllTextEffects();
            run.FadeOutIcons(characterIcons);
            run.FadeOutIcons(gunIcons);
            run.FadeOutIcons(arenaIcons);
            run.FadeOutIcons(plusIcons);
            run.FadeOutIcons(minusIcons);
            run.FadeOut({}, {emblemIcon, backIcon, createIcon, startIcon});
        }
    }
    // Whatever the way out (a WM_QUIT, or a chooser stepped during the fade-out), no pool
    // effect stays taken, or its text would show on the next screen.
    for (TextEffect* effect : chooserText) ReleaseTextEffect(effect);
    return run.Result(GAMESTATE_IDLE);
}

// Frees through references to the slots, so FreeIcon works on the members themselves, and leaves
// the chrome texture until after the icons built with it.
void PlayerSelectScreen::Release(RenderDevice* device) {
    FreeBackgrounds(*this, device);
    FreeIcon(device, emblemIcon);
    for (Icon3D*& icon : characterIcons) FreeIcon(device, icon);
    for (Icon3D*& icon : gunIcons) FreeIcon(device, icon);
    for (Icon3D*& icon : arenaIcons) FreeIcon(device, icon);
    for (Icon3D*& icon : plusIcons) FreeIcon(device, icon);
    for (Icon3D*& icon : minusIcons) FreeIcon(device, icon);
    FreeIcon(device, backIcon);
    FreeIcon(device, createIcon);
    FreeIcon(device, startIcon);
    FreeTexture(environment);
}
