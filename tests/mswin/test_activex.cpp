// ActiveX widgets hosting the test server's control: the container (site
// window, creation, loading through the property bag, in-place activation,
// sizing, focus, keys and clicks), the site objects, ActiveX properties with
// a live control and the COM client reaching the control by the widget's id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/comreg.h"
#include "com/olectl.h"
#include "foundation/funclist.h"
#include "integration/axprops.h"
#include "integration/comclient.h"
#include "integration/comevents.h"
#include "mswin/mwaxcontainer.h"
#include "mswin/mwaxfilter.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwloop.h"
#include "mswin/mwpalette.h"
#include "mswin/mwwinmap.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piqueue.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "props/objid.h"
#include "screens/appoptions.h"
#include "screens/screenrec.h"
#include "sm_install.h"
#include "sm_keysource.h"
#include "sm_prop.h"
#include "support/picture_files.h"
#include "support/tempdir.h"
#include "test_openform.h"

extern "C" {
// Settings apply to controls created afterwards, so tests call this before open(). The extents are
// in HIMETRIC units, 2540 to the inch, and zero means no natural size. With persistence 1 the
// control loads from a property bag, with 2 it offers only a storage, and with 0 neither. The
// reads list names what the control asks the bag for, each with a variant type number, as in
// "Born:7".
void comserver_control_set(DWORD misc, LONG extent_x, LONG extent_y, int persistence, const char* reads);
// The log holds one newline-ended line for each call the control saw, such as "DoVerb -5", in call
// order.
const char* comserver_control_log();
void comserver_control_reset();
IOleClientSite* comserver_control_site();
IOleInPlaceFrame* comserver_control_frame();
HWND comserver_control_window();
IDispatch* comserver_control_sink();
// Fires the named event at the connected sink, and the handler has finished by the time this
// returns: tests look at its effects on the next line.
HRESULT comserver_control_raise(const char* event);
void comserver_control_on_click(void (*run)());
// Count of the server's live objects. Zero after a teardown shows that the container dropped its
// references.
int comserver_live();
}

namespace {

// The class that the registry file loaded in SetUp makes known. Tests that need a control which
// can't be made use a different id, with 0CFF in the second group.
constexpr const char* kControlClsid = "5A1C0C10-0000-4000-8000-00000000C0DE";

class ActiveX : public OpenFormTest {
protected:
    // The registry has to be loaded before a form opens, because opening creates the control from
    // its class id. The asserts stop a test early when the registry or the COM driver hook is
    // missing, rather than letting it fail later on a null control.
    void SetUp() override {
        OpenFormTest::SetUp();
        ASSERT_GT(com_registry_load(OST_COM_REGISTRY), 0);
        ASSERT_NE(com_driver_hook_installed(), nullptr);
        comserver_control_reset();
        com_error_quiet_set(1);  // failures the tests make on purpose show no message
    }
    void TearDown() override {
        com_error_quiet_set(0);
        OpenFormTest::TearDown();
        // One test switches this application-wide option on. Clearing it here, even when that test
        // stops at an assert, keeps later tests loading through the property bag.
        app_options_set(APP_OPTION_WORD_2, 0x4000000, false);
        comserver_control_reset();
    }

