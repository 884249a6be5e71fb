// The ActiveX control container (see mwaxcontainer.h).
#include "mswin/mwaxcontainer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "include/sm_alloc.h"
#include "include/sm_exec.h"
#include "include/sm_keysource.h"
#include "integration/axprops.h"
#include "integration/comevents.h"
#include "mswin/mwaxfilter.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwloop.h"
#include "mswin/mwpicture.h"
#include "mswin/mwtooltip.h"
#include "mswin/mwwidget.h"
#include "mswin/mwwinmap.h"
#include "pi/piarray.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/pievents.h"
#include "pi/piglobals.h"
#include "pi/piqueue.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "props/objid.h"
#include "screens/appoptions.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"

namespace {

constexpr const char* kSiteClass = "KAVEXactivex";
constexpr int kRecordKind = 120;  // the size word of a widget record
constexpr int kActiveXType = 20;
constexpr int kAttrBorder = 17;
constexpr int kAttrClsid = 72;
constexpr int kAttrOtherProps = 73;
constexpr int kAttrProps = 74;
constexpr int kAttrMoreProps = 77;
constexpr int kFlagOldInitialize = 135;
constexpr uint32_t kAppOldInitialize = 0x4000000;  // in the second option word
constexpr int kInputWake = 4143;
constexpr int kBagStep = 64;
// HIMETRIC units are hundredths of a millimetre, and an inch is 25.40 mm.
constexpr int kHimetricPerInch = 2540;
constexpr int kCodeAddin = '>';

// Every live control, so that an owner header handed back by the COM client
// is told from a widget record.
std::vector<AxControl*>& live_controls() {
    // A function-local static is built on first use, so the list exists before the first
    // constructor adds to it. The destructor of AxControl takes the entry out again.
    static std::vector<AxControl*> all;
    return all;
}

// The window last seen with the focus (one for all sites).
HWND g_focus_seen = nullptr;
// Set by hook operation 5 when it selected a window.
bool g_event_selected = false;

// The widget type is checked before the cast, because control_data holds an MwAxExt for this type.
// The result is also null when the widget is of the right type but its control has been destroyed.
AxControl* ax_control_of(const FieldDriverRecord* record) {
    if (record == nullptr || record->control_data == nullptr || mw_field_kind(record) != kActiveXType) return nullptr;
    return static_cast<MwAxExt*>(record->control_data)->control;
}

ScreenRecord* ax_screen_of(const AxControl* c) { return c->field != nullptr ? c->field->header.owner : nullptr; }

// Falls back to 96 without a screen context or a usable answer. The result is therefore above
// zero, which to_himetric needs for its division.
int dpi(int index) {
    HDC dc = mw_context().screen_context;
    const int value = dc != nullptr ? GetDeviceCaps(dc, index) : 0;
    return value > 0 ? value : 96;
}

// Multiplying before dividing keeps the precision, and the fraction is dropped: at 96 dpi 1000
// units give 37 pixels, and 37 pixels give 978 units back, so a round trip may shrink a size.
int to_pixels(int himetric, int index) { return himetric * dpi(index) / kHimetricPerInch; }
int to_himetric(int pixels, int index) { return pixels * kHimetricPerInch / dpi(index); }

// fill sorts with this order and Read searches with it, so both must keep using the same function.
// A name that is the beginning of another sorts first. The casts keep bytes above 127 from
// reaching tolower as negative values.
int compare_nocase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x - y;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// ---- The property bag --------------------------------------------------------------------

struct BagItem {
    int kind = 0;  // 0 string, 1 integer, 2 Boolean, 3 colour, 4 date, -1 not storable
    // Set once Read has delivered the value; load_properties sets the items still at 0 by name.
    int read = 0;
    std::string name;
    std::string value;
};

// The names a control writes about itself that are not stored.
constexpr const char* kUnstoredNames = "_ExtentX\n_ExtentY\n_StockProps\n_Version";

// Carries the widget's stored properties to a control during its Load. The count starts at 1 for
// the creator, and the private destructor leaves Release as the way to end the object's life, so a
// control may hold a reference past the load.
class AxPropertyBag final : public IPropertyBag {
public:
    AxPropertyBag() = default;
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IPropertyBag && iid != IID_IUnknown) return E_NOINTERFACE;
        *out = static_cast<IPropertyBag*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override {
        // The count is copied first because the member no longer exists after the delete.
        const int left = --refs_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override;
    HRESULT Write(LPCOLESTR name, VARIANT* value) override;

    // The widget's property records (74, 73, 77), sorted by name.
    void fill(FieldRecord* field);
    std::vector<BagItem> items;

private:
    virtual ~AxPropertyBag() = default;
    int refs_ = 1;
};

void AxPropertyBag::fill(FieldRecord* field) {
    int count = 0;
    for (int number : {kAttrProps, kAttrOtherProps, kAttrMoreProps})
        count += edit_count(field->header.ext, kCodeAddin, number);
    // Room is reserved in steps of 64, so 70 records reserve 128 places.
    items.reserve(static_cast<size_t>((count + kBagStep - 1) / kBagStep * kBagStep));
    for (int number : {kAttrProps, kAttrOtherProps, kAttrMoreProps}) {
        // Records are numbered from 1, and the first null result ends the run for this attribute
        // number.
        for (int n = 1;; ++n) {
            int length = 0;
            const uint8_t* data = edit_find_nth(field->header.ext, kCodeAddin, number, n, &length);
            if (data == nullptr) break;
            // The stored length may include a terminator or lack one, so the text ends at the
            // first null byte or at the length, whichever comes first.
            const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), static_cast<size_t>(length)));
            AxPropText parsed = ax_prop_text_parse(text);
            if (!parsed.has_value) continue;
            items.push_back(BagItem{parsed.kind, 0, parsed.name, parsed.value});
        }
    }
    // The sort has to be stable: equal names keep the order in which they were gathered, 74 before
    // 73 before 77, and the binary search in Read finds the first of them.
    std::stable_sort(items.begin(), items.end(),
                     [](const BagItem& a, const BagItem& b) { return compare_nocase(a.name, b.name) < 0; });
}

