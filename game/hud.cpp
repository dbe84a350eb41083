#include "game/hud.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/font.h"
#include "engine/render_device.h"
#include "engine/screen_rect.h"
#include "engine/sprite.h"
#include "game/first_person_gun.h"
#include "game/flag.h"
#include "game/game_local.h"
#include "game/match_clock.h"
#include "game/match_fonts.h"
#include "game/match_frame.h"
#include "game/player.h"
#include "game/roster.h"
#include "game/ticker.h"

namespace {

const char* const RULES[4][4] = {
    {"You are on the red team. Capture the blue team's", "flag and return it to your base.", "",
     "First team to score 3 points wins."},
    {"You are on the red team.  Your team are the", "assassins, kill the blue team's president",
     "before they reach your flag to score a point.", "First team to score 3 points wins."},
    {"You are on the red team. Infiltrate the blue", "team's base and seize their flag.  You must do",
     "this within the time limit (top right) or the blue", "team score a point. Best of 3 matches wins."},
    {"Every person for themselves!", "", "", "First to 12 kills wins"},
};

void Centred(RenderDevice* device, Font* font, int32_t y, const char* text) {
    if (!font || !text) return;
    font->Printf(device, CentredOn(font, 320, text), y, "%s", text);
}

struct EndText {
    int32_t y;
    const char* text;
};
// The texts of the end of a match, in the order they are drawn.
std::array<EndText, 2> EndTexts() { return {{{400, "Please ESC to Return to the Menu"}, {10, end_text}}}; }

struct TextPlace {
    int32_t x, y;
};

// Where a centre line goes that the layout puts at `place`: there while it keeps clear of
// every box of `clear` (the scoreboard's texts and what else is on the display) and stays on
// the display; otherwise at the nearest place that does, trying each side of every box: above
// and below it at the centred x, and to its left and right at the layout's y or beside the
// boxes it would meet there. Where nothing fits, the layout's place.
TextPlace ClearOfTheBoard(Font* font, TextPlace place, const char* text, const std::vector<TextBox>& clear,
                          float displayWidth, float displayHeight) {
    constexpr float GAP = 4;
    if (!font || !text || !*text) return place;
    const float width = font->GetTextWidth(text), height = float(font->glyphHeight) * font->scale;
    auto fits = [&](const TextPlace& at) {
        const TextBox line{float(at.x), float(at.y), float(at.x) + width, float(at.y) + height};
        if (line.left < 0 || line.top < 0 || line.right > displayWidth || line.bottom > displayHeight) return false;
        for (const TextBox& other : clear)
            if (line.Overlaps(other)) return false;
        return true;
    };
    if (fits(place)) return place;
    std::vector<int32_t> xs{place.x}, ys{place.y};
    for (const TextBox& box : clear) {
        xs.push_back(int32_t(std::ceil(box.right + GAP)));
        xs.push_back(int32_t(std::floor(box.left - GAP - width)));
        ys.push_back(int32_t(std::ceil(box.bottom + GAP)));
        ys.push_back(int32_t(std::floor(box.top - GAP - height)));
    }
    bool found = false;
    TextPlace best = place;
    int32_t nearest = 0;
    for (int32_t x : xs)
        for (int32_t y : ys) {
            const TextPlace at{x, y};
            const int32_t distance = std::abs(x - place.x) + std::abs(y - place.y);
            if ((!found || distance < nearest) && fits(at)) {
                found = true;
                best = at;
                nearest = distance;
            }
        }
    return best;
}

void DrawPicture(RenderDevice* device, ScreenRect* rect) {
    if (device && rect) device->DrawRect(rect);
}

}  // namespace

const char* const* RuleLines(int32_t gameType) { return RULES[gameType >= 0 && gameType < 4 ? gameType : 3]; }

void ClockShown(const GameLocal* game, uint32_t now, int32_t& minutes, int32_t& seconds) {
    int32_t limit = game->timeLimitMinutes * 60 - 1;
    int32_t elapsed = int32_t((now - game->clockStart) / 1000);
    if (elapsed > limit) elapsed = limit;
    minutes = game->timeLimitMinutes - elapsed / 60 - 1;
    seconds = 59 - elapsed % 60;
    if (minutes < 0) minutes = 0;
    if (seconds < 0) seconds = 0;
}