    // A screen with one ActiveX widget of the test control, with property
    // records (add-in 74).
    static ost_test::ScreenBuilder screen_of(const std::vector<std::string>& props, int hidden = 0) {
        ost_test::ScreenBuilder b("axscreen", 24, 80);
        b.field("ctl", 2, 2, 20).widget(20).addin(72, kControlClsid);
        if (hidden != 0) b.hidden(hidden);
        for (const std::string& p : props) b.addin(74, p);
        return b;
    }
    // The screens built here have a single field, so the widget is field 1.
    static FieldRecord* widget(ScreenRecord* s) { return scr_field_of(s, 1); }
    // Goes from the field's first element through its display to the driver's record. Tests ask
    // for it after open(), when the form's windows have been made.
    static FieldDriverRecord* record(ScreenRecord* s) {
        return mw_field_record(pi_elem_display(&widget(s)->elements[0]));
    }
    static AxControl* control(ScreenRecord* s) { return ax_control_of_record(record(s)); }
    // Gives the object id by which the property and COM client calls address the widget.
    static ObjectId id_of(ScreenRecord* s) { return pr_id_assign(0, OBJ_KIND_WIDGET, widget(s)); }
    static std::string log() { return comserver_control_log(); }
    // The lines of the log, for order checks.
    static std::vector<std::string> lines() {
        std::vector<std::string> out;
        std::string all = log();
        size_t at = 0;
        // Relies on the last line ending in a newline like the others: "a\nb\n" gives "a" and "b",
        // and at then equals the size, which ends the loop.
        while (at < all.size()) {
            const size_t end = all.find('\n', at);
            out.push_back(all.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }
    // Finds the first line equal to the whole text, or gives -1. As -1 is below any real index, a
    // less-than check also holds when the first line is absent, which is why several order checks
    // come with a check for at least 0.
    static long index_of(const std::string& line) {
        const auto all = lines();
        for (size_t k = 0; k < all.size(); ++k)
            if (all[k] == line) return static_cast<long>(k);
        return -1;
    }
    // Matches a complete line. Where only part of the line is known, tests search log() directly.
    static bool logged(const std::string& line) { return index_of(line) >= 0; }
};

TEST_F(ActiveX, TheSiteWindowHoldsTheControlActivatedInPlaceWithTheClientRectangle) {
    ScreenRecord* s = push(screen_of({}));
    open(s);
    FieldDriverRecord* r = record(s);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(class_of(r->window), "KAVEXactivex");
    AxControl* c = control(s);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->ole_object, nullptr);
    HWND own = comserver_control_window();
    ASSERT_NE(own, nullptr);
    // The control's window has to be a direct child of the site window: the focus, key and click
    // handling tested below starts from that relation.
    EXPECT_EQ(GetParent(own), r->window);
    EXPECT_EQ(c->control_window, own);
    RECT client{};
    GetClientRect(r->window, &client);
    HDC dc = mw_context().screen_context;
    // Pixels to HIMETRIC, with the same integer truncation the container must give for the logged
    // line to match. At 96 dots per inch a client width of 192 pixels gives 192 * 2540 / 96 =
    // 5080.
    const int cx = client.right * 2540 / GetDeviceCaps(dc, LOGPIXELSX);
    const int cy = client.bottom * 2540 / GetDeviceCaps(dc, LOGPIXELSY);
    EXPECT_TRUE(logged("SetExtent " + std::to_string(cx) + " " + std::to_string(cy))) << log();
    EXPECT_TRUE(logged("SetObjectRects 0 0 " + std::to_string(client.right) + " " + std::to_string(client.bottom)))
        << log();
    // Verb -5 is OLEIVERB_INPLACEACTIVATE, which activates the control without asking for its user
    // interface.
    EXPECT_TRUE(logged("DoVerb -5")) << log();
    // Without OLEMISC_SETCLIENTSITEFIRST the site comes after loading.
    EXPECT_LT(index_of("InitNew"), index_of("SetClientSite")) << log();
    // The site refuses the windowless interface: the control is windowed.
    EXPECT_TRUE(logged("windowless refused")) << log();
}

TEST_F(ActiveX, SetClientSiteFirstComesBeforeLoading) {
    // The control reports this flag when it wants its site, and through it the ambient properties,
    // before it reads its saved state. The flag reverses the order that the previous test expects.
    comserver_control_set(OLEMISC_SETCLIENTSITEFIRST, 0, 0, 1, "");
    ScreenRecord* s = push(screen_of({"Caption=x"}));
    open(s);
    EXPECT_LT(index_of("SetClientSite"), index_of("Load")) << log();
}

TEST_F(ActiveX, ANaturalExtentSizesTheWindowAndZeroLeavesIt) {
    // Opened with no natural extent, this widget shows the size the form gives, as the measure for
    // the second one.
    ScreenRecord* plain = push(screen_of({}));
    open(plain);
    RECT before{};
    GetClientRect(record(plain)->window, &before);
    comserver_control_set(0, 2540, 1270, 1, "");  // one inch by half an inch
    ScreenRecord* s = push(screen_of({}));
    open(s);
    RECT client{};
    GetClientRect(record(s)->window, &client);
    HDC dc = mw_context().screen_context;
    EXPECT_EQ(client.right, GetDeviceCaps(dc, LOGPIXELSX));
    // 1270 HIMETRIC units are half an inch, so at 96 dots per inch the client area is 96 by 48
    // pixels.
    EXPECT_EQ(client.bottom, GetDeviceCaps(dc, LOGPIXELSY) / 2);
    // Shows that the natural extent made a difference: the check would fail if the form's own
    // width happened to be one inch.
    EXPECT_NE(before.right, client.right);
}

TEST_F(ActiveX, PropertiesReadDuringLoadAreNotSetAgainTheOthersAreInBagOrder) {
    // The control asks for Caption with type 0 (VT_EMPTY, no type wanted), Born with 7 (VT_DATE)
    // and Shade with 3 (VT_I4). Enabled and Color are left out, so they remain to be set after
    // loading.
    comserver_control_set(0, 0, 0, 1, "Caption:0,Born:7,Shade:3");
    ScreenRecord* s = push(screen_of({"Enabled=1", "Caption=Hello", "(date)Born=2024-05-06", "(color)Shade=#0000FF",
                                      "(int)Color=12"}));
    open(s);
    // With no type asked for, the bag hands over a string, type 8 (VT_BSTR).
    EXPECT_TRUE(logged("Read Caption 8:Hello")) << log();
    EXPECT_NE(log().find("Read Born 7:"), std::string::npos) << log();
    // #0000FF is blue, and a COLORREF keeps blue in its third byte: 0xFF0000 is 16711680.
    EXPECT_TRUE(logged("Read Shade 3:16711680")) << log();
    // Not read: set by name afterwards, sorted by name (Color before Enabled).
    const long color = index_of("put Color 8:12");
    // Enabled comes first among the records but is put after Color, so the order comes from the
    // bag's sorting and not from the records.
    const long enabled = index_of("put Enabled 8:1");
    EXPECT_GE(color, 0) << log();
    EXPECT_GT(enabled, color) << log();
    EXPECT_LT(index_of("Load"), color);
    // Caption was delivered during Load. A second put would make the control handle the same value
    // twice.
    EXPECT_EQ(log().find("put Caption"), std::string::npos) << log();
    // What the control wrote about itself is not stored, so not set back.
    EXPECT_EQ(log().find("put _ExtentX"), std::string::npos) << log();
    EXPECT_EQ(log().find("put _Version"), std::string::npos) << log();
    // Still the five records the screen began with: loading added none for the values the control
    // wrote itself.
    EXPECT_EQ(edit_count(widget(s)->header.ext, '>', 74), 5);
}

TEST_F(ActiveX, PropertiesRefusedWhileLoadingShowNoMessageAndTheQuietSettingStays) {
    // Turns off the quiet setting of SetUp, so that silence during loading has to come from the
    // container itself.
    com_error_quiet_set(0);
    ScreenRecord* s = push(screen_of({"(int)Fixed=1"}));
    open(s);  // a message would wait for input, which no script gives
    EXPECT_TRUE(logged("put Fixed 8:1")) << log();
    // The container may silence messages while it loads but has to put the caller's setting back,
    // here 0.
    EXPECT_EQ(com_error_quiet(), 0);
    com_error_quiet_set(1);
}

TEST_F(ActiveX, WithoutAPropertyBagInterfaceEveryRecordIsSetAfterInitNew) {
    // With persistence 0 there is no bag to read from, so the reads list has no effect and Caption
    // is put by name like Color.
    comserver_control_set(0, 0, 0, 0, "Caption:0");
    ScreenRecord* s = push(screen_of({"Caption=Hello", "(int)Color=3"}));
    open(s);
    EXPECT_EQ(log().find("Load"), std::string::npos) << log();
    EXPECT_LT(index_of("InitNew"), index_of("put Caption 8:Hello")) << log();
    EXPECT_TRUE(logged("put Color 8:3")) << log();
}

TEST_F(ActiveX, AWidgetsOwnOldInitialisationKeepsTheBagFromItsControl) {
    comserver_control_set(0, 0, 0, 1, "Caption:0");
    ScreenRecord* s = push(screen_of({"Caption=Hello"}));
    // Attribute 135 selects the old initialisation for this widget alone. The control does offer a
    // bag here, so the missing Load comes from the attribute, which has to be in place before
    // open() creates the control.
    addin_attr_set(&widget(s)->header, 135, 1, nullptr);
    open(s);
    EXPECT_EQ(log().find("Load"), std::string::npos) << log();
    EXPECT_LT(index_of("InitNew"), index_of("put Caption 8:Hello")) << log();
}

TEST_F(ActiveX, AControlWithOnlyAStorageGetsANewOne) {
    // Persistence 2 leaves a storage as the control's only way to start. It is initialised empty,
    // and the property records are then put by name.
    comserver_control_set(0, 0, 0, 2, "");
    ScreenRecord* s = push(screen_of({"Caption=Hello"}));
    open(s);
    EXPECT_LT(index_of("InitNew storage"), index_of("put Caption 8:Hello")) << log();
    EXPECT_NE(control(s)->ole_object, nullptr);
}

TEST_F(ActiveX, TheApplicationsOldInitialisationKeepsTheBagFromEveryControl) {
    // The application-wide counterpart of attribute 135: the widget carries no attribute, yet its
    // control gets InitNew and puts instead of Load.
    app_options_set(APP_OPTION_WORD_2, 0x4000000, true);
    comserver_control_set(0, 0, 0, 1, "Caption:0");
    ScreenRecord* s = push(screen_of({"Caption=Hello"}));
    open(s);
    EXPECT_EQ(log().find("Load"), std::string::npos) << log();
    EXPECT_TRUE(logged("InitNew")) << log();
    EXPECT_TRUE(logged("put Caption 8:Hello")) << log();
}

TEST_F(ActiveX, LivePropertiesGoToTheControlFirst) {
    ax_props_install();  // as the runtime's start-up installs the ActiveX properties
    ScreenRecord* s = push(screen_of({"(color)Color=0/0/0", "(bool)Enabled=0", "(int)Fixed=1"}));
    // Makes the widget's records known as properties, named by the record's name after "ax_". The
    // lookups of ax_Color, ax_Enabled and ax_Fixed below depend on it.
    ax_widget_props_register(widget(s));
    open(s);
    const ObjectId id = id_of(s);
    const int color = sm_prop_name_to_id("ax_Color");
    ASSERT_GE(color, 0);
    EXPECT_EQ(sm_prop_set_str(id, color, "#FF0000"), 0);
    // Red #FF0000 reaches the control as COLORREF 255, since red is the lowest byte. The newline
    // in the search pins the end of the number.
    EXPECT_TRUE(log().find("put Color") != std::string::npos && log().find(":255\n") != std::string::npos) << log();
    int length = 0;
    // Occurrences count from 1, so this is the Color record. It is rewritten in the form
    // red/green/blue with its type prefix kept, whatever notation the caller used.
    const uint8_t* stored = edit_find_nth(widget(s)->header.ext, '>', 74, 1, &length);
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(stored), "(color)Color=255/0/0");
    EXPECT_STREQ(sm_prop_get_str(id, color), "255/0/0");
    EXPECT_TRUE(logged("get Color")) << log();

