// A session's receive queue: what has arrived for this machine's players, in arrival order,
// each sender within its share, and taken a sender at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace platform::lan {

struct Message {
    uint32_t from = 0;
    uint32_t to = 0;
    std::vector<uint8_t> bytes;
    bool guaranteed = true;
    // Whose share of the queue the message takes: on a host the connection it came by, so
    // that a machine changing its player does not get a new share; else its sender.
    uint32_t share = 0;
};

// The player a system message names (word 2).
uint32_t NamedPlayer(const Message& m);

class ReceiveQueue {
public:
    using Iterator = std::deque<Message>::iterator;

    // Queues a message within its share of the queue. Past the share, the share's oldest
    // non-guaranteed message goes, or the new one when all of them are guaranteed; past the
    // whole queue's bound the new one goes. Notices (sender 0) are never dropped: what bounds
    // them is how often a machine may create and destroy its player.
    void Push(Message message);
    // A destroyed player's messages go (the notice of its destruction stays).
    void DropSender(uint32_t player);
    void Erase(Iterator it);
    // The message a fair receive takes: the oldest of the next sender after the last one
    // served. A sender's first message waits while a notice naming that sender is older, and
    // a notice waits while a message of the player it names is older; the oldest message of
    // all never waits, so one is always found (the end only in an empty queue).
    Iterator NextFair();
    // Marks the sender a fair receive took from.
    void Served(uint32_t sender) { lastServed = sender; }
    void Clear();

    Iterator begin() { return messages.begin(); }
    Iterator end() { return messages.end(); }
    bool empty() const { return messages.empty(); }
    size_t size() const { return messages.size(); }

private:
    std::deque<Message> messages;
    std::map<uint32_t, size_t> queuedBy;  // share -> its messages in the queue (notices aside)
    size_t counted = 0;                   // the messages of every share
    uint32_t lastServed = 0;              // the sender the last fair receive took from
};

}  // namespace platform::lan