// Finds the item by binary search, which relies on the sorting done by fill, and converts its text
// to the type the control asked for. A name that is not stored returns E_INVALIDARG, which tells
// the control to keep its default.
HRESULT AxPropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*) {
    if (name == nullptr) return E_POINTER;
    if (value == nullptr) return E_POINTER;
    const std::string wanted = com_to_narrow(name, -1);
    auto at = std::lower_bound(items.begin(), items.end(), wanted,
                               [](const BagItem& item, const std::string& key) { return compare_nocase(item.name, key) < 0; });
    if (at == items.end() || compare_nocase(at->name, wanted) != 0) return E_INVALIDARG;
    BagItem& item = *at;
    VARTYPE type = value->vt;
    // VT_EMPTY means that the control leaves the type open, so the kind of the stored item
    // decides. Dates and colours come out as strings then.
    if (type == VT_EMPTY) type = item.kind == AX_KIND_INT ? VT_INT : item.kind == AX_KIND_BOOL ? VT_BOOL : VT_BSTR;
    if (item.kind == AX_KIND_DATE && (type == VT_R8 || type == VT_DATE)) {
        DATE date = 0;
        const HRESULT hr = VarDateFromStr(com_to_wide(item.value.c_str(), 0), LOCALE_USER_DEFAULT, 0, &date);
        if (FAILED(hr)) return hr;
        VariantInit(value);
        value->vt = type;
        // One assignment serves both types, since VT_DATE and VT_R8 are doubles sharing the same
        // place in the union.
        value->date = date;
    } else if (item.kind == AX_KIND_COLOR && (type == VT_I4 || type == VT_UI4 || type == VT_INT || type == VT_UINT)) {
        VariantInit(value);
        value->vt = type;
        // The colour is stored as decimal text. The four accepted types are all 32 bits wide and
        // share the union, so lVal fills each of them.
        value->lVal = static_cast<LONG>(std::strtol(item.value.c_str(), nullptr, 10));
    } else {
        std::vector<ComArg> holder(1);
        const ComParamDesc param{type, PARAMFLAG_FIN};
        VARIANT made;
        const HRESULT hr = com_text_to_variantarg(item.value.c_str(), &made, &param, &holder[0]);
        com_args_free(&holder);
        if (FAILED(hr)) return E_FAIL;
        *value = made;
    }
    // Reached after a successful conversion; an item that failed to convert stays unmarked and is
    // tried again by name in load_properties.
    item.read = 1;
    return S_OK;
}

HRESULT AxPropertyBag::Write(LPCOLESTR name, VARIANT* value) {
    if (name == nullptr || value == nullptr) return E_POINTER;
    const std::string written = com_to_narrow(name, -1);
    // The empty name is tested first because strstr finds an empty string in any text, which would
    // make it count as one of the unstored names. A skipped name still reports success, so the
    // control goes on saving.
    if (!written.empty() && std::strstr(kUnstoredNames, written.c_str()) != nullptr) return S_OK;
    // The mask removes the array and by-reference flags, leaving the base type.
    const int type = value->vt & VT_TYPEMASK;
    int kind = 0;
    // Types 16 to 23 are the other integer types of VARIANT, from VT_I1 to VT_UINT.
    if (type == VT_I2 || type == VT_I4 || (type >= 16 && type <= 23))
        kind = AX_KIND_INT;
    else if (type == VT_BOOL)
        kind = AX_KIND_BOOL;
    else if (type == VT_DATE)
        kind = AX_KIND_DATE;
    else if (type == VT_DISPATCH || type == VT_UNKNOWN || (type >= 27 && type <= 29))
        kind = -1;
    VARIANT text;
    VariantInit(&text);
    HRESULT hr = E_FAIL;
    try {
        // VARIANT_NOVALUEPROP keeps the conversion from reading an object's default property,
        // which would run code of that object.
        hr = VariantChangeType(&text, value, VARIANT_NOVALUEPROP, VT_BSTR);
    } catch (...) {
        hr = E_FAIL;
    }
    if (FAILED(hr)) return E_FAIL;
    // A null BSTR stands for an empty string in COM, so it is stored as one.
    const std::string stored = text.bstrVal != nullptr ? com_to_narrow(text.bstrVal, -1) : "";
    VariantClear(&text);
    // A name already in the bag is updated in place, so writing it twice leaves one item with the
    // later value.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->name == written) {
            it->kind = kind;
            it->value = stored;
            return S_OK;
        }
    }
    items.push_back(BagItem{kind, 0, written, stored});
    return S_OK;
}

