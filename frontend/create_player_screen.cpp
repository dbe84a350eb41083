/*
 * Collects a new player in four steps, three typed and one picked with the mouse, and stores the
 * record at the end. Run and the key callback OnTextEntryKey work together through the global
 * text_entry: Run points its buffer at a field of a local record, the callback writes characters
 * there and raises enter, and the next frame moves on a step. The callback must be removed and the
 * buffer cleared before Run returns, because the record ends with it.
 */
#include "frontend/create_player_screen.h"

#include <cmath>
#include <cstring>

#include "engine/font.h"
#include "engine/render_device.h"
#include "engine/texture.h"
#include "frontend/game_state.h"
#include "frontend/record_store.h"
#include "frontend/screen_run.h"
#include "menulib/icon_3d.h"
#include "menulib/text_effect.h"
#include "menulib/tiled_image.h"
#include "platform/scan_code.h"
#include "support/keyboard.h"

// Global because the key callback receives only the two key values and has no other way to reach
// the entry. It serves one entry at a time.
TextEntry text_entry;

namespace {

constexpr const char* MODEL_FILES[CREATE_PLAYER_MODELS] = {"menu.dat/gameicon/male1.3ds", "menu.dat/gameicon/male2.3ds",
                                                           "menu.dat/gameicon/female1.3ds",
                                                           "menu.dat/gameicon/female2.3ds"};

// Steps 0 to 2 are typed and step 3 is the choice of a model, so both constants are 3 and have to
// change together.
constexpr int32_t TYPED_STEPS = 3;
constexpr int32_t CHOOSE_STEP = 3;

struct FormStep {
    const char* prompt;
    int32_t x, y;
    int32_t maximum;
};

// Each prompt sits 20 pixels left of and 60 below the one before. The maximum does not count the
// closing zero, so a field needs one byte more: 31 for the nickname's 30. The last step types
// nothing and has 0.
constexpr FormStep FORM_STEPS[4] = {
    {"1. Enter your full name", 180, 80, 38},
    {"2. Enter a nick name for yourself", 160, 140, 30},
    {"3. Enter a motto for yourself", 140, 200, 50},
    {"4. Choose your apperance", 120, 260, 0},
};

// Returns a pointer into the caller's record, valid only as long as that record. Run asks only for
// steps below TYPED_STEPS, so the default case stands for step 2.
char* StepField(PlayerRecord& record, int32_t step) {
    switch (step) {
        case 0: return record.fullName;
        case 1: return record.nickname;
        default: return record.motto;
    }
}

bool Typeable(uint16_t c) {
    return c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '!' || c == '\'' || c == ',' || c == '?';
}

// A null buffer makes OnTextEntryKey ignore every key, including Enter.
void EndTextEntry() {
    text_entry.buffer = nullptr;
    text_entry.cursor = 0;
    text_entry.maximum = 0;
}

}  // namespace

void OnTextEntryKey(uint16_t scanWord, uint16_t character) {
    if ((scanWord & 0x80) || !text_entry.buffer || text_entry.maximum == 0) return;
    if (Typeable(character)) {
        // At the maximum the cursor stays put, so the character just written is overwritten by the
        // zero below and dropped. With a maximum of 30, characters 0 to 29 are kept and index 30
        // holds the zero.
        text_entry.buffer[text_entry.cursor] = char(character);
        if (text_entry.cursor < text_entry.maximum) ++text_entry.cursor;
        text_entry.buffer[text_entry.cursor] = 0;
    } else if ((scanWord & 0x7F) == SCAN_BACKSPACE) {
        if (text_entry.cursor > 0) --text_entry.cursor;
        text_entry.buffer[text_entry.cursor] = 0;
    } else if ((scanWord & 0x7F) == SCAN_RETURN) {
        // A flag, not a count: several Enters before the next frame advance the form by one step.
        text_entry.enter = 1;
    }
}

