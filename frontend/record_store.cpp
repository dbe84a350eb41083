#include "frontend/record_store.h"

#include <algorithm>
#include <numeric>

// Stable and descending by key, like building the list level by level from the greatest
// key down, but it places every record whatever the stored counters, so no key can keep it
// walking for ever.
template <typename Record> template <typename KeyFn> void RecordStore<Record>::SortDescending(KeyFn key) {
    if (records.size() < 2) return;
    std::vector<float> keys(records.size());
    for (size_t i = 0; i < records.size(); ++i) keys[i] = key(records[i]);
    std::vector<size_t> order(records.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Counters are integers, so keys are never NaN; a NaN would still sort last.
    auto before = [&](size_t a, size_t b) {
        float ka = keys[a], kb = keys[b];
        if (kb != kb) return ka == ka;
        return ka > kb;
    };
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<Record> sorted;
    sorted.reserve(records.size());
    for (size_t i : order) sorted.push_back(records[i]);
    records.swap(sorted);
}

namespace {

// Single precision, term by term, as the rankings have always been computed.
float WeightedScore(int32_t scoredFor, int32_t scoredAgainst, int32_t games) {
    float score = 1.1f * float(scoredFor);
    score = score - 0.9f * float(scoredAgainst);
    return score + 0.1f * float(games);
}

}  // namespace

float PlayerStore::Score(const PlayerRecord& r) { return WeightedScore(r.scoredFor, r.scoredAgainst, r.games); }

void PlayerStore::SortByScore() { SortDescending(&PlayerStore::Score); }

float WeaponStore::Score(const WeaponRecord& r) { return WeightedScore(r.scoredFor, r.scoredAgainst, r.timesUsed); }

float WeaponStore::IdKey(const WeaponRecord& r) { return 15.0f - float(r.weaponId); }

void WeaponStore::Sort(int byId) {
    if (byId)
        SortDescending(&WeaponStore::IdKey);
    else
        SortDescending(&WeaponStore::Score);
}

float ArenaStore::Score(const ArenaRecord& r) { return WeightedScore(r.scoredFor, r.scoredAgainst, r.games); }

void ArenaStore::SortByScore() { SortDescending(&ArenaStore::Score); }