// ---- Creation -----------------------------------------------------------------------------

bool old_initialisation(const AxControl* c) {
    if ((app_options(APP_OPTION_WORD_2) & kAppOldInitialize) != 0) return true;
    return c->field != nullptr && addin_attr_flag(&c->field->header, kFlagOldInitialize) == 1;
}

// The pointer returned is borrowed: it is good while the control object lives, and the caller must
// not release it. It is null when the site does not offer the interface.
IOleClientSite* client_site_of(AxControl* c) {
    void* site = nullptr;
    c->QueryInterface(IID_IOleClientSite, &site);
    if (site != nullptr) static_cast<IUnknown*>(site)->Release();  // the site keeps its own reference
    return static_cast<IOleClientSite*>(site);
}

// Brings a new control to its initial state: by property bag where allowed, otherwise by an
// InitNew of its stream or storage interface. Values the control did not fetch itself are then set
// by name. On failure the bag is released and the error returned, which makes create_control fail.
HRESULT load_properties(AxControl* c) {
    auto* bag = new AxPropertyBag;
    bag->fill(c->field);
    DWORD misc = 0;
    c->ole_object->GetMiscStatus(DVASPECT_CONTENT, &misc);
    // A control with this flag wants its site before it loads, since it may read ambient
    // properties while loading. The others get the site at the end, so one SetClientSite runs on
    // each successful path.
    const bool site_first = (misc & OLEMISC_SETCLIENTSITEFIRST) != 0;
    if (site_first) c->ole_object->SetClientSite(client_site_of(c));
    HRESULT hr = E_NOINTERFACE;
    bool done = false;
    if (!old_initialisation(c)) {
        IPersistPropertyBag* persist = nullptr;
        if (SUCCEEDED(c->ole_object->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist))) &&
            persist != nullptr) {
            try {
                // Load and InitNew are alternatives, and exactly one of them is called. An empty
                // bag means there is nothing to load, so the control sets its own defaults.
                hr = !bag->items.empty() ? persist->Load(bag, nullptr) : persist->InitNew();
            } catch (...) {
                // An exception from the control becomes a failure code, so the releases below
                // still take place.
                hr = DISP_E_EXCEPTION;
            }
            persist->Release();
            // Set even when Load failed: a control that offers the interface is not initialised a
            // second time through another one, and its error counts.
            done = true;
        }
    }
    // A control with neither interface leaves hr at E_NOINTERFACE, so the load fails.
    if (!done) {
        IPersistStreamInit* stream_init = nullptr;
        IPersistStorage* storage_init = nullptr;
        if (SUCCEEDED(c->ole_object->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&stream_init))) &&
            stream_init != nullptr) {
            hr = stream_init->InitNew();
            stream_init->Release();
        } else if (SUCCEEDED(c->ole_object->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&storage_init))) &&
                   storage_init != nullptr) {
            ILockBytes* bytes = nullptr;
            IStorage* storage = nullptr;
            // The control gets an empty compound file in memory. TRUE ties the memory block to the
            // byte array, so it goes with the last reference to that.
            hr = CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes);
            if (SUCCEEDED(hr)) hr = StgCreateDocfileOnILockBytes(bytes, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &storage);
            if (SUCCEEDED(hr)) hr = storage_init->InitNew(storage);
            if (storage != nullptr) storage->Release();
            if (bytes != nullptr) bytes->Release();
            storage_init->Release();
        }
    }
    if (FAILED(hr)) {
        bag->Release();
        return hr;
    }
    if (!bag->items.empty()) {
        const ObjectId id = pr_id_assign(0, OBJ_KIND_WIDGET, c->field);
        // Quietly: a property the control does not take shows no message.
        // The application's own setting comes back afterwards.
        const int quiet = com_error_quiet();
        com_error_quiet_set(1);
        for (const BagItem& item : bag->items)
            if (item.read == 0) sm_com_set_property(id, item.name.c_str(), item.value.c_str());
        com_error_quiet_set(quiet);
    }
    bag->Release();
    if (!site_first) c->ole_object->SetClientSite(client_site_of(c));
    return S_OK;
}

