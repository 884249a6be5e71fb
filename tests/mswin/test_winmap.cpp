// Window properties and the classification of windows.
#include <gtest/gtest.h>

#include <string>

#include "mswin/mwdriver.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwgraph.h"
#include "mswin/mwgridhost.h"
#include "mswin/mwlabel.h"
#include "mswin/mwwinmap.h"
#include "pi/piarray.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/pigraph.h"
#include "pi/pilabel.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "screens/screenrec.h"
#include "sm_pi.h"
#include "support/mswin_harness.h"
#include "test_openform.h"

namespace {

// Tests window properties and classification on bare windows that have no form or driver record
// behind them. SetUp starts the driver on a fresh harness and registers three probe classes, and
// child() then makes a window of a chosen class and identifier, the two inputs that classification
// goes by here. DriverObjectWindows below covers windows the driver made itself.
class DriverWindowMap : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        // Has to succeed before any window is made: child() uses the driver's frame as the parent.
        ASSERT_EQ(mswin_test_start(), 0);
        WNDCLASSA probe{};
        probe.lpfnWndProc = DefWindowProcA;
        // Reserves one pointer of extra bytes, which Windows sets to zero, so reading that pointer
        // from a probe window gives null.
        probe.cbWndExtra = sizeof(LONG_PTR);
        for (const char* name : {"ostformx", "ostdlgxy", "plain"}) {
            probe.lpszClassName = name;
            // The result is not checked: if the name is still registered, the call returns 0 and
            // the existing class serves as well.
            RegisterClassA(&probe);
        }
    }
    void TearDown() override {
        // The first noted MDI identifier sticks, so passing null clears it for the next test. Left
        // in place, it would change how high identifiers such as 0xF800 classify.
        wc_mdi_first_id_note(nullptr);
        mswin_test_forget();
    }
    // For a child window the menu argument carries the control identifier. Going through intptr_t
    // keeps the sign of negative identifiers such as -2 when they are widened to a pointer.
    HWND child(const char* class_name, int id) {
        return CreateWindowExA(0, class_name, "", WS_CHILD, 0, 0, 10, 10, mw_context().frame,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }
};

// Goes through a full round for each of the three slots; removing hands back the stored pointer
// and leaves the slot reading null.
TEST_F(DriverWindowMap, SlotsHoldReadAndRemoveValues) {
    const HWND w = child("plain", 5);
    int value = 0;
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        mw_window_prop_set(w, slot, &value);
        EXPECT_EQ(mw_window_prop_get(w, slot), &value);
        EXPECT_EQ(mw_window_prop_remove(w, slot), &value);
        EXPECT_EQ(mw_window_prop_get(w, slot), nullptr);
    }
}

struct ClassCase {
    const char* what;
    const char* class_name;
    int id;
    int want_kind;
};
// A positive identifier makes a field, and a negative one is itself the kind, even an unlisted one
// such as -9. With identifier 0 the class name decides: "ostformx" still counts as a form, but
// "ostdlgxy" does not count as a dialog and falls to label.
const ClassCase kClasses[] = {
    {"form", "ostform", 0, MW_KIND_FORM},       {"dialog form", "ostdlg", 0, MW_KIND_FORM},
    {"long form name", "ostformx", 0, MW_KIND_FORM}, {"long dialog name", "ostdlgxy", 0, MW_KIND_LABEL},
    {"field", "plain", 7, MW_KIND_FIELD},       {"graph", "plain", -2, -2},
    {"other negative", "plain", -9, -9},
};

TEST_F(DriverWindowMap, ClassifiesByIdentifierAndClass) {
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.what);
        // Left uninitialised, so the values checked below have to be written by the call,
        // including the zero selector and the null object.
        MwWindowClass got;
        wc_window_classify(child(c.class_name, c.id), &got);
        EXPECT_EQ(got.kind, c.want_kind);
        EXPECT_EQ(got.selector, 0);  // no driver record
        EXPECT_EQ(got.object, nullptr);
    }
}

// Before any note, 0xF800 is just a positive identifier and gives a field. Once it is noted,
// 0xF801 is an MDI form, while 0xF7FF, one below the noted value, is still a field.
TEST_F(DriverWindowMap, MdiChildrenAfterTheFirstNotedIdentifier) {
    MwWindowClass got;
    wc_window_classify(child("plain", 0xF800), &got);
    EXPECT_EQ(got.kind, MW_KIND_FIELD);
    wc_mdi_first_id_note(child("plain", 0xF800));
    // Had this second note replaced the first, 0xF801 would lie below 0xF900 and the next check
    // would see a field.
    wc_mdi_first_id_note(child("plain", 0xF900));  // only the first counts
    wc_window_classify(child("plain", 0xF801), &got);
    EXPECT_EQ(got.kind, MW_KIND_MDI_FORM);
    wc_window_classify(child("plain", 0xF7FF), &got);
    EXPECT_EQ(got.kind, MW_KIND_FIELD);
}