void DefenceShown(const GameLocal* game, uint32_t now, int32_t& minutes, int32_t& seconds) {
    int32_t e = int32_t((now - game->defendStart) / 1000);
    if (e > 119) e = 119;
    minutes = 1 - e / 60;
    seconds = 59 - e % 60;
    if (minutes < 0) minutes = 0;
    if (seconds < 0) seconds = 0;
}

void LayoutCo2Meter(GameLocal* game, ScreenRect* meter, float level) {
    if (!meter) return;
    int32_t w = game->renderContext ? game->renderContext->width : 640;
    int32_t h = game->renderContext ? game->renderContext->height : 480;
    float x0 = float(w - AMMO_BOX_FROM_RIGHT + 11), y0 = float(h - AMMO_BOX_FROM_BOTTOM + 78);
    float x1 = float(w - AMMO_BOX_FROM_RIGHT + 22), y1 = float(h - AMMO_BOX_FROM_BOTTOM + 113);
    float v0 = 0;
    if (level != 1.0f) {
        float f = 1 - level;
        y0 += f * 35;
        v0 = f;
    }
    meter->SetCorners(x0, y0, x1, y1, 1.0f);
    meter->SetTexCoords(0, v0, 1, 1);
}

void DrawFirstPersonLayer(GameLocal* game) {
    RenderDevice* device = MatchDevice(game);
    if (!device) return;
    device->Frame(FRAME_FLUSH);
    device->Clear(CLEAR_KEEP_COLOUR);
    if (game->gameOver || !game->gun) return;
    FirstPersonGun* gun = game->gun;
    gun->RenderScene(game);
    device->Frame(FRAME_FLUSH);
    device->Clear(CLEAR_KEEP_COLOUR);
    device->SetState(STATE_DEPTH, 0);
    if (gun->sight) {
        device->SetMaterial(&gun->sight->material);
        int32_t w = game->renderContext->width, h = game->renderContext->height;
        gun->sight->Draw(device, {float(w / 2), float(h / 2 - AIM_MARK_RAISE), 1.0f}, AIM_MARK_SIZE);
    }
    device->SetState(STATE_DEPTH, 1);
}

void DrawAmmoBox(GameLocal* game) {
    RenderDevice* device = MatchDevice(game);
    FirstPersonGun* gun = game->gun;
    if (!gun) return;
    uint32_t now = PoolClock();
    if (game->ammoBlinkOn) {
        if (now - game->ammoBlinkStart >= 100) {
            game->ammoBlinkPhase = !game->ammoBlinkPhase;
            game->ammoBlinkStart = now;
        }
        if (game->ammoBlinkPhase) DrawPicture(device, gun->pictures[BOX_OUT_OF_AMMO]);
    }
    Player* local = game->players ? game->players[0] : nullptr;
    LayoutCo2Meter(game, gun->pictures[BOX_CO2_METER], local ? local->co2Level : 1.0f);
    if (game->redFlag && game->redFlag->held) DrawPicture(device, gun->pictures[BOX_RED_FLAG]);
    if (game->blueFlag && game->blueFlag->held) DrawPicture(device, gun->pictures[BOX_BLUE_FLAG]);
    if (!gun->isPump) {
        DrawPicture(device, gun->pictures[BOX_CO2_BACK]);
        DrawPicture(device, gun->pictures[BOX_CO2_METER]);
    }
    DrawPicture(device, gun->pictures[BOX_GUN]);
    DrawPicture(device, gun->pictures[BOX_CLOCK]);
    DrawPicture(device, gun->pictures[BOX_FRAME]);
    if (device) device->Frame(FRAME_FLUSH);
}