// Gives the window the size the control reports for itself. The extent describes the client area,
// so the border is measured and added: with an outer width of 102 around a client width of 100, a
// control of 150 pixels needs 152. A zero extent changes nothing.
void fit_window_to_extent(AxControl* c, int width, int height) {
    if (width == 0 || height == 0 || c->window == nullptr) return;
    // A widget whose size the screen fixes keeps it.
    const PiArray* array = c->owner != nullptr && c->owner->display != nullptr ? pi_display_array(c->owner->display) : nullptr;
    if (array != nullptr && array->element_width != 0 && array->element_height != 0) return;
    const int w = to_pixels(width, LOGPIXELSX);
    const int h = to_pixels(height, LOGPIXELSY);
    RECT client{}, outer{};
    GetClientRect(c->window, &client);
    // Returning here spares a resize, whose WM_SIZE would run place_control.
    if (client.right - client.left == w && client.bottom - client.top == h) return;
    GetWindowRect(c->window, &outer);
    const int extra_w = (outer.right - outer.left) - (client.right - client.left);
    const int extra_h = (outer.bottom - outer.top) - (client.bottom - client.top);
    SetWindowPos(c->window, nullptr, 0, 0, w + extra_w, h + extra_h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Fits the control to the client area of its window and activates it in place. WM_SIZE can arrive
// while the window is being made, before there is an object, hence the first test. A control that
// is not visible skips the sizing and is activated with the position it already had.
void place_control(AxControl* c) {
    if (c->ole_object == nullptr) return;
    if (c->visible != 0) {
        GetClientRect(c->window, &c->position);
        SIZE extent{to_himetric(c->position.right - c->position.left, LOGPIXELSX),
                    to_himetric(c->position.bottom - c->position.top, LOGPIXELSY)};
        c->ole_object->SetExtent(DVASPECT_CONTENT, &extent);
        if (c->in_place_object != nullptr) c->in_place_object->SetObjectRects(&c->position, &c->position);
    }
    c->ole_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, client_site_of(c), 0, c->window, &c->position);
}

// Success needs both a good result code and a pointer, and out is null or usable afterwards. The
// type of out must match iid, because the cast hides a mismatch from the compiler.
template <class I>
bool ask(IUnknown* object, REFIID iid, I** out) {
    *out = nullptr;
    return SUCCEEDED(object->QueryInterface(iid, reinterpret_cast<void**>(out))) && *out != nullptr;
}

// Returns 1 for a running control and 0 at the first required step that fails. Interfaces obtained
// by then stay in the object and are released by its destructor, so the failure paths have little
// to undo.
int create_control(AxControl* c, const CLSID& clsid) {
    IUnknown* unknown = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                IID_IUnknown, reinterpret_cast<void**>(&unknown))) ||
        unknown == nullptr)
        return 0;
    const bool has_object = ask(unknown, IID_IOleObject, &c->ole_object);
    // The object stays alive through the reference that ole_object now holds. Without that
    // interface this release drops the reference obtained at creation.
    unknown->Release();
    if (!has_object) return 0;
    if (!ask(c->ole_object, IID_IOleInPlaceObject, &c->in_place_object)) return 0;
    if (!ask(c->ole_object, IID_IOleControl, &c->control)) return 0;
    IDispatch* dispatch = nullptr;
    if (!ask(c->ole_object, IID_IDispatch, &dispatch)) return 0;
    // The active object is optional, unlike the interfaces before it; its users test it for null.
    if (c->active_object == nullptr) ask(c->ole_object, IID_IOleInPlaceActiveObject, &c->active_object);
    client_site_of(c);
    // The wrapper of the control's own IDispatch heads its chain.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = dispatch;
    const int wrapped = com_wrap_dispatch(&c->owner_header, &v);
    dispatch->Release();
    if (wrapped < 0) return 0;
    c->clsid = clsid;
    if (FAILED(load_properties(c))) return 0;
    // Events are connected after the properties are loaded, so those raised during the load do not
    // pass through this connection. Outside user mode none is made.
    if (c->user_mode != 0) {
        c->events = com_events_connect(c->ole_object, c->control, &c->owner_header);
        if (c->events == nullptr) return 0;
    }
    SIZE extent{};
    // The control's own size is applied before place_control hands the window's size back to it;
    // in the other order the control would be stretched to the old window first.
    if (SUCCEEDED(c->ole_object->GetExtent(DVASPECT_CONTENT, &extent))) fit_window_to_extent(c, extent.cx, extent.cy);
    place_control(c);
    // Asked after the activation, because an in-place control may have no window before it.
    c->in_place_object->GetWindow(&c->control_window);
    // The second of two notices: ax_widget_postcreate sends 0 with the field before the creation,
    // and this one sends 1 with the finished control.
    if (PiDriverCallback entry = pi_driver_callback()) entry(PI_OP_CONTROL_SITE, 1, c);
    return 1;
}

// ---- Focus and the control's windows -------------------------------------------------------

void focus_in(AxControl* c, bool set_focus) {
    if (c->window == nullptr) return;
    sm_mw_install_msg_callback(wc_ax_message_filter, 0);
    if (set_focus) SetFocus(c->window);
    if (c->active_object != nullptr) c->active_object->OnFrameWindowActivate(TRUE);
}

// The counterpart of focus_in. Mouse capture is given up when no window gains the focus or when
// the gaining one belongs to this program's instance; otherwise it is left alone.
void focus_out(AxControl* c, HWND gaining) {
    if (c->window == nullptr) return;
    sm_mw_install_msg_callback(nullptr, 0);
    if (c->active_object != nullptr) c->active_object->OnFrameWindowActivate(FALSE);
    HWND captured = GetCapture();
    if (captured != nullptr &&
        (gaining == nullptr ||
         reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(gaining, GWLP_HINSTANCE)) == mw_context().instance))
        ReleaseCapture();
}

