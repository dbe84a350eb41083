// The session's receive queue on its own: the order a fair receive takes messages in and
// which messages go when a share or the whole queue is full.
#include "platform/lan_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/lan_session.h"

namespace {

using platform::lan::Message;
using platform::lan::ReceiveQueue;

Message Of(uint32_t from, uint32_t tag, bool guaranteed, uint32_t share = 0) {
    Message m;
    m.from = from;
    m.to = 1;
    m.bytes = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(tag >> 16), uint8_t(tag >> 24)};
    m.guaranteed = guaranteed;
    m.share = share ? share : from;
    return m;
}

// A created (3) or destroyed (5) player notice.
Message Notice(uint32_t type, uint32_t player) {
    Message m;
    m.bytes.assign(platform::SYSTEM_MESSAGE_SIZE, 0);
    m.bytes[0] = uint8_t(type);
    for (int b = 0; b < 4; ++b) m.bytes[8 + b] = uint8_t(player >> (8 * b));
    return m;
}

uint32_t Tag(const Message& m) {
    return m.bytes.size() == 4 ? uint32_t(m.bytes[0]) | uint32_t(m.bytes[1]) << 8 | uint32_t(m.bytes[2]) << 16 |
                                     uint32_t(m.bytes[3]) << 24
                               : 0;
}

// "from:tag" for a message, "N<type>:<player>" for a notice, in the order fair receives take them.
std::string TakeAll(ReceiveQueue& queue) {
    std::string order;
    while (!queue.empty()) {
        auto it = queue.NextFair();
        if (!order.empty()) order += ' ';
        if (it->from == 0)
            order += "N" + std::to_string(it->bytes[0]) + ":" + std::to_string(platform::lan::NamedPlayer(*it));
        else
            order += std::to_string(it->from) + ":" + std::to_string(Tag(*it));
        queue.Served(it->from);
        queue.Erase(it);
    }
    return order;
}

TEST(LanQueue, SendersTakeTurnsInIdOrderAndEachKeepsItsOwnOrder) {
    ReceiveQueue queue;
    for (uint32_t tag = 1; tag <= 3; ++tag) queue.Push(Of(4, tag, true));
    queue.Push(Of(9, 1, true));
    queue.Push(Of(2, 1, false));
    queue.Push(Of(9, 2, false));
    EXPECT_EQ(TakeAll(queue), "2:1 4:1 9:1 4:2 9:2 4:3");
}

TEST(LanQueue, NoticesKeepTheirPlaceAgainstThePlayersTheyName) {
    struct Case {
        const char* what;
        std::vector<Message> pushed;
        const char* order;
    };
    const Case cases[] = {
        // A player's first message waits for the notice of its creation: after sender 5 the
        // turn would be 7's.
        {"created, then its messages",
         {Of(5, 1, true), Notice(3, 7), Of(7, 1, true), Of(7, 2, true)},
         "5:1 N3:7 7:1 7:2"},
        // A notice of destruction waits for the messages the player sent before it.
        {"its messages, then destroyed",
         {Of(7, 1, true), Of(7, 2, false), Notice(5, 7), Of(3, 1, true)},
         "3:1 7:1 7:2 N5:7"},
        {"notices of others do not wait", {Of(7, 1, true), Notice(3, 8), Of(8, 1, true)}, "7:1 N3:8 8:1"},
    };
    for (const Case& c : cases) {
        ReceiveQueue queue;
        for (const Message& m : c.pushed) queue.Push(m);
        EXPECT_EQ(TakeAll(queue), c.order) << c.what;
    }
}

