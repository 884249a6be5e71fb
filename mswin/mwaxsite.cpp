// The site objects of a hosted ActiveX control (see mwaxsite.h).
#include "mswin/mwaxsite.h"

#include <cstring>
#include <string>

#include "include/sm_display.h"
#include "integration/comclient.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwfonts.h"
#include "mswin/mwloop.h"
#include "mswin/mwpalette.h"
#include "pi/pidisplay.h"
#include "pi/xifield.h"
#include "props/attrlist.h"
#include "screens/msgline.h"
#include "screens/screenrec.h"

namespace {

constexpr int kShowStatusText = 131;  // the widget's add-in flag
// The longest status text an attribute record holds: 255 bytes less the
// length and code bytes and the closing zero byte.
constexpr size_t kStatusTextMax = 252;
// Goes to the control as cAccelEntries beside the accelerator table of the driver context, so the
// number and that table have to change together.
constexpr int kAcceleratorEntries = 6;

// The IUnknown part of every tear-off: its own count, IUnknown answered by
// itself, every other interface by the site.
template <class Interface>
class TearOff : public Interface {
public:
    // The site pointer is borrowed, not counted. A tear-off must therefore not outlive its site,
    // which is why the site's destructor forces every kept one down to zero.
    explicit TearOff(AxSite* site) : site_(site) {}
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (iid == IID_IUnknown) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        // The call is virtual, so a tear-off of an AxControl reaches that class's own
        // QueryInterface first. Asking any tear-off for another site interface thus gives the same
        // answer as asking the site itself.
        return site_->QueryInterface(iid, out);
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override {
        // The new count is kept in a local because refs_ is gone once the object has deleted
        // itself.
        const int left = --refs_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    // Release deletes through this template class, so the destructor has to be virtual for the
    // final class to be destroyed properly.
    virtual ~TearOff() = default;
    TearOff(const TearOff&) = delete;
    TearOff& operator=(const TearOff&) = delete;

protected:
    AxSite* site_;

private:
    // Starts at 0, unlike many COM objects that start at 1: whoever makes a tear-off must call
    // AddRef before anyone can call Release. hand_out does so.
    int refs_ = 0;
};

// The client area in the window's own coordinates, so left and top are 0; an empty rectangle when
// there is no window or the call fails.
RECT site_client_rect(HWND window) {
    RECT r{};
    if (window != nullptr) GetClientRect(window, &r);
    return r;
}

}  // namespace

// ---- The tear-offs --------------------------------------------------------------------------

class AxClientSite final : public TearOff<IOleClientSite> {
public:
    using TearOff::TearOff;
    HRESULT SaveObject() override { return E_NOTIMPL; }
    HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    // Hands out the container tear-off, with a reference the caller must release.
    HRESULT GetContainer(IOleContainer** out) override {
        return site_->QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(out));
    }
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(BOOL) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
};