LRESULT CALLBACK ax_child_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void subclass_child(HWND child, FieldDriverRecord* record) {
    // A window already subclassed must be skipped: saving its procedure again would save
    // ax_child_window_proc itself, which would then call itself without end.
    if (mw_window_prop_get(child, 1) != nullptr) return;
    // Property 0 holds the widget record and property 1 the former procedure. Both are set before
    // the procedure is replaced, because the new one reads them with its first message.
    mw_window_prop_set(child, 0, record);
    mw_window_prop_set(child, 1, reinterpret_cast<HANDLE>(GetWindowLongPtrA(child, GWLP_WNDPROC)));
    SetWindowLongPtrA(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ax_child_window_proc));
}

// If another party has subclassed the window since, its chain still leads through this code, so
// the properties must stay and nothing is done. With forced, at the end of the window's life, the
// properties go but the foreign procedure is left in place.
void ax_child_unsubclass(HWND child, bool forced) {
    HANDLE saved = mw_window_prop_get(child, 1);
    if (saved == nullptr) return;
    const bool ours = GetWindowLongPtrA(child, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(ax_child_window_proc);
    if (!ours && !forced) return;
    mw_window_prop_remove(child, 1);
    mw_window_prop_remove(child, 0);
    if (ours) SetWindowLongPtrA(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
}

// TRUE keeps the enumeration going; EnumChildWindows also visits the children of children.
BOOL CALLBACK subclass_each(HWND child, LPARAM record) {
    subclass_child(child, reinterpret_cast<FieldDriverRecord*>(record));
    return TRUE;
}

BOOL CALLBACK unsubclass_each(HWND child, LPARAM) {
    ax_child_unsubclass(child, false);
    return TRUE;
}

// The range covers press, release and double click of the left and right buttons. Mouse moves lie
// just below it, the middle button just above.
bool is_mouse_button(UINT message) { return message >= WM_LBUTTONDOWN && message <= WM_RBUTTONDBLCLK; }

// Keys and clicks for a control's window: the screen manager first. True
// when the message is swallowed.
bool input_swallowed(AxControl* c, UINT message) {
    ScreenRecord* screen = ax_screen_of(c);
    ElementRecord* element = c->element;
    if (screen == nullptr || element == nullptr) return false;
    ScreenRecord* top = xi_window_top();
    // Walks down from the top window. A window above this screen that is not marked as a sibling
    // blocks the input.
    for (ScreenRecord* s = top; s != nullptr && s != screen; s = xi_window_next(s))
        if ((s->flags & SCR_SIBLING) == 0) return true;
    if (tab_widget_is_hidden(&c->field->header) != 0) return true;
    const bool protected_tab = (element->protect & PROT_TPROTECT) != 0;
    const bool current = screen == top && screen->current_element == element;
    // A widget that is not current posts requests to select its screen and go to its field. A
    // release of the left button posts none, since the press before it has done so.
    if (!current && message != WM_LBUTTONUP) {
        if (screen != top) pi_event_post_wselect(screen);
        if (!protected_tab) pi_event_post_gofield(screen, element->field_number, 0, 0);
    }
    // The message still reaches the control unless the field is protected, so the first click both
    // moves to the field and acts in the control.
    return protected_tab;
}

LRESULT CALLBACK ax_child_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    HANDLE saved = mw_window_prop_get(window, 1);
    // Without a saved procedure the subclassing has been undone, though a foreign chain may still
    // call here.
    if (saved == nullptr) return DefWindowProcA(window, message, wparam, lparam);
    // Kept in a local because the destroy cases below remove the property, while the message must
    // still reach the former procedure.
    const auto previous = reinterpret_cast<WNDPROC>(saved);
    FieldDriverRecord* record = ax_site_from_window(window);
    AxControl* c = ax_control_of(record);
    switch (message) {
        case WM_DESTROY: ax_child_unsubclass(window, false); break;
        // This is the last message a window gets, so the properties go even if the procedure is no
        // longer ours.
        case WM_NCDESTROY: ax_child_unsubclass(window, true); break;
        case WM_PARENTNOTIFY:
            // Controls create windows at any time, so new children are subclassed as their parent
            // hears of them; lparam is the child's handle.
            if (LOWORD(wparam) == WM_CREATE && record != nullptr)
                subclass_child(reinterpret_cast<HWND>(lparam), record);
            else if (LOWORD(wparam) == WM_DESTROY)
                ax_child_unsubclass(reinterpret_cast<HWND>(lparam), false);
            break;
        case WM_SETFOCUS:
            if (c != nullptr) focus_in(c, false);
            break;
        case WM_KILLFOCUS: {
            HWND gaining = reinterpret_cast<HWND>(wparam);
            FieldDriverRecord* other = gaining != nullptr ? ax_site_from_window(gaining) : nullptr;
            // Moving between windows of the same control is no loss of focus. If the window
            // gaining it is not yet subclassed, the children are enumerated again to catch it.
            if (c != nullptr && (gaining == nullptr || other != record))
                focus_out(c, gaining);
            else if (gaining != nullptr && mw_window_prop_get(gaining, 1) == nullptr)
                ax_enum_child_windows(record);
            break;
        }
        default: break;
    }
    if (c != nullptr) {
        // Mouse input of a widget with a tooltip goes by the tooltip too.
        if (c->field != nullptr && (c->field->widget_flags & WIDGET_TOOLTIP_REGISTERED) != 0)
            wc_tooltip_relay_mouse(window, message, wparam, lparam);
        const bool hidden_card = c->field != nullptr && tab_widget_is_hidden(&c->field->header) != 0;
        // HTTRANSPARENT passes the hit test on to the windows of the same thread underneath, so a
        // control on a hidden tab card does not catch the mouse.
        if (message == WM_NCHITTEST && hidden_card) return HTTRANSPARENT;
        if (message == WM_MOUSEMOVE && hidden_card) return 0;
        if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR || is_mouse_button(message)) {
            if (input_swallowed(c, message)) return 0;
        }
    }
    return CallWindowProcA(previous, window, message, wparam, lparam);
}

