// The container side of one hosted ActiveX control: AxSite, which the
// container's AxControl derives from. The site answers a control's
// QueryInterface with one small tear-off object per interface (client site,
// in-place site, in-place frame, container, control site, ambient-property
// dispatch, simple frame site), made on first demand and kept until the site
// goes; each tear-off forwards what it cannot answer back to the site.
#pragma once

#include <cstdint>

#include "com/olectl.h"
#include "winsys/win32.h"

struct ElementRecord;
struct FieldDriverRecord;

class AxClientSite;
class AxInPlaceSite;
class AxInPlaceFrame;
class AxContainer;
class AxControlSite;
class AxAmbientDispatch;
class AxSimpleFrameSite;

struct AxSite {
    // Takes the widget record, its element and whether its screen is open
    // for editing; the window comes with WM_CREATE.
    AxSite(FieldDriverRecord* owner, ElementRecord* element, bool edit_mode, bool hidden);
    virtual HRESULT QueryInterface(REFIID iid, void** out);
    virtual ~AxSite();
    AxSite(const AxSite&) = delete;
    AxSite& operator=(const AxSite&) = delete;

    FieldDriverRecord* owner;
    ElementRecord* element;
    HWND window = nullptr;
    int user_mode;
    int visible;
    int modeless = 1;
    COLORREF back_colour = RGB(192, 192, 192);
    COLORREF fore_colour = 0;
    IDispatch* font = nullptr;  // the ambient IFontDisp
    AxClientSite* client_site = nullptr;
    AxInPlaceSite* in_place_site = nullptr;
    AxInPlaceFrame* in_place_frame = nullptr;
    AxContainer* container = nullptr;
    AxControlSite* control_site = nullptr;
    AxAmbientDispatch* ambient = nullptr;
    AxSimpleFrameSite* simple_frame = nullptr;
    IOleInPlaceActiveObject* active_object = nullptr;
};

// Reads the parent's colours for the site window (WM_CTLCOLORMSGBOX) into the
// ambient colours.
void update_ambient_colors(AxSite* site);
// Makes the ambient font object from the widget's font.
void update_ambient_font(AxSite* site);
// The control's status text for the widget: S_OK, or OLE_S_TRUNCATED when
// cut to 253 characters.
HRESULT set_status_text(AxSite* site, const OLECHAR* text);
// The conversion between HIMETRIC and container units of the control site.
HRESULT ax_transform_coords(AxSite* site, POINTL* himetric, POINTF* container, DWORD flags);
// The site's ambient properties (the ambient dispatch's Invoke).
HRESULT ax_ambient_invoke(AxSite* site, DISPID id, WORD flags, VARIANT* result);
