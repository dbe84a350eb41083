/*
 * Messages stay in arrival order, while a count per share and a total bound what players can
 * queue. Push, Erase and DropSender keep both counts in step with the messages; those from sender
 * 0 are left out of them. NextFair only picks: the caller removes the message with Erase and
 * records its sender with Served, which sets where the next pick starts.
 */
#include "platform/lan_queue.h"

#include <algorithm>
#include <iterator>

#include "platform/lan_session.h"
#include "platform/lan_wire.h"

namespace platform::lan {

// Zero means no player is named, as for a player's own message or a notice under 12 bytes.
uint32_t NamedPlayer(const Message& m) { return m.from == 0 && m.bytes.size() >= 12 ? Get32(m.bytes.data() + 8) : 0; }

void ReceiveQueue::Push(Message message) {
    if (message.from == 0) {
        messages.push_back(std::move(message));
        return;
    }
    size_t& count = queuedBy[message.share];
    if (count >= LAN_QUEUE_PER_SENDER) {
        auto old = std::find_if(messages.begin(), messages.end(), [&](const Message& m) {
            return m.from != 0 && m.share == message.share && !m.guaranteed;
        });
        if (old == messages.end()) return;
        messages.erase(old);
        --count;
        --counted;
    }
    if (counted >= LAN_QUEUE_LIMIT) {
        // The lookup above made an entry for a share with nothing queued: it goes again.
        if (count == 0) queuedBy.erase(message.share);
        return;
    }
    ++count;
    ++counted;
    messages.push_back(std::move(message));
}

void ReceiveQueue::Erase(Iterator it) {
    if (it->from != 0) {
        auto count = queuedBy.find(it->share);
        if (count != queuedBy.end() && --count->second == 0) queuedBy.erase(count);
        --counted;
    }
    messages.erase(it);
}

void ReceiveQueue::DropSender(uint32_t player) {
    // Notices were never counted, so taking them out here would make the total too low.
    if (player == 0) return;
    for (auto it = messages.begin(); it != messages.end();) {
        if (it->from != player) {
            ++it;
            continue;
        }
        auto count = queuedBy.find(it->share);
        if (count != queuedBy.end() && --count->second == 0) queuedBy.erase(count);
        --counted;
        it = messages.erase(it);
    }
}

ReceiveQueue::Iterator ReceiveQueue::NextFair() {
    // Past this the oldest message always qualifies: one is found.
    if (messages.empty()) return messages.end();
    uint32_t heads[LAN_MAX_PLAYERS_LIMIT + 2];
    Iterator at[LAN_MAX_PLAYERS_LIMIT + 2];
    size_t count = 0;
    uint32_t seen[LAN_MAX_PLAYERS_LIMIT * 2 + 2];
    size_t seenCount = 0;
    uint32_t named[LAN_MAX_PLAYERS_LIMIT * 2 + 2];
    size_t namedCount = 0;
    auto has = [](const uint32_t* list, size_t n, uint32_t v) { return std::find(list, list + n, v) != list + n; };
    for (auto it = messages.begin(); it != messages.end() && count < std::size(heads); ++it) {
        bool first = !has(seen, seenCount, it->from);
        if (first && seenCount < std::size(seen)) seen[seenCount++] = it->from;
        uint32_t names = NamedPlayer(*it);
        if (first) {
            // Only a sender's first message is weighed: when it waits, the sender sits out this
            // pick, as a later one would overtake it.
            bool waits = it->from != 0 ? has(named, namedCount, it->from) : names && has(seen, seenCount, names);
            if (!waits) {
                heads[count] = it->from;
                at[count++] = it;
            }
        }
        if (names && !has(named, namedCount, names) && namedCount < std::size(named)) named[namedCount++] = names;
    }
    // The lowest sender above lastServed wins, else the lowest of all: with heads 3, 7 and 9,
    // lastServed 5 picks 7, and 9 wraps round to 3.
    size_t pick = 0;
    for (size_t i = 0; i < count; ++i) {
        bool after = heads[i] > lastServed, pickAfter = heads[pick] > lastServed;
        if (after != pickAfter ? after : heads[i] < heads[pick]) pick = i;
    }
    return at[pick];
}

void ReceiveQueue::Clear() {
    messages.clear();
    queuedBy.clear();
    counted = 0;
    lastServed = 0;
}

}  // namespace platform::lan
