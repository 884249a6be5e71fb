// The small singly linked lists that a form keeps of its objects waiting for
// the driver.
#include <new>

#include "pi/piform.h"
#include "pi/pisync.h"

// Chains small nodes that the list owns around objects it does not own: pushing and popping work
// at the head, so the newest object comes out first.
int pi_list_push(PiListNode** list, void* data) {
    auto* node = new (std::nothrow) PiListNode{data, *list};
    if (node == nullptr) return -1;
    *list = node;
    return 0;
}

PiListNode* pi_list_find(PiListNode* list, const void* data) {
    for (PiListNode* node = list; node != nullptr; node = node->next)
        if (node->data == data) return node;
    return nullptr;
}

void* pi_list_pop(PiListNode** list) {
    PiListNode* node = *list;
    if (node == nullptr) return nullptr;
    void* data = node->data;
    *list = node->next;
    delete node;
    return data;
}

// Walks the links instead of the nodes, so the head needs no special case; the link stays put
// after a deletion, which also catches an adjacent duplicate.
void pi_list_remove(PiListNode** list, const void* data) {
    PiListNode** link = list;
    while (*link != nullptr) {
        PiListNode* node = *link;
        if (node->data == data) {
            *link = node->next;
            delete node;
        } else {
            link = &node->next;
        }
    }
}

void pi_list_clear(PiListNode** list) {
    while (*list != nullptr) pi_list_pop(list);
}

// An object already listed is not added twice, but the update request is made again.
int pi_form_queue_waiting(PiForm* form, PiListNode** list, void* object) {
    if (pi_list_find(*list, object) == nullptr && pi_list_push(list, object) != 0) return -1;
    return pi_update_request_add(form, PI_REQ_ATTRS);
}