// Laid out as the windowless site; given out only as the in-place site and
// its extension.
class AxInPlaceSite final : public TearOff<IOleInPlaceSiteWindowless> {
public:
    using TearOff::TearOff;
    // The control makes its own windows as children of the window given here, the site window of
    // the widget.
    HRESULT GetWindow(HWND* out) override {
        if (out == nullptr) return E_POINTER;
        *out = site_->window;
        return S_OK;
    }
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT CanInPlaceActivate() override { return S_OK; }
    HRESULT OnInPlaceActivate() override { return S_OK; }
    HRESULT OnUIActivate() override { return S_OK; }
    // Tells the control where it may draw and who its frame is. Each out pointer may be null and
    // is then skipped. The frame comes with a reference for the caller; the document window is
    // null, which under OLE means that frame and document are the same window.
    HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position, LPRECT clip,
                             OLEINPLACEFRAMEINFO* info) override {
        if (frame != nullptr) site_->QueryInterface(IID_IOleInPlaceFrame, reinterpret_cast<void**>(frame));
        if (document != nullptr) *document = nullptr;
        // Position and clip are the same rectangle, so the control fills the whole client area of
        // the site window and nothing of it is clipped away.
        const RECT r = site_client_rect(site_->window);
        if (position != nullptr) *position = r;
        if (clip != nullptr) *clip = r;
        if (info != nullptr) {
            const DriverContext& c = mw_context();
            info->cb = sizeof(OLEINPLACEFRAMEINFO);
            info->fMDIApp = TRUE;
            // This is the program's frame window, whereas AxInPlaceFrame::GetWindow answers with
            // the site window. The control uses this one, with the table below, to match the
            // frame's accelerators.
            info->hwndFrame = c.frame;
            info->haccel = c.accelerators;
            info->cAccelEntries = kAcceleratorEntries;
        }
        return S_OK;
    }
    HRESULT Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT OnUIDeactivate(BOOL) override { return E_NOTIMPL; }
    HRESULT OnInPlaceDeactivate() override { return S_OK; }
    HRESULT DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT DeactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT OnPosRectChange(LPCRECT) override { return S_OK; }
    // FALSE in no_redraw tells the control that it has to redraw itself on activation.
    HRESULT OnInPlaceActivateEx(BOOL* no_redraw, DWORD) override {
        if (no_redraw != nullptr) *no_redraw = FALSE;
        return S_FALSE;
    }
    HRESULT OnInPlaceDeactivateEx(BOOL) override { return S_FALSE; }
    HRESULT RequestUIActivate() override { return S_FALSE; }
    // S_FALSE refuses activation without a window, so a control has to create a window of its own.
    // The capture, focus, device context and invalidation methods that serve windowless controls
    // accordingly answer S_FALSE as well.
    HRESULT CanWindowlessActivate() override { return S_FALSE; }
    HRESULT GetCapture() override { return S_FALSE; }
    HRESULT SetCapture(BOOL) override { return S_FALSE; }
    HRESULT GetFocus() override { return S_FALSE; }
    HRESULT SetFocus(BOOL) override { return S_FALSE; }
    HRESULT GetDC(LPCRECT, DWORD, HDC* out) override {
        if (out != nullptr) *out = nullptr;
        return S_FALSE;
    }
    HRESULT ReleaseDC(HDC) override { return S_FALSE; }
    HRESULT InvalidateRect(LPCRECT, BOOL) override { return S_FALSE; }
    HRESULT InvalidateRgn(HRGN, BOOL) override { return S_FALSE; }
    HRESULT ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return S_FALSE; }
    HRESULT AdjustRect(LPRECT) override { return S_FALSE; }
    HRESULT OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT* result) override {
        if (result != nullptr) *result = 0;
        return S_FALSE;
    }
};

// The frame a control sees while it is active in place. It keeps the active object and the
// modeless flag in the site and passes status text on; menus and border space are refused, so a
// control can't merge a menu or dock tool bars.
class AxInPlaceFrame final : public TearOff<IOleInPlaceFrame> {
public:
    using TearOff::TearOff;
    HRESULT GetWindow(HWND* out) override {
        if (out == nullptr) return E_POINTER;
        *out = site_->window;
        return S_OK;
    }
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT GetBorder(LPRECT) override { return E_NOTIMPL; }
    HRESULT RequestBorderSpace(const BORDERWIDTHS*) override { return E_NOTIMPL; }
    HRESULT SetBorderSpace(const BORDERWIDTHS*) override { return E_NOTIMPL; }
    // Keeps the control's active object in the site, with one reference owned by the site; null
    // clears it. The site's destructor releases whatever is left here.
    HRESULT SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override {
        if (object == site_->active_object) return S_OK;
        // The new object gets its reference before the old one loses its own, so that releasing
        // the old one can't destroy something the new one depends on.
        if (object != nullptr) object->AddRef();
        if (site_->active_object != nullptr) site_->active_object->Release();
        site_->active_object = object;
        return S_OK;
    }
    HRESULT InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) override { return E_NOTIMPL; }
    HRESULT SetMenu(HMENU, HOLEMENU, HWND) override { return E_NOTIMPL; }
    HRESULT RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT SetStatusText(LPCOLESTR text) override { return set_status_text(site_, text); }
    HRESULT EnableModeless(BOOL enable) override {
        site_->modeless = enable;
        return S_OK;
    }
    HRESULT TranslateAccelerator(MSG*, WORD) override { return S_OK; }
};

