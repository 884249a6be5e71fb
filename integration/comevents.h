// COM events: the connection to an object's default source interface, the
// handler of each event, the sink that the object calls, and the arguments
// that a running handler receives and gives back.
//
// A connection belongs to one object (a ComInstance). When the object raises
// an event that has a handler, the handler runs as a control function or Zel
// procedure with the event's arguments in its call text; inside it
// sm_com_receive_args copies the arguments into fields or variables and
// sm_com_return_args gives values to the by-reference parameters, which are
// written back to the object when the handler returns. Handlers nest: each
// level sees its own event (the current-event stack).
#pragma once

#include <string>
#include <vector>

#include "com/oleauto.h"

struct ComRecord;
class ComEventSink;

// One declared parameter of an event method. type: the base VARIANT type,
// plus VT_BYREF when declared as a pointer, plus VT_ARRAY for a SAFEARRAY.
struct ComEventParam {
    std::string name;
    int type = 0;
    int flags = 0;  // PARAMFLAG_FIN, PARAMFLAG_FOUT
};

struct ComEventHandler {
    DISPID id = 0;
    std::string event;
    bool has_handler = false;
    std::string handler;
    bool has_params = false;
    std::vector<ComEventParam> params;
    int return_type = VT_VOID;
};

// The arguments of the event being handled, converted to their declared
// types: one VARIANT per parameter in declared order (never by reference).
struct ComEventArgs {
    std::vector<VARIANT> slots;
};

struct ComEventConnection {
    IUnknown* object = nullptr;        // not referenced by the connection
    IOleControl* ole_control = nullptr;  // referenced; may be null
    ComRecord* owner = nullptr;        // the instance's record; null once it is gone
    IID event_iid{};
    std::vector<ComEventHandler> handlers;  // sorted by dispatch id
    bool has_table = false;
    DWORD cookie = 0;
    ComEventSink* sink = nullptr;
    // The event being handled.
    DISPPARAMS* params = nullptr;
    const ComEventHandler* current = nullptr;
    VARIANT* result = nullptr;
    ComEventArgs* args = nullptr;
    int in_event = 0;
    bool delete_pending = false;
    bool holds_object = false;     // a reference taken when released during a handler
    std::vector<int> wrapped_ids;  // instances made of interfaces received
};

// A new connection for an object and its record; connected to the object's
// default source interface when it has one (a failure leaves it without
// events, unreported). Null only when memory runs out.
ComEventConnection* com_events_connect(IUnknown* object, IUnknown* ole_control, ComRecord* owner);
// Deletes the connection, or marks it for deletion when one of its handlers
// runs (it goes when that handler returns). The owner is forgotten at once.
void com_connection_release(ComEventConnection* connection);
// 0 and the sink (with a reference) when iid is the event interface's, else
// non-zero.
int com_connection_query(ComEventConnection* connection, REFIID iid, void** out);
// Operation 7: the handler of an event of the object with that id.
HRESULT com_event_handler_set(int id, const char* event, const char* handler);
// Operations 11 and 12: receiving arguments into targets, returning values.
int com_event_args(int operation, const char* text);

extern "C" {
int sm_com_set_handler(int id, const char* event, const char* handler);
int sm_ax_set_handler(int id, const char* event, const char* handler);
// 1 done, 0 outside an event or without COM, else a message number.
int sm_com_receive_args(const char* targets);
int sm_com_return_args(const char* values);
}
