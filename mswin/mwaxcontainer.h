// The ActiveX control container: one live control per ActiveX widget.
//
// The widget's window is of the class "KAVEXactivex" (the site window). The
// widget table's create handler (ax_widget_precreate) makes the AxControl
// before the window exists and hands it to the window as creation data; the
// set-up handler run right after creation (ax_widget_postcreate) creates the
// control object of the widget's class, loads its stored properties through
// a property bag, activates it in place inside the site window and, in user
// mode, subclasses the control's own windows so that keys, clicks and focus
// pass the screen manager first. The COM client reaches a hosted control by
// the widget's object id through ax_control_hook.
//
// The site objects a control talks to (client site, in-place site and frame,
// container, control site, ambient properties) are in mwaxsite.h.
#pragma once

#include <cstdint>

#include "com/olectl.h"
#include "integration/comclient.h"
#include "mswin/mwaxsite.h"
#include "winsys/win32.h"

struct ComEventConnection;
struct FieldDriverRecord;
struct FieldRecord;
struct WidgetCreateRequest;

// The hosted control of one ActiveX widget.
struct AxControl : AxSite {
    AxControl(FieldDriverRecord* owner, ElementRecord* element, bool edit_mode, bool hidden);
    // The event connection first, then the site.
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ~AxControl() override;

    HWND control_window = nullptr;
    CLSID clsid{};
    RECT position{};
    FieldRecord* field = nullptr;
    // The record by which the COM client's wrappers find their owner: kind 2
    // (widget) and this control as its object.
    ComRecord owner_header;
    IOleObject* ole_object = nullptr;
    IOleInPlaceObject* in_place_object = nullptr;
    IOleControl* control = nullptr;
    ComObject* wrapped = nullptr;  // the head of the chain of wrappers this control owns
    ComEventConnection* events = nullptr;
};

// The ActiveX widget's private record in the widget table.
struct MwAxExt {
    AxControl* control = nullptr;
};

// Registers "KAVEXactivex": 1 on success, 0 on failure.
int ax_register_window_class(HINSTANCE instance);
void ax_unregister_window_class(HINSTANCE instance);

// The widget table's handlers of kind 20.
int ax_widget_precreate(WidgetCreateRequest* request, void** create_param, DWORD* style, int16_t* size);
// 0; -2 when the control could not be created.
int ax_widget_postcreate(FieldDriverRecord* record, int created);
// Deletes the record's control; the record, or null when it had none.
FieldDriverRecord* ax_site_destroy(FieldDriverRecord* record);
// The clean-up handler: a site window destroyed with its form window takes
// its control with it.
void ax_widget_cleanup(FieldDriverRecord* record);

// The control of a widget record, null while none.
AxControl* ax_control_of_record(const FieldDriverRecord* record);
// Refreshes the ambient colours and tells the control of both.
void ax_colors_changed(FieldDriverRecord* record);
// Offers a message to the in-place active control of the window's site:
// its answer, or 1 (not handled) without one.
int ax_translate_accelerator(MSG* message);
// The ActiveX widget record of a window or of its nearest ancestor that has
// one; null when none.
FieldDriverRecord* ax_site_from_window(HWND window);
// Subclasses every descendant window of the record's site window.
void ax_enum_child_windows(FieldDriverRecord* record);

// The hook the COM client calls (com_container_hook_set): operation and a
// ComContainerRequest (integration/comclient.h); see the operations there.
int ax_control_hook(int operation, void* request);

extern "C" {
// QueryInterface of an object id: a widget's control through its IOleObject,
// any other object through the COM client.
HRESULT sm_ax_QueryInterface(int id, const IID* iid, void** out);
// A named picture (at width x height; its own size when either is 0) as an
// OLE picture object: its object id; -4 when the picture is not found, -2
// when the object cannot be made.
int sm_com_load_picture(const char* name, int width, int height);
}