// Exists so that a control asking its client site for a container gets an object; it offers no
// enumeration, naming or locking.
class AxContainer final : public TearOff<IOleContainer> {
public:
    using TearOff::TearOff;
    HRESULT ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker**) override { return E_NOTIMPL; }
    HRESULT EnumObjects(DWORD, IEnumUnknown**) override { return E_NOTIMPL; }
    HRESULT LockContainer(BOOL) override { return E_NOTIMPL; }
};

class AxControlSite final : public TearOff<IOleControlSite> {
public:
    using TearOff::TearOff;
    HRESULT OnControlInfoChanged() override { return E_NOTIMPL; }
    HRESULT LockInPlaceActive(BOOL) override { return E_NOTIMPL; }
    HRESULT GetExtendedControl(IDispatch** out) override {
        if (out != nullptr) *out = nullptr;
        return E_NOTIMPL;
    }
    // Works on the site's window resolution; see ax_transform_coords for the rounding and the
    // direction of the y axis.
    HRESULT TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) override {
        return ax_transform_coords(site_, himetric, container, flags);
    }
    // S_FALSE says the container did not use the key, so the control goes on to process it itself.
    HRESULT TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
    HRESULT OnFocus(BOOL) override { return E_NOTIMPL; }
    HRESULT ShowPropertyFrame() override { return E_NOTIMPL; }
};

// The IDispatch through which a control reads ambient properties. There is no type information and
// no name lookup, so a property can be reached only by its dispatch id through Invoke.
class AxAmbientDispatch final : public TearOff<IDispatch> {
public:
    using TearOff::TearOff;
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count != nullptr) *count = 0;
        return E_NOTIMPL;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
        if (out != nullptr) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override {
        if (ids != nullptr) ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        return ax_ambient_invoke(site_, id, flags, result);
    }
};

// Both filters answer S_OK without touching the message, so a message offered to them goes on to
// its normal processing.
class AxSimpleFrameSite final : public TearOff<ISimpleFrameSite> {
public:
    using TearOff::TearOff;
    HRESULT PreMessageFilter(HWND, UINT, WPARAM, LPARAM, LRESULT*, DWORD*) override { return S_OK; }
    HRESULT PostMessageFilter(HWND, UINT, WPARAM, LPARAM, LRESULT*, DWORD) override { return S_OK; }
};

// ---- The site ---------------------------------------------------------------------------------

AxSite::AxSite(FieldDriverRecord* owner_record, ElementRecord* element_record, bool edit_mode, bool hidden)
    : owner(owner_record), element(element_record), user_mode(edit_mode ? 0 : 1), visible(edit_mode || !hidden ? 1 : 0) {}

namespace {

// The kept tear-off of a slot, made on first demand (one reference for the
// site), with one more reference for the caller.
template <class T, class I>
HRESULT hand_out(AxSite* site, T*& slot, void** out) {
    // After the first request the count is 2, one for the slot and one for the caller; a second
    // request makes it 3. The slot's own reference keeps the object alive when callers release
    // theirs, so the slot can't be left pointing at a deleted object.
    if (slot == nullptr) {
        slot = new T(site);
        slot->AddRef();
    }
    slot->AddRef();
    *out = static_cast<I*>(slot);
    return S_OK;
}

// Releases a kept tear-off until it is gone.
template <class T>
void drop(T*& slot) {
    if (slot == nullptr) return;
    T* object = slot;
    // The slot is emptied first, so it never points at an object that is being torn down.
    slot = nullptr;
    // Reaching 0 deletes the object, and the loop ends without touching it again. References still
    // held by a control are invalid from here on, so the control has to be let go before its site
    // is deleted.
    while (object->Release() != 0) {
    }
}

}  // namespace

