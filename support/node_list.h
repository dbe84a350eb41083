// Intrusive doubly linked lists for the library's registries.
#pragma once
#include <cstdint>

class ListNode {
public:
    virtual ~ListNode() = default;
    bool IsLinked() const { return next || prev; }

    ListNode* next = nullptr;
    ListNode* prev = nullptr;
};

struct NodeList {
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    int32_t count = 0;

    // Pushes at the front. A node already linked somewhere (either link set) is refused.
    bool PushFront(ListNode* node);
    // Unlinks a node of this list.
    void Remove(ListNode* node);
    // Unlinks every node and deletes it.
    void DeleteAll();
    // Unlinks every node, leaving it to its owner.
    void UnlinkAll();
};
