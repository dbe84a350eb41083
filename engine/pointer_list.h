// A doubly linked list of item pointers that owns only its links. Every add pushes at the
// front, so position 0 is the item added last.
#pragma once
#include <cstdint>

template <class T> class PointerList {
public:
    struct Link {
        Link* next;
        Link* prev;
        T* item;
    };

    PointerList() = default;
    ~PointerList() { Clear(); }
    PointerList(const PointerList&) = delete;
    PointerList& operator=(const PointerList&) = delete;

    void Add(T* item) {
        Link* link = new Link{head, nullptr, item};
        if (head)
            head->prev = link;
        else
            tail = link;
        head = link;
        ++count;
    }

    // Unlinks the first link that holds `item`; the item is untouched.
    bool Remove(T* item) {
        for (Link* link = head; link; link = link->next) {
            if (link->item != item) continue;
            (link->prev ? link->prev->next : head) = link->next;
            (link->next ? link->next->prev : tail) = link->prev;
            delete link;
            --count;
            return true;
        }
        return false;
    }

    // The item at a 0-based position (an index below 1 gives position 0); null past the end.
    T* Get(int32_t index) const {
        Link* link = head;
        for (int32_t i = 1; i <= index && link; ++i) link = link->next;
        return link ? link->item : nullptr;
    }

    // Frees every link; the items are untouched.
    void Clear() {
        while (head) {
            Link* next = head->next;
            delete head;
            head = next;
        }
        tail = nullptr;
        count = 0;
    }

    Link* head = nullptr;
    Link* tail = nullptr;
    int32_t count = 0;
};