TEST(LanQueue, AFullShareDropsItsOldestUnguaranteedMessageOrTheNewGuaranteedOne) {
    const size_t full = platform::LAN_QUEUE_PER_SENDER;
    struct Case {
        const char* what;
        bool guaranteed;     // the share's messages
        int unguaranteedAt;  // one of them not guaranteed (-1: none)
        bool newGuaranteed;  // the message pushed past the share
        uint32_t firstLeft;  // the share's oldest message left
        bool newQueued;
    };
    const Case cases[] = {
        {"unguaranteed: the oldest goes", false, -1, false, 1, true},
        {"unguaranteed: the oldest goes for a guaranteed one too", false, -1, true, 1, true},
        {"guaranteed: the new unguaranteed one goes", true, -1, false, 0, false},
        {"guaranteed: the new guaranteed one goes", true, -1, true, 0, false},
        {"the one unguaranteed among guaranteed goes", true, 0, true, 1, true},
    };
    for (const Case& c : cases) {
        ReceiveQueue queue;
        for (size_t i = 0; i < full; ++i) queue.Push(Of(6, uint32_t(i), c.guaranteed && int(i) != c.unguaranteedAt));
        queue.Push(Of(6, 9999, c.newGuaranteed));
        EXPECT_EQ(queue.size(), full) << c.what;
        EXPECT_EQ(Tag(*queue.begin()), c.firstLeft) << c.what;
        EXPECT_EQ(Tag(*std::prev(queue.end())) == 9999, c.newQueued) << c.what;
    }
}

TEST(LanQueue, NoticesAreNeverDropped) {
    ReceiveQueue queue;
    const size_t many = platform::LAN_QUEUE_LIMIT + 2 * platform::LAN_QUEUE_PER_SENDER;
    for (uint32_t sender = 1; queue.size() < platform::LAN_QUEUE_LIMIT; ++sender)
        for (size_t i = 0; i < platform::LAN_QUEUE_PER_SENDER; ++i) queue.Push(Of(sender, uint32_t(i), true));
    for (size_t i = 0; i < many; ++i) queue.Push(Notice(i % 2 ? 5 : 3, uint32_t(1000 + i / 2)));
    EXPECT_EQ(queue.size(), platform::LAN_QUEUE_LIMIT + many);
    size_t notices = 0;
    for (const Message& m : queue) notices += m.from == 0;
    EXPECT_EQ(notices, many);
}

TEST(LanQueue, OneShareHoldsEveryPlayerItMadeAndTheWholeQueueIsBounded) {
    ReceiveQueue queue;
    // One connection (share 77) creating player after player: its players share one share.
    for (uint32_t player = 1; player <= 10; ++player)
        for (size_t i = 0; i < platform::LAN_QUEUE_PER_SENDER; ++i) queue.Push(Of(player, uint32_t(i), true, 77));
    EXPECT_EQ(queue.size(), platform::LAN_QUEUE_PER_SENDER);
    // Shares without end: never more than the whole queue's bound.
    for (uint32_t share = 100; share < 200; ++share)
        for (size_t i = 0; i < platform::LAN_QUEUE_PER_SENDER; ++i) queue.Push(Of(share, uint32_t(i), false));
    EXPECT_EQ(queue.size(), platform::LAN_QUEUE_LIMIT);
    // What leaves makes room again.
    queue.Erase(queue.begin());
    queue.Push(Of(500, 1, true));
    EXPECT_EQ(queue.size(), platform::LAN_QUEUE_LIMIT);
    EXPECT_EQ(std::prev(queue.end())->from, 500u);
}

TEST(LanQueue, ADestroyedPlayersMessagesGoAndItsNoticeStays) {
    ReceiveQueue queue;
    queue.Push(Of(7, 1, true));
    queue.Push(Of(3, 1, true));
    queue.Push(Of(7, 2, false));
    queue.Push(Notice(5, 7));
    queue.DropSender(7);
    EXPECT_EQ(TakeAll(queue), "3:1 N5:7");
    // Its share is free again.
    for (size_t i = 0; i < platform::LAN_QUEUE_PER_SENDER; ++i) queue.Push(Of(7, uint32_t(i), true));
    EXPECT_EQ(queue.size(), platform::LAN_QUEUE_PER_SENDER);
}

}  // namespace
