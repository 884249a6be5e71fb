// OLE controls and their containers over the in-process COM: the interfaces
// a control and its container exchange (object, in-place object and active
// object; client site, in-place site and frame, container, control site,
// simple frame site), persistence through property bags, stream
// initialisation and storages, and the standard font and picture objects.
//
// Interfaces are abstract classes in Win32's method order. The storage is a
// minimal in-memory one: enough for a control's InitNew, nothing is written.
#pragma once

#include "com/oleauto.h"
#include "winsys/ole.h"

// ---- Interface identifiers -------------------------------------------------------------

inline constexpr IID IID_IPersistStorage{0x0000010A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// The identifiers of this family share everything but the first field, so a QueryInterface must
// compare that field too; matching the common tail alone would confuse IPersist with IOleObject.
inline constexpr IID IID_IPersist{0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleObject{0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceObject{0x00000113, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleWindow{0x00000114, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceUIWindow{0x00000115, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceFrame{0x00000116, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceActiveObject{0x00000117, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleClientSite{0x00000118, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceSite{0x00000119, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleContainer{0x0000011B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceSiteEx{0x9C2CAD80, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
inline constexpr IID IID_IOleInPlaceSiteWindowless{
    0x922EADA0, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
inline constexpr IID IID_IOleControlSite{0xB196B289, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_ISimpleFrameSite{0x742B0E01, 0x14E6, 0x101B, {0x91, 0x4E, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
inline constexpr IID IID_IPropertyBag{0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr IID IID_IErrorLog{0x3127CA40, 0x446E, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr IID IID_IPersistPropertyBag{0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr IID IID_IPersistStreamInit{0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
inline constexpr IID IID_IFont{0xBEF6E002, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
inline constexpr IID IID_IFontDisp{0xBEF6E003, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
inline constexpr IID IID_IPicture{0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
inline constexpr IID IID_IPictureDisp{0x7BF80981, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

// ---- Result codes and constants ------------------------------------------------------------

inline constexpr HRESULT OLE_S_TRUNCATED = static_cast<HRESULT>(0x000401A0);
// The low word 0x017C is 380, the number under which Visual Basic reports an invalid property
// value.
inline constexpr HRESULT CTL_E_INVALIDPROPERTYVALUE = static_cast<HRESULT>(0x800A017C);

// Goes to IOleObject::DoVerb. OLE's own verbs are zero or negative and an object's own are
// positive, hence the signed type; this one activates the object in place without its menus and
// tools.
inline constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;
// A bit of the status from IOleObject::GetMiscStatus: the container must then call SetClientSite
// before it loads or initialises the control, because the control reads ambient properties while
// doing so.
inline constexpr DWORD OLEMISC_SETCLIENTSITEFIRST = 0x20000;
inline constexpr DWORD OLEMISC_INVISIBLEATRUNTIME = 0x400;
// A TransformCoords call combines one of POSITION or SIZE with one of the two directions: 1 | 4 =
// 5 turns a HIMETRIC position into container units. Sizes are kept apart because a position also
// depends on the container's origin.
inline constexpr DWORD XFORMCOORDS_POSITION = 1;
inline constexpr DWORD XFORMCOORDS_SIZE = 2;
inline constexpr DWORD XFORMCOORDS_HIMETRICTOCONTAINER = 4;
inline constexpr DWORD XFORMCOORDS_CONTAINERTOHIMETRIC = 8;

// Ambient properties are read from the container: the control asks its client site for IDispatch
// and invokes these ids as property gets. When one changes, the container passes its id to
// IOleControl::OnAmbientPropertyChange, or DISPID_UNKNOWN when several did.
inline constexpr DISPID DISPID_AMBIENT_BACKCOLOR = -701;
inline constexpr DISPID DISPID_AMBIENT_DISPLAYNAME = -702;
inline constexpr DISPID DISPID_AMBIENT_FONT = -703;
inline constexpr DISPID DISPID_AMBIENT_FORECOLOR = -704;
inline constexpr DISPID DISPID_AMBIENT_LOCALEID = -705;
inline constexpr DISPID DISPID_AMBIENT_MESSAGEREFLECT = -706;
inline constexpr DISPID DISPID_AMBIENT_SCALEUNITS = -707;
inline constexpr DISPID DISPID_AMBIENT_TEXTALIGN = -708;
inline constexpr DISPID DISPID_AMBIENT_USERMODE = -709;
inline constexpr DISPID DISPID_AMBIENT_UIDEAD = -710;
inline constexpr DISPID DISPID_AMBIENT_SHOWGRABHANDLES = -711;
inline constexpr DISPID DISPID_AMBIENT_SHOWHATCHING = -712;
inline constexpr DISPID DISPID_AMBIENT_DISPLAYASDEFAULT = -713;
inline constexpr DISPID DISPID_AMBIENT_SUPPORTSMNEMONICS = -714;
inline constexpr DISPID DISPID_AMBIENT_AUTOCLIP = -715;
// The ids are not contiguous here: they jump from -715 to -726 and then to -732, so a range test
// over them would accept numbers that have no constant.
inline constexpr DISPID DISPID_AMBIENT_PALETTE = -726;
inline constexpr DISPID DISPID_AMBIENT_RIGHTTOLEFT = -732;
inline constexpr DISPID DISPID_AMBIENT_TOPTOBOTTOM = -733;

// These are bits to be combined: a new storage opened for reading and writing by one user is
// 0x1000 | 0x10 | 0x2 = 0x1012.
inline constexpr DWORD STGM_READWRITE = 0x2;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x10;
inline constexpr DWORD STGM_CREATE = 0x1000;

// ---- Records -----------------------------------------------------------------------------

using OLE_COLOR = DWORD;
using HOLEMENU = HGLOBAL;
using BORDERWIDTHS = RECT;

// A point in the container's own units, which may be fractional; TransformCoords pairs it with a
// whole-number HIMETRIC POINTL.
struct POINTF {
    float x;
    float y;
};

struct OLEINPLACEFRAMEINFO {
    // By the OLE convention the caller of GetWindowContext sets this to the structure's size
    // before the call, and the site fills in the rest.
    UINT cb;
    BOOL fMDIApp;
    HWND hwndFrame;
    HACCEL haccel;
    UINT cAccelEntries;
};

struct OLEMENUGROUPWIDTHS {
    // These are counts of menus in a shared menu bar, not pixel widths. The container fills
    // entries 0, 2 and 4 in InsertMenus and the object fills 1, 3 and 5, so the two sets
    // interleave.
    LONG width[6];
};

struct ULARGE_INTEGER {
    // Win32's type is a union that also offers the two 32-bit halves; here there is just the whole
    // value, so code needing a half must shift or mask it.
    ULONGLONG QuadPart;
};

struct FONTDESC {
    UINT cbSizeofstruct;
    LPOLESTR lpstrName;
    // In points as a CY, which is an integer scaled by 10,000: 8.25 points is stored as 82500.
    CY cySize;
    // On the Win32 scale, where 400 is normal and 700 is bold.
    SHORT sWeight;
    SHORT sCharset;
    BOOL fItalic;
    BOOL fUnderline;
    BOOL fStrikethrough;
};

// The cast makes this 0xFFFFFFFF, the largest UINT, so a test such as picType > PICTYPE_NONE
// accepts an uninitialised picture as well.
inline constexpr UINT PICTYPE_UNINITIALIZED = static_cast<UINT>(-1);
inline constexpr UINT PICTYPE_NONE = 0;
inline constexpr UINT PICTYPE_BITMAP = 1;

// Win32 keeps a union here for several picture kinds; this form has members for a bitmap and its
// palette alone, so picType and hbitmap must agree.
struct PICTDESC {
    UINT cbSizeofstruct;
    UINT picType;
    HBITMAP hbitmap;
    HPALETTE hpal;
};

// The font object's properties (dispatch ids of IFontDisp).
inline constexpr DISPID DISPID_FONT_NAME = 0;
// The name has id 0, which is DISPID_VALUE, so converting a font object to text through its value
// property asks for its name. No id 1 is defined here.
inline constexpr DISPID DISPID_FONT_SIZE = 2;
inline constexpr DISPID DISPID_FONT_BOLD = 3;
inline constexpr DISPID DISPID_FONT_ITALIC = 4;
inline constexpr DISPID DISPID_FONT_UNDER = 5;
inline constexpr DISPID DISPID_FONT_STRIKE = 6;
inline constexpr DISPID DISPID_FONT_WEIGHT = 7;
inline constexpr DISPID DISPID_FONT_CHARSET = 8;

// The picture object's properties (dispatch ids of IPictureDisp).
inline constexpr DISPID DISPID_PICT_HANDLE = 0;
// As with fonts, id 0 is the value property, here the handle, and the numbering goes on from 2.
inline constexpr DISPID DISPID_PICT_HPAL = 2;
inline constexpr DISPID DISPID_PICT_TYPE = 3;
inline constexpr DISPID DISPID_PICT_WIDTH = 4;
inline constexpr DISPID DISPID_PICT_HEIGHT = 5;

// ---- Interfaces ------------------------------------------------------------------------------

struct IMoniker;
// These names are declared so that pointers to them can appear in signatures. This header does not
// define them, so code that includes nothing else can pass such pointers on but not call through
// them.
struct IEnumOLEVERB;
struct IEnumUnknown;
struct IDataObject;
struct IAdviseSink;
struct IEnumSTATDATA;
struct LOGPALETTE;
// Defined further down. The early declarations are needed because the interfaces refer to one
// another: the active object's ResizeBorder takes a UI window, whose SetActiveObject takes an
// active object.
struct IOleContainer;
struct IOleInPlaceFrame;
struct IOleInPlaceUIWindow;
struct IOleInPlaceActiveObject;

struct IOleClientSite : public IUnknown {
    virtual HRESULT SaveObject() = 0;
    virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** out) = 0;
    // As with other COM out parameters, a returned interface carries a reference that the caller
    // must release.
    virtual HRESULT GetContainer(IOleContainer** out) = 0;
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(BOOL show) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;

protected:
    // Protected, so deleting through an interface pointer does not compile and lifetime stays with
    // Release. It is also not virtual: a virtual destructor would add vtable entries and shift the
    // methods of derived interfaces out of Win32's order. The other interfaces below follow the
    // same pattern.
    ~IOleClientSite() = default;
};

struct IOleObject : public IUnknown {
    // The object keeps a reference to the site and drops the one it held before; null detaches it.
    // A container passes null when it lets the object go, or the references between the two would
    // keep both alive.
    virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
    virtual HRESULT GetClientSite(IOleClientSite** out) = 0;
    virtual HRESULT SetHostNames(LPCOLESTR application, LPCOLESTR object) = 0;
    virtual HRESULT Close(DWORD save_option) = 0;
    virtual HRESULT SetMoniker(DWORD which, IMoniker* moniker) = 0;
    virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** out) = 0;
    virtual HRESULT InitFromData(IDataObject* data, BOOL creation, DWORD reserved) = 0;
    virtual HRESULT GetClipboardData(DWORD reserved, IDataObject** out) = 0;
    // The position is in client coordinates of the parent window. The site passed here is the one
    // the object is to be activated in.
    virtual HRESULT DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent,
                           LPCRECT position) = 0;
    virtual HRESULT EnumVerbs(IEnumOLEVERB** out) = 0;
    virtual HRESULT Update() = 0;
    virtual HRESULT IsUpToDate() = 0;
    virtual HRESULT GetUserClassID(CLSID* out) = 0;
    // The text comes from the task allocator and the caller frees it.
    virtual HRESULT GetUserType(DWORD form, LPOLESTR* out) = 0;
    // Extents are in HIMETRIC units, 0.01 mm each, not pixels: 2540 units make one inch, which is
    // 96 pixels at 96 dpi.
    virtual HRESULT SetExtent(DWORD aspect, SIZE* size) = 0;
    virtual HRESULT GetExtent(DWORD aspect, SIZE* size) = 0;
    // The connection number written here is what Unadvise needs later to end the notifications.
    virtual HRESULT Advise(IAdviseSink* sink, DWORD* connection) = 0;
    virtual HRESULT Unadvise(DWORD connection) = 0;
    virtual HRESULT EnumAdvise(IEnumSTATDATA** out) = 0;
    virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
    virtual HRESULT SetColorScheme(LOGPALETTE* palette) = 0;

protected:
    ~IOleObject() = default;
};

// The common base of the in-place interfaces: its two methods come straight after IUnknown's three
// in the vtable of the in-place object, active object, UI window and site.
struct IOleWindow : public IUnknown {
    virtual HRESULT GetWindow(HWND* out) = 0;
    virtual HRESULT ContextSensitiveHelp(BOOL enter) = 0;

protected:
    ~IOleWindow() = default;
};

struct IOleInPlaceObject : public IOleWindow {
    virtual HRESULT InPlaceDeactivate() = 0;
    virtual HRESULT UIDeactivate() = 0;
    // The position is the object's full rectangle and the clip the part that may show; the object
    // displays their intersection. With a position of 0 to 200 across and a clip of 0 to 150, 150
    // units remain visible, and the object must not rescale itself to fit.
    virtual HRESULT SetObjectRects(LPCRECT position, LPCRECT clip) = 0;
    virtual HRESULT ReactivateAndUndo() = 0;

protected:
    ~IOleInPlaceObject() = default;
};

struct IOleInPlaceActiveObject : public IOleWindow {
    // S_OK means the object used the key; S_FALSE means it did not, and the message loop goes on
    // to dispatch it. Both are success codes, so a SUCCEEDED test cannot tell them apart.
    virtual HRESULT TranslateAccelerator(MSG* message) = 0;
    virtual HRESULT OnFrameWindowActivate(BOOL activate) = 0;
    virtual HRESULT OnDocWindowActivate(BOOL activate) = 0;
    virtual HRESULT ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frame) = 0;
    virtual HRESULT EnableModeless(BOOL enable) = 0;

protected:
    ~IOleInPlaceActiveObject() = default;
};

struct IOleInPlaceUIWindow : public IOleWindow {
    virtual HRESULT GetBorder(LPRECT border) = 0;
    virtual HRESULT RequestBorderSpace(const BORDERWIDTHS* widths) = 0;
    // BORDERWIDTHS is an alias of RECT, but its fields are the thickness wanted on each side, not
    // coordinates: a top of 28 with the others 0 reserves a strip 28 pixels high.
    // RequestBorderSpace asks first, and this call then takes the space.
    virtual HRESULT SetBorderSpace(const BORDERWIDTHS* widths) = 0;
    // Null withdraws the active object; it has to do so when its user interface is deactivated, or
    // the window would keep sending keys to it.
    virtual HRESULT SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) = 0;

protected:
    ~IOleInPlaceUIWindow() = default;
};

struct IOleInPlaceFrame : public IOleInPlaceUIWindow {
    // The menu calls come in order: the object makes an empty menu, the container adds its menus
    // here, the object adds its own, and SetMenu shows the result. On deactivation RemoveMenus
    // takes the container's menus out again before the shared menu is destroyed.
    virtual HRESULT InsertMenus(HMENU shared, OLEMENUGROUPWIDTHS* widths) = 0;
    virtual HRESULT SetMenu(HMENU shared, HOLEMENU descriptor, HWND active_object) = 0;
    virtual HRESULT RemoveMenus(HMENU shared) = 0;
    virtual HRESULT SetStatusText(LPCOLESTR text) = 0;
    virtual HRESULT EnableModeless(BOOL enable) = 0;
    virtual HRESULT TranslateAccelerator(MSG* message, WORD id) = 0;

protected:
    ~IOleInPlaceFrame() = default;
};

// Activation runs CanInPlaceActivate, OnInPlaceActivate, GetWindowContext, then OnUIActivate if
// the object shows its tools. Deactivation reverses it: OnUIDeactivate comes before
// OnInPlaceDeactivate.
struct IOleInPlaceSite : public IOleWindow {
    virtual HRESULT CanInPlaceActivate() = 0;
    virtual HRESULT OnInPlaceActivate() = 0;
    virtual HRESULT OnUIActivate() = 0;
    // Both interfaces are returned with a reference for the caller to release. The document is
    // null when the document window is the frame window itself, so callers must test it.
    virtual HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                     LPRECT clip, OLEINPLACEFRAMEINFO* info) = 0;
    virtual HRESULT Scroll(SIZE extent) = 0;
    virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
    virtual HRESULT OnInPlaceDeactivate() = 0;
    virtual HRESULT DiscardUndoState() = 0;
    virtual HRESULT DeactivateAndUndo() = 0;
    // The object asks here to be moved and does not move itself; the site answers by calling
    // SetObjectRects with the rectangle it grants, which may differ.
    virtual HRESULT OnPosRectChange(LPCRECT position) = 0;

protected:
    ~IOleInPlaceSite() = default;
};

struct IOleInPlaceSiteEx : public IOleInPlaceSite {
    virtual HRESULT OnInPlaceActivateEx(BOOL* no_redraw, DWORD flags) = 0;
    virtual HRESULT OnInPlaceDeactivateEx(BOOL no_redraw) = 0;
    virtual HRESULT RequestUIActivate() = 0;

protected:
    ~IOleInPlaceSiteEx() = default;
};

// Reached by single inheritance from IOleWindow through the site and its extension, so one pointer
// serves all of them, but QueryInterface must still answer each base's own identifier.
struct IOleInPlaceSiteWindowless : public IOleInPlaceSiteEx {
    virtual HRESULT CanWindowlessActivate() = 0;
    // Several methods here share names with window functions but return an HRESULT. Inside an
    // implementing class the unqualified name finds the member, so a global function of that name
    // needs the :: prefix. S_OK means the object has the capture and S_FALSE that it has not.
    virtual HRESULT GetCapture() = 0;
    virtual HRESULT SetCapture(BOOL capture) = 0;
    virtual HRESULT GetFocus() = 0;
    virtual HRESULT SetFocus(BOOL focus) = 0;
    virtual HRESULT GetDC(LPCRECT rect, DWORD flags, HDC* out) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    virtual HRESULT InvalidateRect(LPCRECT rect, BOOL erase) = 0;
    virtual HRESULT InvalidateRgn(HRGN region, BOOL erase) = 0;
    virtual HRESULT ScrollRect(INT dx, INT dy, LPCRECT scroll, LPCRECT clip) = 0;
    virtual HRESULT AdjustRect(LPRECT rect) = 0;
    virtual HRESULT OnDefWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) = 0;

protected:
    ~IOleInPlaceSiteWindowless() = default;
};

struct IParseDisplayName : public IUnknown {
    virtual HRESULT ParseDisplayName(IBindCtx* context, LPOLESTR name, ULONG* eaten, IMoniker** out) = 0;

protected:
    ~IParseDisplayName() = default;
};

struct IOleContainer : public IParseDisplayName {
    virtual HRESULT EnumObjects(DWORD flags, IEnumUnknown** out) = 0;
    virtual HRESULT LockContainer(BOOL lock) = 0;

protected:
    ~IOleContainer() = default;
};

struct IOleControlSite : public IUnknown {
    virtual HRESULT OnControlInfoChanged() = 0;
    // Calls nest, so every lock needs its matching unlock before the container may deactivate the
    // control.
    virtual HRESULT LockInPlaceActive(BOOL lock) = 0;
    virtual HRESULT GetExtendedControl(IDispatch** out) = 0;
    // The direction flag decides which pointer is read and which is written, so neither parameter
    // is purely input or output.
    virtual HRESULT TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) = 0;
    virtual HRESULT TranslateAccelerator(MSG* message, DWORD modifiers) = 0;
    virtual HRESULT OnFocus(BOOL got_focus) = 0;
    virtual HRESULT ShowPropertyFrame() = 0;

protected:
    ~IOleControlSite() = default;
};

struct ISimpleFrameSite : public IUnknown {
    // Called before a control handles a message, with PostMessageFilter after it. The cookie
    // written here must be handed to that matching call, which lets the site connect the two even
    // when messages nest.
    virtual HRESULT PreMessageFilter(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result,
                                     DWORD* cookie) = 0;
    virtual HRESULT PostMessageFilter(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result,
                                      DWORD cookie) = 0;

protected:
    ~ISimpleFrameSite() = default;
};

struct IErrorLog : public IUnknown {
    virtual HRESULT AddError(LPCOLESTR property, EXCEPINFO* info) = 0;

protected:
    ~IErrorLog() = default;
};

struct IPropertyBag : public IUnknown {
    // The caller sets the type it wants in value->vt beforehand, and VT_EMPTY accepts whatever
    // type the bag holds. A missing property gives a failure code, on which a control keeps its
    // default. The log may be null.
    virtual HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) = 0;
    virtual HRESULT Write(LPCOLESTR name, VARIANT* value) = 0;

protected:
    ~IPropertyBag() = default;
};

// Inherited non-virtually by the three persistence interfaces below, so a class that implements
// more than one has several IPersist bases; converting it to IPersist or IUnknown is ambiguous
// until one path is named, and QueryInterface must return the same IUnknown every time.
struct IPersist : public IUnknown {
    virtual HRESULT GetClassID(CLSID* out) = 0;

protected:
    ~IPersist() = default;
};

struct IPersistPropertyBag : public IPersist {
    // A container calls either InitNew or Load, not both: InitNew for a control without saved
    // state, Load to restore one.
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag* bag, IErrorLog* log) = 0;
    virtual HRESULT Save(IPropertyBag* bag, BOOL clear_dirty, BOOL save_all) = 0;

protected:
    ~IPersistPropertyBag() = default;
};

struct IPersistStreamInit : public IPersist {
    // S_OK means changed and S_FALSE unchanged. Both pass SUCCEEDED, so compare with S_OK.
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clear_dirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
    // Last in this interface but first in IPersistPropertyBag; the difference is Win32's own, and
    // reordering either would make calls land on the wrong method.
    virtual HRESULT InitNew() = 0;

protected:
    ~IPersistStreamInit() = default;
};

struct IPersistStorage : public IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT InitNew(IStorage* storage) = 0;
    virtual HRESULT Load(IStorage* storage) = 0;
    virtual HRESULT Save(IStorage* storage, BOOL same_as_load) = 0;
    // Ends the state begun by Save, in which the object must not write to its storage. After
    // HandsOffStorage the object holds no storage, so a new one has to be passed here; otherwise
    // null keeps the current one.
    virtual HRESULT SaveCompleted(IStorage* storage) = 0;
    virtual HRESULT HandsOffStorage() = 0;

protected:
    ~IPersistStorage() = default;
};

// Bytes under a storage; only made and released here.
struct ILockBytes : public IUnknown {
protected:
    // No methods are added to IUnknown's, unlike Win32's interface with its reading and writing
    // calls, so a holder can keep, query and release the object but not reach its bytes through
    // this type.
    ~ILockBytes() = default;
};

// ---- Functions ---------------------------------------------------------------------------

// An in-memory byte array (the memory handle is not used: it is always new).
HRESULT CreateILockBytesOnHGlobal(HGLOBAL memory, BOOL delete_on_release, ILockBytes** out);
// An empty storage on those bytes; it holds a reference to them.
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* bytes, DWORD mode, DWORD reserved, IStorage** out);
// A standard font object (IFont, IFontDisp, IDispatch) of the description.
HRESULT OleCreateFontIndirect(FONTDESC* description, REFIID iid, void** out);
// A standard picture object (IPictureDisp, IDispatch) of a bitmap; with own
// set, releasing the last reference deletes the bitmap.
HRESULT OleCreatePictureIndirect(PICTDESC* description, REFIID iid, BOOL own, void** out);
