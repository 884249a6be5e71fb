// The request registry of the sync pass.
//
// Form-level work waits here as PiUpdateRequest records, one list per kind,
// at most one request per object and kind. A list is doubly linked with a
// head and a tail in the registry; the pass takes requests from the head and
// new ones go to the tail. Requests of kind 1 that meet their form in the
// middle of an attribute pass are put on the deferred list of their kind and
// put back in front of their list when the pass ends, so they are neither
// lost nor overtaken by requests queued meanwhile.
//
// A request may own a record: kind 6 its PiGeometryRequest, kind 7 its
// PiSyncCallbackRecord. Both are made with new and freed with the request.

#include <new>

#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pisync.h"
#include "pi/xiscreen.h"

namespace {

bool kind_valid(int kind) { return kind >= 0 && kind < PI_UPDATE_KINDS; }

// The head and tail of one list (normal or deferred) of a kind.
struct ListEnds {
    PiUpdateRequest*& head;
    PiUpdateRequest*& tail;
};

ListEnds normal_list(int kind) { return {pi_update_registry().heads[kind], pi_update_registry().tails[kind]}; }
ListEnds deferred_list(int kind) {
    return {pi_update_registry().deferred_heads[kind], pi_update_registry().deferred_tails[kind]};
}

void registry_list_append(ListEnds list, PiUpdateRequest* request) {
    request->next = nullptr;
    request->previous = list.tail;
    if (list.tail != nullptr) list.tail->next = request;
    else list.head = request;
    list.tail = request;
}

void list_remove(ListEnds list, PiUpdateRequest* request) {
    if (request->previous != nullptr) request->previous->next = request->next;
    else list.head = request->next;
    if (request->next != nullptr) request->next->previous = request->previous;
    else list.tail = request->previous;
    request->previous = nullptr;
    request->next = nullptr;
}

bool list_holds(const PiUpdateRequest* head, const PiUpdateRequest* request) {
    for (const PiUpdateRequest* r = head; r != nullptr; r = r->next)
        if (r == request) return true;
    return false;
}

PiUpdateRequest* registry_list_find(PiUpdateRequest* head, const void* object) {
    for (PiUpdateRequest* r = head; r != nullptr; r = r->next)
        if (r->object == object) return r;
    return nullptr;
}

void record_free(int kind, void* data) {
    if (data == nullptr) return;
    if (kind == PI_REQ_GEOMETRY) delete static_cast<PiGeometryRequest*>(data);
    else if (kind == PI_REQ_CALLBACK) delete static_cast<PiSyncCallbackRecord*>(data);
}

// The window id of the object's screen; the object is a PiForm (or null for
// the application's menus).
int registry_window_id(void* object) {
    auto* form = static_cast<PiForm*>(object);
    return form != nullptr ? xi_screen_window_id(form->screen) : 0;
}

}  // namespace

int pi_update_request_add_data(void* object, int kind, void* data) {
    if (!kind_valid(kind)) {
        record_free(kind, data);
        return -1;
    }
    if (pi_update_request_find(object, kind) != nullptr) {
        record_free(kind, data);
        return 0;
    }
    auto* request = new (std::nothrow) PiUpdateRequest{object, registry_window_id(object), data, nullptr, nullptr};
    if (request == nullptr) {
        record_free(kind, data);
        return -1;
    }
    registry_list_append(normal_list(kind), request);
    return 0;
}

int pi_update_request_add(void* object, int kind) { return pi_update_request_add_data(object, kind, nullptr); }

// A request put aside during the pass still counts: the object has one of
// that kind.
PiUpdateRequest* pi_update_request_find(void* object, int kind) {
    if (!kind_valid(kind)) return nullptr;
    if (PiUpdateRequest* r = registry_list_find(pi_update_registry().heads[kind], object)) return r;
    return registry_list_find(pi_update_registry().deferred_heads[kind], object);
}

void pi_update_request_unlink(PiUpdateRequest* request, int kind) {
    if (request == nullptr || !kind_valid(kind)) return;
    if (list_holds(pi_update_registry().deferred_heads[kind], request)) list_remove(deferred_list(kind), request);
    else if (list_holds(pi_update_registry().heads[kind], request)) list_remove(normal_list(kind), request);
}

void pi_update_request_free(PiUpdateRequest* request, int kind) {
    if (request == nullptr) return;
    record_free(kind, request->data);
    delete request;
}

void pi_update_requests_drop(void* object) {
    for (int kind = 0; kind < PI_UPDATE_KINDS; ++kind) {
        while (PiUpdateRequest* r = pi_update_request_find(object, kind)) {
            pi_update_request_unlink(r, kind);
            pi_update_request_free(r, kind);
        }
    }
}

void pi_update_request_defer(PiUpdateRequest* request, int kind) {
    if (request == nullptr || !kind_valid(kind)) return;
    registry_list_append(deferred_list(kind), request);
}

void pi_update_requests_merge_deferred() {
    PiUpdateRegistry& reg = pi_update_registry();
    for (int kind = 0; kind < PI_UPDATE_KINDS; ++kind) {
        PiUpdateRequest* head = reg.deferred_heads[kind];
        if (head == nullptr) continue;
        PiUpdateRequest* tail = reg.deferred_tails[kind];
        tail->next = reg.heads[kind];
        if (reg.heads[kind] != nullptr) reg.heads[kind]->previous = tail;
        else reg.tails[kind] = tail;
        reg.heads[kind] = head;
        reg.deferred_heads[kind] = nullptr;
        reg.deferred_tails[kind] = nullptr;
    }
}