LRESULT CALLBACK ax_site_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null until WM_CREATE stores the pointer and again after the destructor has cleared it, so
    // the cases below test it.
    auto* c = reinterpret_cast<AxControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
        case WM_CREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
            AxControl* made = nullptr;
            if (create != nullptr && create->lpCreateParams != nullptr)
                std::memcpy(&made, create->lpCreateParams, sizeof made);
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
            if (made != nullptr) made->window = window;
            return 0;
        }
        case WM_SIZE:
            if (c != nullptr) place_control(c);
            return 0;
        case WM_SETFOCUS:
            if (c != nullptr) focus_in(c, true);
            return 0;
        case WM_KILLFOCUS:
            if (c != nullptr) focus_out(c, reinterpret_cast<HWND>(wparam));
            return 0;
        case WM_ERASEBKGND:
            // An empty site has no control to paint it, so it takes the brush its parent uses for
            // edit fields. Once there is an object, the default handling applies.
            if (c != nullptr && c->ole_object == nullptr) {
                HDC dc = reinterpret_cast<HDC>(wparam);
                const auto brush = reinterpret_cast<HBRUSH>(
                    SendMessageA(GetParent(window), WM_CTLCOLOREDIT, wparam, reinterpret_cast<LPARAM>(window)));
                RECT r{};
                GetClientRect(window, &r);
                if (brush != nullptr) FillRect(dc, &r, brush);
                return 1;
            }
            break;
        case WM_SETCURSOR: {
            HWND focus = GetFocus();
            // Cursor messages come often enough to notice that the focus has moved into a window
            // of the control that is not subclassed yet. Remembering the window limits the
            // enumeration to once per change.
            if (c != nullptr && focus != window && focus != g_focus_seen) {
                g_focus_seen = focus;
                if (focus != nullptr && ax_site_from_window(focus) == c->owner) ax_enum_child_windows(c->owner);
            }
            break;
        }
        default: break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// The control of an object-id node's widget, letting pending display work run
// once when a step finds nothing.
AxControl* ax_control_of_object(ObjIdNode* node) {
    if (node == nullptr || node->kind != OBJ_KIND_WIDGET || node->object == nullptr) return nullptr;
    auto* field = static_cast<FieldRecord*>(node->object);
    if (field->elements == nullptr) return nullptr;
    // The first element of the field stands for the whole widget.
    PiFieldDisplay* display = pi_elem_display(&field->elements[0]);
    if (display == nullptr) {
        pi_process_pending();
        display = pi_elem_display(&field->elements[0]);
    }
    if (display == nullptr) return nullptr;
    auto* record = static_cast<FieldDriverRecord*>(pi_display_driver_data(2, display, 0));
    if (record == nullptr) {
        pi_process_pending();
        record = static_cast<FieldDriverRecord*>(pi_display_driver_data(2, display, 0));
    }
    return ax_control_of(record);
}

// The control an owner record names: a control's owner header, else a widget.
AxControl* control_of_owner(void* owner) {
    if (owner == nullptr) return nullptr;
    // Addresses are compared before anything is read through owner, as its type is not known until
    // then. Without a match it is taken for a widget record and looked up by its object id.
    for (AxControl* c : live_controls())
        if (static_cast<void*>(&c->owner_header) == owner) return c;
    const ObjectId id = pr_id_assign(0, OBJ_KIND_WIDGET, owner);
    return ax_control_of_object(pr_id_find(0, id));
}

}  // namespace

// ---- AxControl -----------------------------------------------------------------------------

AxControl::AxControl(FieldDriverRecord* owner_record, ElementRecord* element_record, bool edit_mode, bool hidden)
    : AxSite(owner_record, element_record, edit_mode, hidden) {
    field = element_record != nullptr ? element_record->field : nullptr;
    // The header carries the kind of a widget, so code handed this header sees a widget owner;
    // self leads back to the control.
    owner_header.header = ScreenObject{OBJ_KIND_WIDGET, nullptr, nullptr};
    owner_header.self = this;
    owner_header.owner = nullptr;
    live_controls().push_back(this);
}

// The event connection is asked first, since it answers for the event interfaces; what it does not
// take goes to the site's own interfaces.
HRESULT AxControl::QueryInterface(REFIID iid, void** out) {
    if (events != nullptr && com_connection_query(events, iid, out) == 0) return S_OK;
    return AxSite::QueryInterface(iid, out);
}

