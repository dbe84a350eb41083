// What the browser tests read off a visit: the text of the page taken from the shared pool,
// which pool effects are still taken, and record files written with the stores' own writer.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fake_clock.h"
#include "common/temp_dir.h"
#include "frontend/record_store.h"
#include "menulib/text_effect.h"

// The letters of the one taken pool effect that are not idle, in the order they were laid
// out (the ring from its cursor on); "" when none or more than one is taken.
inline std::string PageText() {
    int taken = -1;
    for (int slot = 0; slot < TEXT_EFFECT_POOL_SIZE; ++slot)
        if (TextEffectTaken(slot)) {
            if (taken >= 0) return "";
            taken = slot;
        }
    if (taken < 0) return "";
    const TextEffect* page = PoolTextEffect(taken);
    std::string text;
    for (int k = 0; k < page->capacity; ++k) {
        const EffectLetter& letter = page->letters[(page->cursor + k) % page->capacity];
        if (letter.progress >= 0) text += char(letter.character);
    }
    return text;
}

// Every pool effect given back and its letters cleared, as after a screen that drew them
// long enough, so that a test starts with an idle pool.
inline void DrainTextEffectPool(FakeClock& clock) {
    ReleaseAllTextEffects();
    clock.AdvanceMs(1000);
    RenderTextEffects(nullptr, nullptr, 0);
}

inline int TakenPoolEffects() {
    int n = 0;
    for (int slot = 0; slot < TEXT_EFFECT_POOL_SIZE; ++slot) n += TextEffectTaken(slot) ? 1 : 0;
    return n;
}

// Writes the records as the store writes its file, then reads that file into the global
// store, as a start-up would.
template <typename Store, typename Record>
void LoadRecords(Store& global, const TempDir& dir, const char* name, const std::vector<Record>& records) {
    const std::string path = dir.File(name);
    {
        Store writer(path.c_str());
        for (const Record& r : records) writer.Set(writer.Count(), r);
    }
    global.Load(path.c_str());
    ASSERT_EQ(global.Count(), int32_t(records.size()));
}

inline PlayerRecord Player(const char* nickname, bool human, int32_t scoredFor, uint8_t model = 0) {
    PlayerRecord r{};
    SetRecordText(r.nickname, nickname);
    SetRecordText(r.fullName, (std::string(nickname) + " Fullname").c_str());
    SetRecordText(r.motto, "Paint first");
    SetRecordText(r.description, (std::string("About ") + nickname).c_str());
    r.human = human ? 1 : 0;
    r.model = model;
    r.scoredFor = scoredFor;
    r.games = 3;
    r.scoredAgainst = 1;
    return r;
}