void CreatePlayerScreen::Setup(RenderDevice* device) {
    environment = LoadEnvironment();
    for (int i = 0; i < CREATE_PLAYER_MODELS; ++i)
        modelIcons[i] = LoadIcon(MODEL_FILES[i], GAME_ICON_FOLDER, environment);
    backIcon = LoadIcon("menu.dat/3dicons/a-left.3ds", ICON_FOLDER, environment);
    LoadBackgrounds(*this);
    emblemIcon = LoadIcon("menu.dat/3dicons/start.3ds", ICON_FOLDER, environment);
    UploadBackgrounds(*this, device);
    for (Icon3D* icon : modelIcons) UploadIcons(device, {icon});
    UploadIcons(device, {emblemIcon, backIcon});
    if (environment) environment->Upload(device);
    SetAdditiveBlend(layerB);
}

int32_t CreatePlayerScreen::Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard*) {
    ScreenRun run(*this, device, SCREEN_NEVER_IDLE);
    if (!run.Start()) return GAMESTATE_QUIT;
    // Any earlier callback is removed before text_entry is reset, and this screen's own is
    // installed only after that.
    Keyboard::SetKeyCallback(nullptr);
    TextEffect title(SCREEN_TEXT_CAPACITY), back(SCREEN_TEXT_CAPACITY), form(SCREEN_TEXT_CAPACITY);
    AddTextLine(&title, fontB, 500, 16, 12, 1.0f, "Play Now");
    AddTextLine(&title, fontB, 500, 16, 42, 0.4f, "Choose type of game to play");
    AddCenteredText(&back, fontB, 1000, 585, 55, 0.5f, "Back");
    PlayerStore& players = GetPlayerStore();
    players.SortByScore();
    text_entry = TextEntry{};
    Keyboard::SetKeyCallback(OnTextEntryKey);
    LaunchIcon(1000, 2.0f, emblemIcon, 80, 80);
    LaunchIcon(1000, 1.0f, backIcon, BACK_ICON_X, BACK_ICON_Y);

    PlayerRecord record;
    // Everything the form does not ask for stays zero, and the text fields start as empty strings.
    std::memset(&record, 0, sizeof record);
    // The -1 differs from every step, so the first frame sets up step 0. Until then the buffer is
    // null and keys are ignored.
    int32_t step = 0, shownStep = -1;
    while (run.NextFrame()) {
        run.BeginFrame();
        UpdateMotion(&back, run.t);
        run.DrawLayers();
        // The step cannot run past FORM_STEPS: at step 3 the buffer is null, so the callback no
        // longer raises enter.
        if (text_entry.enter) {
            ++step;
            text_entry.enter = 0;
        }
        // Runs once per step, on the frame where the step changes; otherwise the prompt would be
        // added and the field emptied in every frame.
        if (step != shownStep) {
            const FormStep& s = FORM_STEPS[step];
            if (step < TYPED_STEPS) {
                text_entry.buffer = StepField(record, step);
                text_entry.cursor = 0;
                text_entry.maximum = s.maximum;
                text_entry.stepStart = ScreenRun::Milliseconds();
                text_entry.buffer[0] = 0;
                AddTextLine(&form, fontA, 1, s.x, s.y, 1.2f, s.prompt);
            } else {
                EndTextEntry();
                AddTextLine(&form, fontA, 1, s.x, s.y, 1.2f, s.prompt);
                // The models are launched only now, so they play no part in the typed steps.
                // "Male" at 220 is centred between models 0 and 1 at 180 and 260, "Female" at 420
                // between 380 and 460.
                for (int i = 0; i < CREATE_PLAYER_MODELS; ++i)
                    LaunchIcon(1, 0.6f, modelIcons[i], CREATE_PLAYER_MODEL_X[i], CREATE_PLAYER_MODEL_Y);
                AddCenteredText(&form, fontA, 1, 220, 400, 1.0f, "Male");
                AddCenteredText(&form, fontA, 1, 420, 400, 1.0f, "Female");
            }
            shownStep = step;
        }
        if (step >= CHOOSE_STEP)
            for (Icon3D* icon : modelIcons) AnimateIconSpin(device, 1, 0.01f, &back, run.t, icon);
        // The delay holds back only the drawing; keys typed during that second already go into the
        // field.
        if (text_entry.buffer && ScreenRun::Milliseconds() - text_entry.stepStart > TEXT_ENTRY_DELAY_MS && fontA) {
            fontA->scale = 1.0f;
            // Puts the text 30 pixels right of and 30 below its prompt: step 1 gives 190, 170 for
            // the prompt at 160, 140.
            const int32_t x = 210 - 20 * step, y = 110 + 60 * step;
            fontA->Printf(device, x, y, "%s", text_entry.buffer);
            // The cursor box pulses between 0.2 and 1.0, about once every 628 ms.
            const float alpha = 0.6f + 0.4f * std::sin(0.01f * float(ScreenRun::Milliseconds()));
            fontA->DrawGlyphBox(device, float(x) + fontA->GetTextWidth(text_entry.buffer), float(y), "A", alpha);
        }
        if (!run.leaving && fontA) {
            fontA->scale = 1.0f;
            // Finished fields stay where they were typed, so these positions have to match the
            // formula above for steps 0 to 2. The field being typed is drawn by the block above.
            if (step > 0) fontA->Printf(device, 210, 110, "%s", record.fullName);
            if (step > 1) fontA->Printf(device, 190, 170, "%s", record.nickname);
            if (step > 2) fontA->Printf(device, 170, 230, "%s", record.motto);
        }
        AnimateIconSwayPlus(device, 1, 0.01f, &form, run.t, backIcon);
        AnimateIconTumblePulse(device, 1, 0.003f, &form, run.t, emblemIcon);
        RenderIcons(device);
        title.Render(device, fontB);
        back.Render(device, fontB);
        form.Render(device, fontA);

        if (run.Hit(backIcon, BACK_MARGINS)) run.Choose(GAMESTATE_PLAYERSELECT);
        if (step >= CHOOSE_STEP)
            for (int i = 0; i < CREATE_PLAYER_MODELS; ++i) {
                // Once a choice has been made no further hit counts, so a button still held while
                // the screen leaves cannot store the record twice. Each spot is 72 pixels wide and
                // neighbouring models are at least 80 apart.
                if (!run.Hit(modelIcons[i], -64, -36, 72, 36) || run.chosen != 0) continue;
                record.model = uint8_t(i);
                // Models 0 and 1 are the male ones, as ordered in MODEL_FILES. With human set to
                // 1, the character browser passes over this record.
                record.male = i < 2 ? 1 : 0;
                record.human = 1;
                run.Choose(GAMESTATE_PLAYERSELECT);
                // The index one past the last record appends instead of replacing.
                players.Set(players.Count(), record);
                break;
            }
        run.EndFrame();
        if (run.StartLeaving()) {
            run.FadeOut({&title, &back, &form},
                        {modelIcons[0], modelIcons[1], modelIcons[2], modelIcons[3], emblemIcon, backIcon});
            // Stops typing as soon as the screen starts to leave. The call after the loop covers
            // the ways out that do not pass here.
            Keyboard::SetKeyCallback(nullptr);
        }
    }
    Keyboard::SetKeyCallback(nullptr);
    // The record lives in this call; nothing may type into it afterwards.
    EndTextEntry();
    return run.Result(GAMESTATE_IDLE);
}

void CreatePlayerScreen::Release(RenderDevice* device) {
    FreeBackgrounds(*this, device);
    FreeIcon(device, emblemIcon);
    for (Icon3D*& icon : modelIcons) FreeIcon(device, icon);
    FreeIcon(device, backIcon);
    FreeTexture(environment);
}