// The order matters: events stop first, then the control is deactivated while its site still
// works, the remaining child windows get their procedures back, and the interfaces are released
// after that.
AxControl::~AxControl() {
    if (events != nullptr) com_connection_release(events);
    events = nullptr;
    if (in_place_object != nullptr) {
        in_place_object->UIDeactivate();
        in_place_object->InPlaceDeactivate();
    }
    if (window != nullptr) EnumChildWindows(window, unsubclass_each, 0);
    if (in_place_object != nullptr) in_place_object->Release();
    in_place_object = nullptr;
    control_window = nullptr;
    if (ole_object != nullptr) {
        // Taking the site away makes the control drop its reference to this object before it is
        // released itself.
        ole_object->SetClientSite(nullptr);
        ole_object->Release();
    }
    ole_object = nullptr;
    if (control != nullptr) control->Release();
    control = nullptr;
    // Each destruction unlinks its wrapper through the container hook; after
    // the COM shut-down took the hook away the chain is walked here.
    while (wrapped != nullptr) {
        ComObject* head = wrapped;
        // The link is read before the wrapper is destroyed. If the hook has moved the head
        // already, the test below leaves it; otherwise the loop advances by itself, so it ends
        // either way.
        ComObject* next = head->next;
        com_wrapper_destroy(head);
        if (wrapped == head) wrapped = next;
    }
    // The window may outlive the control; with the pointer cleared its procedure treats it as
    // having none.
    if (window != nullptr) SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    auto& all = live_controls();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// ---- Entries -------------------------------------------------------------------------------

int ax_register_window_class(HINSTANCE instance) {
    WNDCLASSA site{};
    site.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    site.lpfnWndProc = ax_site_window_proc;
    site.cbWndExtra = 4;
    site.hInstance = instance;
    site.lpszClassName = kSiteClass;
    return RegisterClassA(&site) != 0 ? 1 : 0;
}

void ax_unregister_window_class(HINSTANCE instance) { UnregisterClassA(kSiteClass, instance); }

// Runs before the window exists: makes the control, stores it in the record and passes its address
// on in a heap block for WM_CREATE. If the block cannot be allocated, the window comes up without
// a control pointer.
int ax_widget_precreate(WidgetCreateRequest* request, void** create_param, DWORD* style, int16_t*) {
    FieldDriverRecord* record = request->record;
    ElementRecord* element = pi_display_elem(request->display);
    const bool edit_mode = xi_screen_in_edit_mode(request->screen) != 0;
    const bool hidden = pi_display_is_hidden(request->display) != 0;
    auto* c = new AxControl(record, element, edit_mode, hidden);
    if (record->control_data != nullptr) static_cast<MwAxExt*>(record->control_data)->control = c;
    void* param = sm_fmalloc(sizeof(AxControl*));
    if (param != nullptr) std::memcpy(param, &c, sizeof c);
    *create_param = param;
    int length = 0;
    if (c->field != nullptr && edit_get(c->field->header.ext, kAttrBorder, &length) != nullptr) *style |= WS_BORDER;
    return 0;
}

// Returns -2 when the control could not be created and 0 otherwise. A widget without a readable
// class id is no error and keeps an empty site.
int ax_widget_postcreate(FieldDriverRecord* record, int created) {
    AxControl* c = ax_control_of(record);
    if (c == nullptr || created == 0) return 0;
    // Colours and font come first, because the control may ask for these ambient values while it
    // is being created.
    update_ambient_colors(c);
    update_ambient_font(c);
    if (PiDriverCallback entry = pi_driver_callback()) entry(PI_OP_CONTROL_SITE, 0, c->field);
    const char* text = c->field != nullptr ? addin_attr_text(&c->field->header, kAttrClsid) : nullptr;
    CLSID clsid{};
    if (text == nullptr || !com_clsid_parse(text, &clsid)) return 0;
    if (create_control(c, clsid) == 0) return -2;
    if (c->user_mode != 0) ax_enum_child_windows(record);
    return 0;
}

FieldDriverRecord* ax_site_destroy(FieldDriverRecord* record) {
    AxControl* c = ax_control_of(record);
    if (c == nullptr) return nullptr;
    // Cleared before the delete, so that messages sent during the teardown find no control through
    // the record.
    static_cast<MwAxExt*>(record->control_data)->control = nullptr;
    delete c;
    return record;
}

void ax_widget_cleanup(FieldDriverRecord* record) { ax_site_destroy(record); }

AxControl* ax_control_of_record(const FieldDriverRecord* record) { return ax_control_of(record); }

void ax_colors_changed(FieldDriverRecord* record) {
    AxControl* c = ax_control_of(record);
    if (c == nullptr) return;
    // The values are updated before the notices go out, because the control answers a notice by
    // reading the property back.
    update_ambient_colors(c);
    if (c->control != nullptr) {
        c->control->OnAmbientPropertyChange(DISPID_AMBIENT_BACKCOLOR);
        c->control->OnAmbientPropertyChange(DISPID_AMBIENT_FORECOLOR);
    }
}

// S_FALSE means the key was not used and the message should take its normal way; it is also the
// answer when there is no active object to ask.
int ax_translate_accelerator(MSG* message) {
    if (message == nullptr) return S_FALSE;
    AxControl* c = ax_control_of(ax_site_from_window(message->hwnd));
    if (c == nullptr || c->ole_object == nullptr || c->active_object == nullptr) return S_FALSE;
    return c->active_object->TranslateAccelerator(message);
}

// Climbs from the window through its parents, so a window deep inside a control finds its site.
// The nearest window with a record decides: if that record belongs to another kind of widget, the
// search ends with null.
FieldDriverRecord* ax_site_from_window(HWND window) {
    for (HWND w = window; w != nullptr; w = GetParent(w)) {
        auto* record = static_cast<FieldDriverRecord*>(mw_window_prop_get(w, 0));
        if (record == nullptr) continue;
        if (record->size != kRecordKind || mw_field_kind(record) != kActiveXType) return nullptr;
        return record;
    }
    return nullptr;
}

// May be called repeatedly, as subclass_child skips the windows it has done before.
void ax_enum_child_windows(FieldDriverRecord* record) {
    AxControl* c = ax_control_of(record);
    if (c == nullptr || c->window == nullptr) return;
    EnumChildWindows(c->window, subclass_each, reinterpret_cast<LPARAM>(record));
}

int ax_control_hook(int operation, void* data) {
    auto* request = static_cast<ComContainerRequest*>(data);
    if (request == nullptr) return -1;
    // This request names an object id and not an owner, so it is answered before the owner lookup.
    if (operation == COM_CONTAINER_QUERY_ID) return sm_ax_QueryInterface(request->id, request->iid, request->out);
    if (operation == COM_CONTAINER_EVENT_BEGIN || operation == COM_CONTAINER_EVENT_END) {
        AxControl* c = control_of_owner(request->owner);
        if (operation == COM_CONTAINER_EVENT_BEGIN) {
            ScreenRecord* screen = c != nullptr ? ax_screen_of(c) : nullptr;
            g_event_selected = false;
            // The control's screen is selected for the duration of an event. The flag records
            // whether that worked, so the end of the event deselects a window only if its
            // beginning selected one.
            if (screen != nullptr && screen != xi_window_top()) g_event_selected = xi_window_select(screen) >= 0;
        } else {
            if (g_event_selected) sm_wdeselect();
            g_event_selected = false;
            sm_ungetkey(kInputWake);
        }
        return 0;
    }
    AxControl* c = control_of_owner(request->owner);
    // The remaining operations need a control: -4 reports an owner that leads to none, as -1 above
    // reports a missing request.
    if (c == nullptr) return -4;
    switch (operation) {
        case COM_CONTAINER_QUERY: return c->QueryInterface(*request->iid, request->out);
        case COM_CONTAINER_CHAIN_GET: request->object = c->wrapped; return 0;
        case COM_CONTAINER_CHAIN_SET: c->wrapped = static_cast<ComObject*>(request->object); return 0;
        case COM_CONTAINER_WRAP: return com_wrap_dispatch(&c->owner_header, static_cast<const VARIANT*>(request->object));
        case COM_CONTAINER_CONNECTION: request->object = c->events; return 0;
        default: return 0;
    }
}

// Asks the control itself for the interface, not its site. Objects that are not widgets go on to
// the general COM query. The result is cleared first and the status set on each path handled here;
// the caller owns the reference it receives.
extern "C" HRESULT sm_ax_QueryInterface(int id, const IID* iid, void** out) {
    HRESULT hr = E_NOINTERFACE;
    if (out != nullptr) *out = nullptr;
    ObjIdNode* node = pr_id_find(0, id);
    if (node == nullptr) {
        com_status_set(hr, nullptr);
        return hr;
    }
    if (node->kind != OBJ_KIND_WIDGET) return sm_com_QueryInterface(id, iid, out);
    AxControl* c = ax_control_of_object(node);
    if (c != nullptr && c->ole_object != nullptr && iid != nullptr && out != nullptr)
        hr = c->ole_object->QueryInterface(*iid, out);
    com_status_set(hr, nullptr);
    return hr;
}

// Wraps a named picture as a COM object and returns its id, -4 when there is no bitmap, or -2 when
// a COM step fails.
extern "C" int sm_com_load_picture(const char* name, int width, int height) {
    HBITMAP bitmap = name != nullptr ? wc_picture_to_bitmap(name, width, height) : nullptr;
    if (bitmap == nullptr) {
        com_status_set(DISP_E_PARAMNOTFOUND, nullptr);
        return -4;
    }
    PICTDESC description{};
    description.cbSizeofstruct = sizeof(PICTDESC);
    description.picType = PICTYPE_BITMAP;
    description.hbitmap = bitmap;
    description.hpal = nullptr;
    void* made = nullptr;
    // TRUE gives the bitmap to the picture object, which deletes it at its end. It is therefore
    // deleted here only if no picture was made, and not after a failed wrapping.
    HRESULT hr = OleCreatePictureIndirect(&description, IID_IDispatch, TRUE, &made);
    if (FAILED(hr) || made == nullptr) {
        DeleteObject(bitmap);
        com_status_set(hr, nullptr);
        return -2;
    }
    auto* picture = static_cast<IDispatch*>(made);
    int id = 0;
    hr = com_wrap_unknown(picture, &id);
    picture->Release();  // the instance holds its own reference, or none when it failed
    if (FAILED(hr)) {
        com_status_set(hr, nullptr);
        return -2;
    }
    com_status_set(S_OK, nullptr);
    return id;
}