    // Any non-zero number is true for a bool property, so 5 arrives as -1, the value of
    // VARIANT_TRUE.
    EXPECT_EQ(sm_prop_set_int(id, sm_prop_name_to_id("ax_Enabled"), 5), 0);
    EXPECT_NE(log().find("put Enabled 8:-1"), std::string::npos) << log();

    // The control refuses: nothing is stored.
    const int fixed = sm_prop_name_to_id("ax_Fixed");
    // The control is asked before the record is written, so a refusal leaves the third record at
    // its old value 1 instead of letting the two drift apart.
    EXPECT_EQ(sm_prop_set_int(id, fixed, 9), PR_E_PROP_VAL);
    stored = edit_find_nth(widget(s)->header.ext, '>', 74, 3, &length);
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(stored), "(int)Fixed=1");
    // A get answers the control's value (7), not the stored one.
    EXPECT_EQ(sm_prop_get_int(id, fixed), 7);
}

// With COM up, an ActiveX property goes to the widget's control: a widget
// whose control could not be made (its class is not registered) fails the
// get, unless the caller takes the stored value then, and stores no set.
TEST_F(ActiveX, PropertiesOfAWidgetWithoutItsControlFail) {
    ax_props_install();
    ost_test::ScreenBuilder b("axscreen", 24, 80);
    b.field("ctl", 2, 2, 20).widget(20).addin(72, "5A1C0CFF-0000-4000-8000-00000000C0DE");
    b.addin(74, "Caption=Stored").addin(74, "(int)Count=3");
    ScreenRecord* s = push(b);
    ax_widget_props_register(widget(s));
    open(s);
    // Either no container record or a container without an object counts as a missing control.
    ASSERT_EQ(control(s) != nullptr ? control(s)->ole_object : nullptr, nullptr);
    const ObjectId id = id_of(s);
    const int caption = sm_prop_name_to_id("ax_Caption");
    const int count = sm_prop_name_to_id("ax_Count");
    EXPECT_EQ(sm_prop_get_str(id, caption), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_VAL);
    EXPECT_EQ(sm_com_result(), E_NOINTERFACE);
    // The flag 0x100 makes the get fall back on the stored record. The null check comes first
    // because a std::string can't be built from a null pointer.
    EXPECT_EQ(pr_get_str(0x100, id, 0, caption, 0) != nullptr ? std::string(pr_get_str(0x100, id, 0, caption, 0)) : "(null)",
              "Stored");
    // A set has no such fallback here: it fails, and the record read below still says 3.
    EXPECT_EQ(sm_prop_set_int(id, count, 9), PR_E_PROP_VAL);
    int length = 0;
    const uint8_t* stored = edit_find_nth(widget(s)->header.ext, '>', 74, 2, &length);
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(stored), "(int)Count=3");
    // The COM client's own calls fail the same way.
    EXPECT_EQ(sm_com_get_property(id, "Caption"), nullptr);
    EXPECT_EQ(sm_com_result(), E_NOINTERFACE);
}