// Maps an interface id to the tear-off that serves it and leaves null in out on refusal.
// IID_IUnknown is not among the ids, since each tear-off answers for that itself.
HRESULT AxSite::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IOleClientSite) return hand_out<AxClientSite, IOleClientSite>(this, client_site, out);
    if (iid == IID_IOleInPlaceSite || iid == IID_IOleInPlaceSiteEx)
        return hand_out<AxInPlaceSite, IOleInPlaceSiteWindowless>(this, in_place_site, out);
    if (iid == IID_ISimpleFrameSite) return hand_out<AxSimpleFrameSite, ISimpleFrameSite>(this, simple_frame, out);
    // IOleInPlaceFrame derives from the other two interfaces, so one object and one pointer serve
    // all three ids. A plain IOleWindow request therefore gets the frame, not the in-place site.
    if (iid == IID_IOleInPlaceFrame || iid == IID_IOleInPlaceUIWindow || iid == IID_IOleWindow)
        return hand_out<AxInPlaceFrame, IOleInPlaceFrame>(this, in_place_frame, out);
    if (iid == IID_IOleContainer) return hand_out<AxContainer, IOleContainer>(this, container, out);
    if (iid == IID_IOleControlSite) return hand_out<AxControlSite, IOleControlSite>(this, control_site, out);
    if (iid == IID_IDispatch) return hand_out<AxAmbientDispatch, IDispatch>(this, ambient, out);
    // The font is a separate OLE object, not a tear-off, so it gets only an added reference.
    // Without one the request falls through to E_NOINTERFACE.
    if (iid == IID_IFontDisp && font != nullptr) {
        font->AddRef();
        *out = font;
        return S_OK;
    }
    return E_NOINTERFACE;
}

// Gives up the references to foreign objects, then destroys the tear-offs, which still point at
// this site and so must go while it exists.
AxSite::~AxSite() {
    if (active_object != nullptr) active_object->Release();
    active_object = nullptr;
    if (font != nullptr) font->Release();
    font = nullptr;
    drop(client_site);
    drop(in_place_site);
    drop(in_place_frame);
    drop(simple_frame);
    drop(container);
    drop(control_site);
    drop(ambient);
    // Leaves the message loop with a null callback and a data word of 0.
    sm_mw_install_msg_callback(nullptr, 0);
}

// ---- Ambient properties -------------------------------------------------------------------