void DrawMatchStatus(GameLocal* game) {
    RenderDevice* device = MatchDevice(game);
    Font* normal1 = GetFont(FONT_NORMAL1);
    if (!game->gameOver) DrawTicker(device, normal1);
    DrawScoreboard(device, normal1);
    uint32_t now = PoolClock();
    int32_t w = game->renderContext ? game->renderContext->width : 640;
    int32_t h = game->renderContext ? game->renderContext->height : 480;
    Player* local = game->players ? game->players[0] : nullptr;
    char text[32];
    if (Font* ammo = GetFont(FONT_AMMO); ammo && local) {
        std::snprintf(text, sizeof text, "%d", local->clip);
        ammo->Printf(device, int32_t((w - AMMO_BOX_FROM_RIGHT) + (AMMO_BOX_WIDTH - ammo->GetTextWidth(text)) / 2),
                     (h - AMMO_BOX_FROM_BOTTOM) + 35, "%s", text);
    }
    int32_t minutes, seconds;
    ClockShown(game, now, minutes, seconds);
    if (Font* time = GetFont(FONT_TIME)) {
        std::snprintf(text, sizeof text, "%02d:%02d", minutes, seconds);
        time->Printf(device, int32_t((w - AMMO_BOX_FROM_RIGHT) + (AMMO_BOX_WIDTH - time->GetTextWidth("00:00")) / 2),
                     (h - AMMO_BOX_FROM_BOTTOM) + 12, "%s", text);
    }
    game->timeUp = int32_t((now - game->clockStart) / 1000) >= game->timeLimitMinutes * 60 - 1 ? 1 : 0;
    if (game->gameType == GAMETYPE_ATTACK_DEFEND) {
        game->defendOver = (now - game->defendStart) / 1000 >= 119 ? 1 : 0;
        if (!game->gameOver && normal1) {
            DefenceShown(game, now, minutes, seconds);
            float digits = normal1->GetTextWidth("0:00");
            const char* label = "Defend time remaining: ";
            normal1->Printf(device, int32_t(635 - digits - normal1->GetTextWidth(label)), 10, "%s", label);
            normal1->Printf(device, int32_t(635 - digits), 10, "%d:%02d", minutes, seconds);
        }
    }
}

void DrawCentreTexts(GameLocal* game) {
    RenderDevice* device = MatchDevice(game);
    uint32_t now = PoolClock();
    if (suicide_armed_at && now - suicide_armed_at >= SUICIDE_ARMED_MS) {
        suicide_armed_at = 0;
        suicide_armed = 0;
    }
    Font* normal1 = GetFont(FONT_NORMAL1);
    if (rules_shown_at) {
        if (device) device->Frame(FRAME_FLUSH);
        Centred(device, normal1, 200, "Rules of Play");
        const char* const* lines = RuleLines(game->gameType);
        for (int32_t i = 0; i < 4; ++i) Centred(device, normal1, 230 + 20 * i, lines[i]);
        if (now - rules_shown_at >= 5000) rules_shown_at = 0;
    }
    if (suicide_armed == 1) {
        Centred(device, normal1, 230, "SUICIDE KEY PRESSED");
        Centred(device, normal1, 250, "Press again to confirm");
    } else {
        // The two lines keep clear of the scoreboard (at the end of a match it is enlarged
        // over the middle of the display), of the ammunition box, of the end texts and of
        // each other.
        Font* big = GetFont(FONT_BIGFONT);
        if (!big || (!*hud_centre_text && !*hud_second_text)) return;
        int32_t w = game->renderContext ? game->renderContext->width : 640;
        int32_t h = game->renderContext ? game->renderContext->height : 480;
        std::vector<TextBox> clear = ScoreboardBoxes(normal1);
        clear.push_back({float(w - AMMO_BOX_FROM_RIGHT), float(h - AMMO_BOX_FROM_BOTTOM),
                         float(w - AMMO_BOX_FROM_RIGHT + AMMO_BOX_WIDTH),
                         float(h - AMMO_BOX_FROM_BOTTOM + AMMO_BOX_HEIGHT)});
        if (game->gameOver && normal1)
            for (const EndText& e : EndTexts())
                clear.push_back(TextBoxAt(normal1, float(CentredOn(normal1, 320, e.text)), float(e.y), e.text));
        for (const auto& [y, text] : {std::pair<int32_t, const char*>{190, hud_centre_text}, {290, hud_second_text}}) {
            const TextPlace at = ClearOfTheBoard(big, {CentredOn(big, 320, text), y}, text, clear, float(w), float(h));
            big->Printf(device, at.x, at.y, "%s", text);
            clear.push_back(TextBoxAt(big, float(at.x), float(at.y), text));
        }
    }
}

void DrawEndTexts(GameLocal* game) {
    RenderDevice* device = MatchDevice(game);
    Font* normal1 = GetFont(FONT_NORMAL1);
    for (const EndText& e : EndTexts()) Centred(device, normal1, e.y, e.text);
}