TEST_F(ActiveX, TheComClientReachesTheControlByTheWidgetsId) {
    ScreenRecord* s = push(screen_of({"Caption=Hi"}));
    open(s);
    const ObjectId id = id_of(s);
    // The control was created with Caption=Hi, so the answer shows that the widget's id leads to
    // the live object.
    const char* caption = sm_com_get_property(id, "Caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_STREQ(caption, "Hi");
    sm_ax_call_method(id, "Refresh()");
    EXPECT_TRUE(logged("Refresh")) << log();
    IOleObject* object = nullptr;
    EXPECT_EQ(sm_ax_QueryInterface(id, &IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
    ASSERT_NE(object, nullptr);
    // QueryInterface hands over a reference that the caller owns. Keeping it would leave the
    // control alive after its form is gone.
    object->Release();
    // An id that stands for no object gives E_NOINTERFACE, the same result as a widget without its
    // control.
    EXPECT_EQ(sm_ax_QueryInterface(999999, &IID_IOleObject, reinterpret_cast<void**>(&object)), E_NOINTERFACE);
}

TEST_F(ActiveX, LoadPictureOfAMissingPictureGivesMinusFour) {
    // The failure is a negative number, so it can't be mistaken for an object id, which is
    // positive. The COM result is set as well.
    EXPECT_EQ(sm_com_load_picture("no-such-picture.bmp", 0, 0), -4);
    EXPECT_EQ(sm_com_result(), DISP_E_PARAMNOTFOUND);
}

TEST_F(ActiveX, LoadPictureOfAFileGivesAnObjectTheClientReaches) {
    ost_test::TempDir dir;
    const std::string path = dir.write("pic.bmp", rw_test::bmp_bytes({3, 2, 8, 40, 0, -1, {1, 2, 3, 4, 5, 6}}));
    const int id = sm_com_load_picture(path.c_str(), 0, 0);
    ASSERT_GT(id, 0);
    const char* type = sm_com_get_property(id, "Type");
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type, "1");  // a bitmap
    // The picture belongs to no event or form here, so the test destroys it itself.
    EXPECT_EQ(sm_com_obj_destroy(id, 1), 0);
}

TEST_F(ActiveX, AHiddenWidgetIsActivatedOnSizeWithoutExtentOrRectangles) {
    ScreenRecord* s = push(screen_of({}, 1));
    open(s);
    FieldDriverRecord* r = record(s);
    ASSERT_NE(control(s), nullptr);
    EXPECT_EQ(control(s)->visible, 0);
    // Drops what opening logged, so the next check sees only the calls caused by WM_SIZE.
    comserver_control_reset();
    SendMessageA(r->window, WM_SIZE, 0, MAKELPARAM(50, 20));
    // Comparing the whole log also proves that no SetExtent and no SetObjectRects was sent, as
    // they would add lines.
    EXPECT_EQ(log(), "DoVerb -5\n");
}

TEST_F(ActiveX, AClickInAWindowNotOnTopSelectsItAndEntersTheWidgetFirst) {
    ScreenRecord* s = push(screen_of({}));
    open(s);
    ost_test::ScreenBuilder other("other", 10, 40);
    other.field("f", 1, 1, 5);
    ScreenRecord* top = push(other);
    open(top);
    HWND own = comserver_control_window();
    ASSERT_NE(own, nullptr);
    // Opening the forms may leave input behind. The counts below mean something only from an empty
    // queue.
    pi_inputq_clear();
    comserver_control_reset();
    // Above a window that is no sibling the click is swallowed.
    SendMessageA(own, WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(pi_inputq_count(), 0);
    EXPECT_EQ(log(), "");
    // The sibling flag on the upper window is what allows a click to reach the window beneath it.
    top->flags |= SCR_SIBLING;
    // The selection and the go-to-field are posted before the control sees
    // the click.
    static int posted_at_click;
    // A static can be used by a lambda without a capture, and only such a lambda converts to the
    // plain function pointer the server takes. The -1 tells a callback that did not run from one
    // that found an empty queue.
    posted_at_click = -1;
    comserver_control_on_click([] { posted_at_click = pi_inputq_count(); });
    SendMessageA(own, WM_LBUTTONDOWN, 0, 0);
    // The count was taken inside the control's click, so a positive value proves the posts came
    // first.
    EXPECT_GT(posted_at_click, 0);
    EXPECT_TRUE(logged("click")) << log();
}

// The events of a hosted control run with its window selected.
ScreenRecord* g_top_in_handler = nullptr;
// Notes the top window while the event is being handled. The selection is undone before the raise
// returns, so it can't be seen from outside.
int top_noting_handler(const char*) {
    g_top_in_handler = xi_window_top();
    return 0;
}

TEST_F(ActiveX, EventsRunWithTheControlsWindowSelected) {
    InstalledFunction handler[] = {{"ontopnote", ifunc_of(top_noting_handler), 0, 0, 0, 0}};
    int count = 1;
    // Script handlers are found by name, so the function has to be installed before
    // sm_com_set_handler refers to "ontopnote".
    sm_install(IK_CONTROL_FUNCS, handler, &count);
    ScreenRecord* s = push(screen_of({}));
    open(s);
    const ObjectId id = id_of(s);
    ost_test::ScreenBuilder other("other", 10, 40);
    other.field("f", 1, 1, 5);
    ScreenRecord* top = push(other);
    open(top);
    ASSERT_EQ(xi_window_top(), top);
    ASSERT_EQ(sm_com_set_handler(id, "Quiet", "ontopnote"), 0);
    g_top_in_handler = nullptr;
    EXPECT_EQ(comserver_control_raise("Quiet"), S_OK);
    EXPECT_EQ(g_top_in_handler, s);
    // The window that was on top before the event is on top again afterwards.
    EXPECT_EQ(xi_window_top(), top);
    // Exactly one key waits after the event, although the handler itself pushed none.
    ASSERT_EQ(sm_keyhit(0), 1);
    EXPECT_EQ(sm_getkey(), 4143);
}

TEST_F(ActiveX, TheEventSinkOfAControlAnswersAsItsContainer) {
    ScreenRecord* s = push(screen_of({}));
    open(s);
    IDispatch* sink = comserver_control_sink();
    ASSERT_NE(sink, nullptr);
    // Beyond its event interface, the sink of a hosted control lets the
    // container answer: its client site, among others.
    IOleClientSite* site = nullptr;
    ASSERT_EQ(sink->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(&site)), S_OK);
    // The sink passes the request on to the container, so the answer is the very site object the
    // control was given.
    EXPECT_EQ(site, comserver_control_site());
    site->Release();
    IUnknown* unknown = nullptr;
    ASSERT_EQ(sink->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    unknown->Release();
    IUnknown* other = nullptr;
    // The sink does not claim interfaces that neither it nor the container has, and it clears the
    // out pointer when it refuses.
    EXPECT_EQ(sink->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

// The handler's signature has no room for the path or the resulting id, so both go through
// globals.
std::string g_picture_path;
int g_picture_in_handler = 0;
int picture_loading_handler(const char*) {
    g_picture_in_handler = sm_com_load_picture(g_picture_path.c_str(), 0, 0);
    return 0;
}

TEST_F(ActiveX, APictureLoadedInAnEventHandlerGoesWithTheControlsEvents) {
    ost_test::TempDir dir;
    g_picture_path = dir.write("pic.bmp", rw_test::bmp_bytes({3, 2, 8, 40, 0, -1, {1, 2, 3, 4, 5, 6}}));
    InstalledFunction handler[] = {{"onpicture", ifunc_of(picture_loading_handler), 0, 0, 0, 0}};
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, handler, &count);
    ScreenRecord* s = push(screen_of({}));
    PiForm* form = open(s);
    // Connects the handler to the control's Quiet event. A picture made while it runs is tied to
    // this control's events, unlike the one loaded outside any event above.
    ASSERT_EQ(sm_com_set_handler(id_of(s), "Quiet", "onpicture"), 0);
    g_picture_in_handler = 0;
    EXPECT_EQ(comserver_control_raise("Quiet"), S_OK);
    const int picture = g_picture_in_handler;
    ASSERT_GT(picture, 0);
    // The picture outlives the handler that loaded it, so a script can go on using it while the
    // form is open.
    EXPECT_NE(pr_id_find(0, picture), nullptr);
    close(form);
    forms_.clear();
    EXPECT_EQ(pr_id_find(0, picture), nullptr);
}

TEST_F(ActiveX, DestroyingTheWidgetDeactivatesReleasesAndLeavesNoLiveObject) {
    ScreenRecord* s = push(screen_of({}));
    PiForm* form = open(s);
    ASSERT_NE(control(s), nullptr);
    // From here on the log holds only the teardown, whose order is checked below.
    comserver_control_reset();
    close(form);
    forms_.clear();
    // The event connection goes first.
    EXPECT_LT(index_of("Unadvise"), index_of("UIDeactivate")) << log();
    EXPECT_GE(index_of("Unadvise"), 0) << log();
    const long ui = index_of("UIDeactivate");
    const long in_place = index_of("InPlaceDeactivate");
    const long site = index_of("SetClientSite(null)");
    // The server logs this when the object itself goes, so it can only follow the last release.
    // The chain is Unadvise, UIDeactivate, InPlaceDeactivate, SetClientSite(null), deleted.
    const long deleted = index_of("deleted");
    EXPECT_GE(ui, 0) << log();
    EXPECT_LT(ui, in_place);
    EXPECT_LT(in_place, site);
    EXPECT_LT(site, deleted);
    EXPECT_EQ(comserver_live(), 0);
}

TEST_F(ActiveX, ASiteWindowDestroyedFirstTakesItsControlWithIt) {
    ScreenRecord* s = push(screen_of({}));
    open(s);
    FieldDriverRecord* r = record(s);
    ASSERT_NE(control(s), nullptr);
    // Windows destroys the window directly, without the form's closing path. The container has to
    // release the control from the window's own messages and clear the link in the record.
    DestroyWindow(r->window);
    EXPECT_EQ(ax_control_of_record(r), nullptr);
    EXPECT_EQ(comserver_live(), 0);
}

TEST_F(ActiveX, AWidgetClosedAfterTheComShutDownStillLetsItsControlGo) {
    ScreenRecord* s = push(screen_of({"Caption=x"}));
    PiForm* form = open(s);
    ASSERT_NE(sm_com_get_property(id_of(s), "Caption"), nullptr);  // a wrapper on the chain
    // The client's shutdown releases its wrapper but not the widget's control, whose form is still
    // open. Closing the form afterwards must still bring the live count to zero.
    com_shutdown();
    close(form);
    forms_.clear();
    EXPECT_EQ(comserver_live(), 0);
}

TEST_F(ActiveX, FocusInstallsTheFilterAndActivatesTheFrame) {
    ScreenRecord* s = push(screen_of({}));
    open(s);
    FieldDriverRecord* r = record(s);
    comserver_control_reset();
    SendMessageA(r->window, WM_SETFOCUS, 0, 0);
    EXPECT_TRUE(logged("OnFrameWindowActivate 1")) << log();
    // While an ActiveX site has the focus, the message loop runs this filter, which is how keys
    // get to the control before normal dispatch. Losing the focus has to take it out again.
    EXPECT_EQ(mw_msg_callback(), wc_ax_message_filter);
    SendMessageA(r->window, WM_KILLFOCUS, 0, 0);
    EXPECT_TRUE(logged("OnFrameWindowActivate 0")) << log();
    EXPECT_EQ(mw_msg_callback(), nullptr);
}

TEST_F(ActiveX, KeysAreOfferedToTheActiveControlOfTheirWindowsSite) {
    ScreenRecord* s = push(screen_of({}));
    open(s);
    HWND own = comserver_control_window();
    ASSERT_NE(own, nullptr);
    comserver_control_reset();
    MSG accelerator{own, WM_KEYDOWN, VK_F9, 0, 0, {0, 0}};
    // S_OK means that the control used the key, and S_FALSE that the caller should go on with it.
    // The log shows that both keys were offered: VK_F9 is 120 and 'A' is 65.
    EXPECT_EQ(ax_translate_accelerator(&accelerator), S_OK);
    MSG other{own, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_EQ(ax_translate_accelerator(&other), S_FALSE);
    EXPECT_EQ(log(), "TranslateAccelerator 120\nTranslateAccelerator 65\n");
    // A window of no site: not handled, and the control is not asked.
    MSG elsewhere{mw_context().frame, WM_KEYDOWN, VK_F9, 0, 0, {0, 0}};
    EXPECT_EQ(ax_translate_accelerator(&elsewhere), S_FALSE);
    EXPECT_EQ(ax_translate_accelerator(nullptr), S_FALSE);
    EXPECT_EQ(log(), "TranslateAccelerator 120\nTranslateAccelerator 65\n");
}

TEST_F(ActiveX, AKeyOrClickOnATabProtectedWidgetNeverReachesTheControl) {
    ScreenRecord* s = push(screen_of({}));
    open(s);
    HWND own = comserver_control_window();
    ASSERT_NE(own, nullptr);
    // The protection is set on the open widget, so the check has to be made for each message and
    // not once at creation.
    widget(s)->elements[0].protect |= PROT_TPROTECT;
    comserver_control_reset();
    SendMessageA(own, WM_KEYDOWN, 'A', 0);
    SendMessageA(own, WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(log(), "");
    widget(s)->elements[0].protect &= static_cast<uint8_t>(~PROT_TPROTECT);
    // The same key gets through once the bit is cleared, which shows that the protection alone
    // held it back.
    SendMessageA(own, WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(logged("key 65")) << log();
}

// A site window without its control paints its own background (the brush
// the form gives edit controls); with a control it leaves that to the
// default.
TEST_F(ActiveX, ASiteWithoutItsControlErasesItsOwnBackground) {
    ost_test::ScreenBuilder b("axscreen", 24, 80);
    b.field("ctl", 2, 2, 20).widget(20).addin(72, "5A1C0CFF-0000-4000-8000-00000000C0DE");
    // The wanted value is the answer to WM_ERASEBKGND: 1 says the background has been painted, 0
    // leaves it unpaintd by the site.
    const struct {
        const char* what;
        ost_test::ScreenBuilder builder;
        LRESULT want;
    } cases[] = {{"no control", b, 1}, {"a control", screen_of({}), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* s = push(c.builder);
        open(s);
        HWND window = record(s)->window;
        HDC dc = GetDC(window);
        EXPECT_EQ(SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), c.want);
        ReleaseDC(window, dc);
    }
}

// The control of a widget on a tab card that is not shown lets the mouse
// through and never sees a key.
TEST_F(ActiveX, AControlOnAHiddenCardIsTransparent) {
    ost_test::ScreenBuilder b("axscreen", 24, 80);
    b.deck(1, 0, 20, 70).card("one", "One").card("two", "Two");
    // The widget sits on card 2 while the deck opens on its first card, so its control exists but
    // is not shown.
    b.field("ctl", 5, 2, 20).widget(20).addin(72, kControlClsid).on_card(2);
    open(push(b));
    HWND own = comserver_control_window();
    ASSERT_NE(own, nullptr);
    // HTTRANSPARENT makes Windows offer the mouse to the next window of the same thread beneath,
    // which here belongs to the card in view.
    EXPECT_EQ(SendMessageA(own, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    comserver_control_reset();
    EXPECT_EQ(SendMessageA(own, WM_MOUSEMOVE, 0, 0), 0);
    SendMessageA(own, WM_KEYDOWN, 'A', 0);
    SendMessageA(own, WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(log(), "");
}

TEST_F(ActiveX, TheColourOperationTellsTheControlItsBackThenForeColour) {
    ScreenRecord* s = push(screen_of({}));
    open(s);
    comserver_control_reset();
    EXPECT_EQ(op(PI_OP_WIDGET_COLOURS, 0, pi_elem_display(&widget(s)->elements[0])), 0);
    // -701 is DISPID_AMBIENT_BACKCOLOR and -704 is DISPID_AMBIENT_FORECOLOR. The check for at
    // least 0 below covers both, since the second index is larger than the first.
    EXPECT_LT(index_of("OnAmbientPropertyChange -701"), index_of("OnAmbientPropertyChange -704")) << log();
    EXPECT_GE(index_of("OnAmbientPropertyChange -701"), 0) << log();
}

// ---- The site objects -------------------------------------------------------------------------

TEST_F(ActiveX, SiteObjectsAnswerAsTheirTables) {
    ScreenRecord* s = push(screen_of({}));
    widget(s)->header.owner = s;
    // Attribute 131 switches the status text on. The end of the test turns it off to see the other
    // branch of SetStatusText.
    addin_attr_set(&widget(s)->header, 131, 1, nullptr);
    open(s);
    AxControl* c = control(s);
    ASSERT_NE(c, nullptr);

    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(c->QueryInterface(IID_IOleClientSite, &first), S_OK);
    ASSERT_EQ(c->QueryInterface(IID_IOleClientSite, &second), S_OK);
    // Asking twice gives the same site object with one more reference, not a new object.
    EXPECT_EQ(first, second);
    auto* site = static_cast<IUnknown*>(first);
    const ULONG count = site->AddRef();
    EXPECT_EQ(site->Release(), count - 1);
    // Two releases for the two successful queries; the AddRef above has already been paired with
    // its own Release.
    site->Release();
    site->Release();

    // Starts as a non-null value so that the null check proves that a refused query writes the out
    // pointer.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(c->QueryInterface(IID_IOleInPlaceSiteWindowless, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(c->QueryInterface(IID_IUnknown, &none), E_NOINTERFACE);

    // SetStatusText: 300 characters keep the 252 that the widget's status-text
    // record holds (253 would make a record of 256 bytes).
    IOleInPlaceFrame* frame = comserver_control_frame();
    ASSERT_NE(frame, nullptr);
    std::basic_string<OLECHAR> text(300, static_cast<OLECHAR>('s'));
    // The text is cut to 252 characters and still stored, and the return value tells the control
    // about the loss.
    EXPECT_EQ(frame->SetStatusText(text.c_str()), OLE_S_TRUNCATED);
    int length = 0;
    const uint8_t* stored = edit_get(widget(s)->header.ext, ED_STATUSTEXT, &length);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored)), std::string(252, 's'));
    // Without show_status_text: S_OK and no change.
    addin_attr_set(&widget(s)->header, 131, 0, nullptr);
    const std::basic_string<OLECHAR> other(3, static_cast<OLECHAR>('t'));
    EXPECT_EQ(frame->SetStatusText(other.c_str()), S_OK);
    stored = edit_get(widget(s)->header.ext, ED_STATUSTEXT, &length);
    ASSERT_NE(stored, nullptr);
    // The old text remains: the call succeeds for the control's sake but does not touch the
    // record.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored)), std::string(252, 's'));
}

TEST_F(ActiveX, AmbientPropertiesAnswerAsTheTable) {
    ScreenRecord* s = push(screen_of({}));
    open(s);
    AxControl* c = control(s);
    ASSERT_NE(c, nullptr);
    struct Case {
        DISPID id;
        WORD flags;
        HRESULT hr;
        VARTYPE vt;
        LONG value;
    };
    // The failing rows still expect VT_BOOL with 0: Invoke fills the result even when it answers
    // DISP_E_MEMBERNOTFOUND. BACKCOLOR fails because it is called as a method, not read as a
    // property. The locale 1024 is LOCALE_USER_DEFAULT.
    const Case cases[] = {
        {DISPID_AMBIENT_BACKCOLOR, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND, VT_BOOL, 0},
        {DISPID_AMBIENT_USERMODE, DISPATCH_PROPERTYGET, S_OK, VT_BOOL, VARIANT_TRUE},
        {DISPID_AMBIENT_UIDEAD, DISPATCH_PROPERTYGET, S_OK, VT_BOOL, VARIANT_FALSE},
        {DISPID_AMBIENT_LOCALEID, DISPATCH_PROPERTYGET, S_OK, VT_I4, 1024},
        {DISPID_AMBIENT_AUTOCLIP, DISPATCH_PROPERTYGET, S_OK, VT_BOOL, VARIANT_TRUE},
        {DISPID_AMBIENT_TOPTOBOTTOM, DISPATCH_PROPERTYGET, S_OK, VT_BOOL, VARIANT_TRUE},
        {DISPID_AMBIENT_DISPLAYNAME, DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND, VT_BOOL, 0},
    };
    void* made = nullptr;
    ASSERT_EQ(c->QueryInterface(IID_IDispatch, &made), S_OK);
    auto* ambient = static_cast<IDispatch*>(made);
    for (const Case& k : cases) {
        VARIANT v;
        VariantInit(&v);
        DISPPARAMS none{};
        EXPECT_EQ(ambient->Invoke(k.id, IID_NULL, 0, k.flags, &none, &v, nullptr, nullptr), k.hr) << k.id;
        EXPECT_EQ(v.vt, k.vt) << k.id;
        // The value is read from the union member that the type names. VARIANT_TRUE is -1 and
        // keeps its sign when widened to LONG.
        const LONG got = k.vt == VT_I4 ? v.lVal : v.boolVal;
        EXPECT_EQ(got, k.value) << k.id;
    }
    // The palette property is refused only when there is no palette, so the check is skipped on a
    // display that has one.
    if (wc_palette_handle() == nullptr) {
        VARIANT v;
        VariantInit(&v);
        DISPPARAMS none{};
        EXPECT_EQ(ambient->Invoke(DISPID_AMBIENT_PALETTE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr,
                                  nullptr),
                  DISP_E_MEMBERNOTFOUND);
    }
    ambient->Release();
}

// The ambient colours are the ones the form gives the widget's window (red
// on white here), and the ambient font is the widget's font as a font object:
// 8.25 points is its character height less the internal leading at 96 dots
// per inch.
TEST_F(ActiveX, AmbientColoursAndFontFollowTheWidget) {
    ost_test::ScreenBuilder b = screen_of({});
    b.attribute(0x0704);
    ScreenRecord* s = push(b);
    open(s);
    AxControl* c = control(s);
    ASSERT_NE(c, nullptr);
    void* made = nullptr;
    ASSERT_EQ(c->QueryInterface(IID_IDispatch, &made), S_OK);
    auto* ambient = static_cast<IDispatch*>(made);
    DISPPARAMS none{};
    const auto get = [&](IDispatch* from, DISPID id, VARIANT* v) {
        VariantInit(v);
        return from->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, v, nullptr, nullptr);
    };
    VARIANT v;
    ASSERT_EQ(get(ambient, DISPID_AMBIENT_BACKCOLOR, &v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    // The form's white is the light grey 192, and its red below is the dark 128, not the
    // full-intensity colours.
    EXPECT_EQ(static_cast<COLORREF>(v.lVal), RGB(192, 192, 192));
    ASSERT_EQ(get(ambient, DISPID_AMBIENT_FORECOLOR, &v), S_OK);
    EXPECT_EQ(static_cast<COLORREF>(v.lVal), RGB(128, 0, 0));
    ASSERT_EQ(get(ambient, DISPID_AMBIENT_FONT, &v), S_OK);
    ASSERT_EQ(v.vt, VT_DISPATCH);
    ASSERT_NE(v.pdispVal, nullptr);
    // Borrowed from the variant without a reference of its own, so it is good only until v is
    // cleared below.
    IDispatch* font = v.pdispVal;
    VARIANT value;
    ASSERT_EQ(get(font, DISPID_FONT_NAME, &value), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_STREQ(com_to_narrow(value.bstrVal, 0), "MS Sans Serif");
    VariantClear(&value);
    ASSERT_EQ(get(font, DISPID_FONT_SIZE, &value), S_OK);
    ASSERT_EQ(value.vt, VT_CY);
    // A currency value is an integer scaled by 10000, so 8.25 points are 82500.
    EXPECT_EQ(value.cyVal.int64, 82500);
    VariantClear(&v);
    ambient->Release();
}

TEST_F(ActiveX, TransformCoordsChangesTheSignOfY) {
    ScreenRecord* s = push(screen_of({}));
    open(s);
    AxControl* c = control(s);
    ASSERT_NE(c, nullptr);
    void* made = nullptr;
    ASSERT_EQ(c->QueryInterface(IID_IOleControlSite, &made), S_OK);
    auto* site = static_cast<IOleControlSite*>(made);
    HDC dc = GetDC(c->window);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(c->window, dc);
    // The expected coordinates below are written for 96 dots per inch, so any other display stops
    // the test here.
    ASSERT_EQ(dpi, 96);
    POINTL himetric{2540, 2540};
    POINTF container{};
    EXPECT_EQ(site->TransformCoords(&himetric, &container, XFORMCOORDS_HIMETRICTOCONTAINER), S_OK);
    // 2540 HIMETRIC units are one inch, hence 96 pixels. HIMETRIC y grows upwards and pixel y
    // downwards, which turns 2540 into -96.
    EXPECT_FLOAT_EQ(container.x, 96.0f);
    EXPECT_FLOAT_EQ(container.y, -96.0f);
    POINTL back{};
    POINTF from{96.0f, -96.0f};
    EXPECT_EQ(site->TransformCoords(&back, &from, XFORMCOORDS_CONTAINERTOHIMETRIC), S_OK);
    EXPECT_EQ(back.x, 2540);
    EXPECT_EQ(back.y, 2540);
    EXPECT_EQ(site->TransformCoords(nullptr, &from, 0), E_POINTER);
    site->Release();
}

}  // namespace

namespace {

// The caret leaving for another widget removes the ActiveX message filter;
// when an ActiveX site still has the focus, its child windows are subclassed
// again first. An ActiveX widget's own caret keeps the filter.
TEST_F(ActiveX, ClearingTheFilterSubclassesTheFocusedSitesChildrenAgain) {
    ScreenRecord* s = push(screen_of({}));
    open(s);
    HWND own = comserver_control_window();
    ASSERT_NE(own, nullptr);
    // Slot 1 of the window's properties holds the procedure the control had before the container
    // subclassed its window.
    ASSERT_NE(mw_window_prop_get(own, 1), nullptr);
    // The control put its own procedure back on its window.
    const LONG_PTR original = reinterpret_cast<LONG_PTR>(mw_window_prop_get(own, 1));
    // Both slots are removed along with the procedure, so the window looks as if it had not been
    // subclassed. A leftover slot could pass for a subclass still in place.
    mw_window_prop_remove(own, 1);
    mw_window_prop_remove(own, 0);
    SetWindowLongPtrA(own, GWLP_WNDPROC, original);
    SetFocus(own);
    sm_mw_install_msg_callback(wc_ax_message_filter, 0);
    // 20 is the widget type that screen_of gives its ActiveX field, so the filter stays and the
    // window is left alone.
    wc_msg_callback_clear(20);
    EXPECT_EQ(mw_msg_callback(), wc_ax_message_filter);
    EXPECT_EQ(GetWindowLongPtrA(own, GWLP_WNDPROC), original);
    // Any other type stands for the caret going to a different kind of widget. The focus is still
    // in the control's window, so its subclass is put back as the filter goes.
    wc_msg_callback_clear(9);
    EXPECT_EQ(mw_msg_callback(), nullptr);
    EXPECT_NE(GetWindowLongPtrA(own, GWLP_WNDPROC), original);
    // The new subclass saved the control's own procedure again, so messages it passes on still
    // reach the control.
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(mw_window_prop_get(own, 1)), original);
}

}  // namespace