using ost_test::ScreenBuilder;

// Windows the driver made for a screen, classified back into their objects.
class DriverObjectWindows : public OpenFormTest {
protected:
    void TearDown() override {
        for (PiForm* form : forms_) pi_form_teardown(form);
        OpenFormTest::TearDown();
    }
    // Walks the screen's box list and returns the first box that has any of the given flag bits,
    // or null if there is none. The screens here have one box of the kind looked for.
    static BoxObject* box_with(ScreenRecord* s, uint32_t flag) {
        for (BoxObject* b = s->boxes; b != nullptr; b = b->next)
            if ((b->flags & flag) != 0) return b;
        return nullptr;
    }
    // The index is a zero-based occurrence and is not checked against the array's size. An element
    // without a driver record gives null instead of a window.
    static HWND element_window(FieldRecord* field, int index) {
        FieldDriverRecord* record = mw_field_record(pi_elem_display(&field->elements[index]));
        return record != nullptr ? record->window : nullptr;
    }
};

// One screen supplies an MDI form, an array field, a label and a tab deck, and the mapping is
// tested in both directions: window to objects, then object to window.
TEST_F(DriverObjectWindows, EachWindowClassifiesIntoItsObjectAndBack) {
    ScreenRecord* s = push(ScreenBuilder("map", 24, 60)
                               .field("item", 2, 2, 8)
                               .array(6)
                               .label(10, 2, "Note")
                               .deck(12, 2, 20, 40)
                               .card("c1", "First"));
    PiForm* form = open(s);
    ASSERT_NE(form, nullptr);
    FieldRecord* item = scr_field_of(s, 1);
    ASSERT_NE(item, nullptr);
    TextArea* note = xi_screen_first_label(s);
    BoxObject* deck = box_with(s, BOX_TAB_DECK);
    ASSERT_NE(deck, nullptr);
    const HWND form_window = mw_form_window(form);
    // Index 4 is the fifth occurrence, chosen over the first so that a classification that ignored
    // the occurrence would be noticed.
    const HWND fifth = element_window(item, 4);
    const HWND label = mw_label_record(pi_label_of(note))->window;
    const HWND tabs = mw_graph_node(pi_graph_of(deck))->tab_window;
    ASSERT_NE(fifth, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(tabs, nullptr);

    // What a window should classify into: the driver's record, the object that record serves, and
    // the screen-level owner of that object.
    struct Want {
        const char* what;
        HWND window;
        int kind, selector;
        void* record;
        void* object;
        void* owner;
        int occurrence;
    };
    PiFieldDisplay* display = pi_elem_display(&item->elements[4]);
    // For the field window the object is the element's display and the owner the whole field, so
    // the occurrence is needed to tell elements apart; it is 0 in the other rows. The deck's
    // window classifies as -4 with the graph selector.
    const Want wants[] = {
        {"form (an MDI child)", form_window, MW_KIND_MDI_FORM, 0, mw_form_record(form), form, s, 0},
        {"occurrence 5", fifth, MW_KIND_FIELD, 2, mw_field_record(display), display, item, 4},
        {"label", label, MW_KIND_LABEL, 8, mw_label_record(pi_label_of(note)), pi_label_of(note), note, 0},
        {"tab deck", tabs, -4, MW_SELECTOR_GRAPH, mw_graph_node(pi_graph_of(deck)), pi_graph_of(deck), deck, 0},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.what);
        MwWindowClass got;
        wc_window_classify(w.window, &got);
        EXPECT_EQ(got.window, w.window);
        EXPECT_EQ(got.kind, w.kind);
        EXPECT_EQ(got.selector, w.selector);
        EXPECT_EQ(got.driver_record, w.record);
        EXPECT_EQ(got.object, w.object);
        EXPECT_EQ(got.owner, w.owner);
        EXPECT_EQ(got.occurrence, w.occurrence);
    }

    // The element behind a window: only field widgets have one.
    EXPECT_EQ(wc_window_element(fifth), &item->elements[4]);
    for (HWND other : {form_window, label, tabs}) EXPECT_EQ(wc_window_element(other), nullptr);

    // And from the objects to their windows.
    ExtRecord* found = nullptr;
    // Besides the window, this call hands back the field's extension record through the last
    // argument. The next lookup passes that record in as the third argument and must find its
    // window the same way.
    EXPECT_EQ(wc_object_window(item, 4, nullptr, &found), fifth);
    EXPECT_EQ(found, xi_ext_find_obj(item, PI_FORM_EXT_CODE));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(wc_object_window(item, 1, found, nullptr), element_window(item, 1));
    // The array has six elements, indexes 0 to 5. 6 is the first one past the end, and like 99 and
    // -1 it falls back to element 0.
    for (int outside : {99, 6, -1}) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(wc_object_window(item, outside, nullptr, nullptr), element_window(item, 0));
    }
    EXPECT_EQ(wc_object_window(s, 0, nullptr, nullptr), form_window);
    EXPECT_EQ(wc_object_window(note, 0, nullptr, nullptr), label);
    EXPECT_EQ(wc_object_window(deck, 0, nullptr, nullptr), tabs);
    // A null object is accepted and has no window.
    EXPECT_EQ(wc_object_window(nullptr, 0, nullptr, nullptr), nullptr);
}

