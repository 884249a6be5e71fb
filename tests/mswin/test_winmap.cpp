// Window properties and the classification of windows.
#include <gtest/gtest.h>

#include <string>

#include "mswin/mwdriver.h"
#include "mswin/mwwinmap.h"
#include "pi/pidriver.h"
#include "sm_pi.h"
#include "support/mswin_harness.h"

namespace {

class DriverWindowMap : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        WNDCLASSA probe{};
        probe.lpfnWndProc = DefWindowProcA;
        probe.cbWndExtra = sizeof(LONG_PTR);
        for (const char* name : {"ostformx", "ostdlgxy", "plain"}) {
            probe.lpszClassName = name;
            RegisterClassA(&probe);
        }
    }
    void TearDown() override {
        wc_mdi_first_id_note(nullptr);
        mswin_test_forget();
    }
    HWND child(const char* class_name, int id) {
        return CreateWindowExA(0, class_name, "", WS_CHILD, 0, 0, 10, 10, mw_context().frame,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }
};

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
const ClassCase kClasses[] = {
    {"form", "ostform", 0, MW_KIND_FORM},       {"dialog form", "ostdlg", 0, MW_KIND_FORM},
    {"long form name", "ostformx", 0, MW_KIND_FORM}, {"long dialog name", "ostdlgxy", 0, MW_KIND_LABEL},
    {"field", "plain", 7, MW_KIND_FIELD},       {"graph", "plain", -2, -2},
    {"other negative", "plain", -9, -9},
};

TEST_F(DriverWindowMap, ClassifiesByIdentifierAndClass) {
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.what);
        MwWindowClass got;
        wc_window_classify(child(c.class_name, c.id), &got);
        EXPECT_EQ(got.kind, c.want_kind);
        EXPECT_EQ(got.selector, 0);  // no driver record
        EXPECT_EQ(got.object, nullptr);
    }
}

TEST_F(DriverWindowMap, GraphWindowsWithARecordHaveTheGraphSelector) {
    int record = 0;
    for (int id : {-3, -4}) {
        SCOPED_TRACE(id);
        const HWND w = child("plain", id);
        mw_window_prop_set(w, 0, &record);
        MwWindowClass got;
        wc_window_classify(w, &got);
        EXPECT_EQ(got.selector, MW_SELECTOR_GRAPH);
        EXPECT_EQ(got.driver_record, &record);
    }
    for (int id : {-2, -101}) {
        SCOPED_TRACE(id);
        const HWND w = child("plain", id);
        SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(&record));
        MwWindowClass got;
        wc_window_classify(w, &got);
        EXPECT_EQ(got.selector, MW_SELECTOR_GRAPH);
    }
}

TEST_F(DriverWindowMap, MdiChildrenAfterTheFirstNotedIdentifier) {
    MwWindowClass got;
    wc_window_classify(child("plain", 0xF800), &got);
    EXPECT_EQ(got.kind, MW_KIND_FIELD);
    wc_mdi_first_id_note(child("plain", 0xF800));
    wc_mdi_first_id_note(child("plain", 0xF900));  // only the first counts
    wc_window_classify(child("plain", 0xF801), &got);
    EXPECT_EQ(got.kind, MW_KIND_MDI_FORM);
    wc_window_classify(child("plain", 0xF7FF), &got);
    EXPECT_EQ(got.kind, MW_KIND_FIELD);
}

}  // namespace