namespace {

HRESULT answer_bool(VARIANT* result, bool value) {
    result->vt = VT_BOOL;
    result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT answer_i4(VARIANT* result, LONG value) {
    result->vt = VT_I4;
    result->lVal = value;
    return S_OK;
}

}  // namespace

// Answers one ambient property read. A caller may pass no result, in which case a local one takes
// the value. The result is initialised without being cleared, so whatever it held before must
// already have been freed by the caller.
HRESULT ax_ambient_invoke(AxSite* site, DISPID id, WORD flags, VARIANT* result) {
    VARIANT local;
    if (result == nullptr) result = &local;
    VariantInit(result);
    // On each refusal below the result is thus a valid VT_BOOL FALSE rather than uninitialised
    // memory.
    answer_bool(result, false);
    // Ambient properties are read-only: a call without the property-get flag is refused before the
    // id is looked at.
    if ((flags & DISPATCH_PROPERTYGET) == 0) return DISP_E_MEMBERNOTFOUND;
    switch (id) {
        case DISPID_AMBIENT_BACKCOLOR: return answer_i4(result, static_cast<LONG>(site->back_colour));
        // QueryInterface adds the reference that passes to the caller inside the variant. With no
        // ambient font the pointer stays null and the answer is an empty VT_DISPATCH with S_OK.
        // The cast back from void is valid because the site stores its font as an IDispatch
        // pointer.
        case DISPID_AMBIENT_FONT: {
            void* font = nullptr;
            site->QueryInterface(IID_IFontDisp, &font);
            result->vt = VT_DISPATCH;
            result->pdispVal = static_cast<IDispatch*>(font);
            return S_OK;
        }
        case DISPID_AMBIENT_FORECOLOR: return answer_i4(result, static_cast<LONG>(site->fore_colour));
        case DISPID_AMBIENT_LOCALEID: return answer_i4(result, static_cast<LONG>(LOCALE_USER_DEFAULT));
        case DISPID_AMBIENT_MESSAGEREFLECT: return answer_bool(result, false);
        case DISPID_AMBIENT_USERMODE: return answer_bool(result, site->user_mode != 0);
        // The reverse of the user mode: in edit mode user_mode is 0, so a control reads USERMODE
        // false and UIDEAD true and should not react to input.
        case DISPID_AMBIENT_UIDEAD: return answer_bool(result, site->user_mode == 0);
        case DISPID_AMBIENT_SHOWGRABHANDLES:
        case DISPID_AMBIENT_SHOWHATCHING:
        case DISPID_AMBIENT_DISPLAYASDEFAULT:
        case DISPID_AMBIENT_SUPPORTSMNEMONICS:
        case DISPID_AMBIENT_RIGHTTOLEFT: return answer_bool(result, false);
        case DISPID_AMBIENT_AUTOCLIP:
        case DISPID_AMBIENT_TOPTOBOTTOM: return answer_bool(result, true);
        case DISPID_AMBIENT_PALETTE: {
            // Without a palette the property is reported as missing instead of as a null handle.
            HPALETTE palette = wc_palette_handle();
            if (palette == nullptr) return DISP_E_MEMBERNOTFOUND;
            result->vt = VT_UI4;
            result->ulVal = static_cast<ULONG>(reinterpret_cast<uintptr_t>(palette));
            return S_OK;
        }
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

// Finds the colours by asking the parent window as a Windows control would: the parent sets text
// and background colour in the device context it is sent and returns a brush.
void update_ambient_colors(AxSite* site) {
    if (site->window == nullptr) return;
    HWND parent = GetParent(site->window);
    HDC dc = GetDC(site->window);
    if (dc == nullptr) return;
    const LRESULT brush = parent != nullptr ? SendMessageA(parent, WM_CTLCOLORMSGBOX, reinterpret_cast<WPARAM>(dc),
                                                           reinterpret_cast<LPARAM>(site->window))
                                            : 0;
    // A zero answer means the parent set nothing, so the colours known so far stay. The colours
    // have to be read before ReleaseDC, as they live in the device context.
    if (brush != 0) {
        site->fore_colour = wc_palette_color(GetTextColor(dc));
        site->back_colour = wc_palette_color(GetBkColor(dc));
        InvalidateRect(site->window, nullptr, TRUE);
    }
    ReleaseDC(site->window, dc);
}

// Builds an OLE font object from the display's element font and makes it the ambient font. Without
// a window, owner or font the present ambient font stays.
void update_ambient_font(AxSite* site) {
    if (site->window == nullptr || site->owner == nullptr) return;
    HFONT font = mw_object_font_get(MW_OBJECT_ELEMENT, site->owner->display);
    if (font == nullptr) return;
    LOGFONTA logical{};
    GetObjectA(font, sizeof logical, &logical);
    TEXTMETRICA metrics{};
    wc_font_text_metrics(site->owner, font, &metrics);
    HDC dc = GetDC(site->window);
    const int dpi_y = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc != nullptr) ReleaseDC(site->window, dc);
    // The description only points at this string, so it must live until OleCreateFontIndirect has
    // returned.
    std::basic_string<OLECHAR> face = com_to_wide(logical.lfFaceName, 0);
    FONTDESC description{};
    description.cbSizeofstruct = sizeof(FONTDESC);
    description.lpstrName = face.data();
    // The size is a currency value, points times 10000, and a point is 1/72 inch, hence 72 * 10000
    // = 720000. Internal leading is left out to get the character height: with tmHeight 16 and
    // leading 3 at 96 dpi, 13 * 720000 / 96 = 97500, that is 9.75 points.
    description.cySize.int64 = static_cast<LONGLONG>(static_cast<uint32_t>(
        (metrics.tmHeight - metrics.tmInternalLeading) * 720000 / (dpi_y > 0 ? dpi_y : 96)));
    description.sWeight = static_cast<SHORT>(logical.lfWeight);
    description.sCharset = static_cast<SHORT>(logical.lfCharSet);
    description.fItalic = logical.lfItalic;
    description.fUnderline = logical.lfUnderline;
    description.fStrikethrough = logical.lfStrikeOut;
    if (site->font != nullptr) site->font->Release();
    site->font = nullptr;
    void* made = nullptr;
    // The reference that comes with the new object becomes the site's own. If creation fails the
    // site has no font, and later font requests are answered as such.
    if (SUCCEEDED(OleCreateFontIndirect(&description, IID_IFontDisp, &made))) site->font = static_cast<IDispatch*>(made);
    InvalidateRect(site->window, nullptr, TRUE);
}

// Stores the control's status text as the field's status text attribute. In edit mode, without a
// field or with the flag not set to 1 the text is ignored, yet the control gets S_OK. Null text
// counts as empty.
HRESULT set_status_text(AxSite* site, const OLECHAR* text) {
    FieldRecord* field = site->element != nullptr ? site->element->field : nullptr;
    if (site->user_mode == 0 || field == nullptr || addin_attr_flag(&field->header, kShowStatusText) != 1) return S_OK;
    std::string narrow;
    if (text != nullptr) narrow = com_to_narrow(text, -1);
    HRESULT answer = S_OK;
    // The limit counts bytes after conversion. A text of 300 bytes is cut to 252 and the control
    // is told OLE_S_TRUNCATED, a success code, even if the stored text then turns out to be
    // unchanged.
    if (narrow.size() > kStatusTextMax) {
        narrow.resize(kStatusTextMax);
        answer = OLE_S_TRUNCATED;
    }
    int length = 0;
    const uint8_t* stored = edit_get(field->header.ext, ED_STATUSTEXT, &length);
    const std::string old = stored != nullptr ? std::string(reinterpret_cast<const char*>(stored), std::strlen(reinterpret_cast<const char*>(stored))) : std::string();
    // Nothing is written or redrawn when the text stays the same; controls may repeat a text
    // often. No stored text and an empty new one count as equal.
    if ((stored == nullptr && narrow.empty()) || (stored != nullptr && old == narrow)) return answer;
    // Empty text is passed as a null pointer, not as an empty string.
    if (narrow.empty())
        edit_put(&field->header.ext, ED_STATUSTEXT, nullptr, 0);
    else
        edit_put(&field->header.ext, ED_STATUSTEXT, narrow.c_str(), 0);
    ScreenRecord* screen = field->header.owner;
    // The message line is redrawn only if this field is the screen's current one; text set by
    // another control is just stored.
    if (screen != nullptr && screen->current_element != nullptr && screen->current_element->field == field) {
        msgl_redraw();
        sm_m_flush();
    }
    return answer;
}

// Converts between HIMETRIC units (2540 to the inch, y upwards) and pixels of the site window (y
// downwards), hence the sign change on y. At 96 dpi the point (2540, 2540) becomes (96, -96).
HRESULT ax_transform_coords(AxSite* site, POINTL* himetric, POINTF* container, DWORD flags) {
    if (himetric == nullptr || container == nullptr) return E_POINTER;
    HDC dc = GetDC(site->window);
    int dpi_x = 96, dpi_y = 96;
    if (dc != nullptr) {
        dpi_x = GetDeviceCaps(dc, LOGPIXELSX);
        dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(site->window, dc);
    }
    // Keeps the divisions below away from zero if the device reports no usable resolution.
    if (dpi_x <= 0) dpi_x = 96;
    if (dpi_y <= 0) dpi_y = 96;
    if ((flags & XFORMCOORDS_HIMETRICTOCONTAINER) != 0) {
        // The division is done in integers, so fractions of a pixel are dropped: at 96 dpi, 100
        // gives 9600 / 2540 = 3. Converting 3 back gives 7620 / 96 = 79, so a round trip need not
        // return the starting value.
        container->x = static_cast<float>(dpi_x * himetric->x / 2540);
        container->y = static_cast<float>(dpi_y * himetric->y / -2540);
    } else {
        himetric->x = static_cast<LONG>(static_cast<LONG>(container->x * 2540.0) / dpi_x);
        himetric->y = static_cast<LONG>(static_cast<LONG>(-(container->y * 2540.0)) / dpi_y);
    }
    return S_OK;
}