// A grid is a single window for its whole box, so looking it up with index 0 or 2 gives the same
// handle, unlike an array field with a window for each element.
TEST_F(DriverObjectWindows, AGridWindowIsItsBoxsWindowWhateverTheIndex) {
    ScreenBuilder::GridSettings settings;
    settings.rows = 3;
    settings.width = 16;
    ScreenRecord* s = push(
        ScreenBuilder("grid", 24, 60).field("a", 3, 2, 6).array(3).grid(1, 1, 5, 30).grid_settings(settings).grid_columns({1}));
    open(s);
    BoxObject* box = box_with(s, BOX_GRID);
    ASSERT_NE(box, nullptr);
    MwGraphNode* node = mw_graph_node(pi_graph_of(box));
    ASSERT_NE(node, nullptr);
    const HWND grid = node->grid_window;
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(GetDlgCtrlID(grid), MW_GRID_CONTROL_ID);
    MwWindowClass got;
    wc_window_classify(grid, &got);
    // The control identifier serves directly as the kind, as with the negative identifiers in the
    // table above.
    EXPECT_EQ(got.kind, MW_GRID_CONTROL_ID);
    EXPECT_EQ(got.selector, MW_SELECTOR_GRAPH);
    EXPECT_EQ(got.driver_record, node);
    EXPECT_EQ(got.object, pi_graph_of(box));
    EXPECT_EQ(got.owner, box);
    for (int index : {0, 2}) EXPECT_EQ(wc_object_window(box, index, nullptr, nullptr), grid);
}

}  // namespace

namespace {

using ost_test::ScreenBuilder;

// The three slots are window properties under the names "extoff", "fncoff"
// and "edioff": code that names them (the ActiveX container) meets the driver.
TEST_F(DriverWindowMap, TheSlotsAreThePropertiesOfTheirNames) {
    const HWND w = child("plain", 6);
    int values[3] = {};
    const char* names[3] = {"extoff", "fncoff", "edioff"};
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(names[slot]);
        mw_window_prop_set(w, slot, &values[slot]);
        EXPECT_EQ(GetPropA(w, names[slot]), &values[slot]);
        // Stores a different pointer from the one just set, slot 2 wrapping round to values[0], so
        // a driver that answered from a remembered value would fail.
        SetPropA(w, names[slot], &values[(slot + 1) % 3]);
        EXPECT_EQ(mw_window_prop_get(w, slot), &values[(slot + 1) % 3]);
    }
    // The hover window is a single remembered handle, and setting null clears it.
    mw_hover_window_set(w);
    EXPECT_EQ(mw_hover_window_get(), w);
    mw_hover_window_set(nullptr);
    EXPECT_EQ(mw_hover_window_get(), nullptr);
}

// A dialog form (class "ostdlg", identifier 0) classifies as a form with its
// record, form and screen, while MDI children have been noted.
TEST_F(DriverObjectWindows, ADialogFormWindowClassifiesAsAFormWithItsObjects) {
    // Opened first so that an MDI child exists, and its identifier has been noted, before the
    // dialog is classified.
    PiForm* below = open(push(ScreenBuilder("below", 6, 30)));
    ASSERT_NE(below, nullptr);
    ScreenRecord* s = push(ScreenBuilder("above", 5, 20));
    // The dialog setting has to be on the screen before it is opened, because the kind of window
    // is chosen then.
    xi_screen_dialog_set(s, 1);
    PiForm* dialog = open(s);
    ASSERT_NE(dialog, nullptr);
    const HWND window = mw_form_window(dialog);
    ASSERT_NE(window, nullptr);
    // A precondition of the test: with identifier 0 neither the field range nor the MDI range
    // applies, and the class name has to decide.
    ASSERT_EQ(GetDlgCtrlID(window), 0);
    MwWindowClass got;
    wc_window_classify(window, &got);
    EXPECT_EQ(got.kind, MW_KIND_FORM);
    EXPECT_EQ(got.selector, 0);
    EXPECT_EQ(got.driver_record, mw_form_record(dialog));
    EXPECT_EQ(got.object, dialog);
    EXPECT_EQ(got.owner, s);
    // The form underneath must still come out as an MDI child while the dialog is open.
    wc_window_classify(mw_form_window(below), &got);
    EXPECT_EQ(got.kind, MW_KIND_MDI_FORM);
    EXPECT_EQ(wc_object_window(s, 0, nullptr, nullptr), window);
}

}  // namespace
