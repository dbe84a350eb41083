#include "support/node_list.h"

bool NodeList::PushFront(ListNode* node) {
    // A lone node in a list has both links null too; it is linked when it is the head.
    if (!node || node->IsLinked() || head == node) return false;
    node->next = head;
    node->prev = nullptr;
    if (head)
        head->prev = node;
    else
        tail = node;
    head = node;
    ++count;
    return true;
}

void NodeList::Remove(ListNode* node) {
    if (!node) return;
    if (node->prev)
        node->prev->next = node->next;
    else if (head == node)
        head = node->next;
    else
        return;  // not in this list
    if (node->next)
        node->next->prev = node->prev;
    else
        tail = node->prev;
    node->next = node->prev = nullptr;
    --count;
}

void NodeList::DeleteAll() {
    while (head) {
        ListNode* node = head;
        Remove(node);
        delete node;
    }
}

void NodeList::UnlinkAll() {
    while (head) Remove(head);
}
