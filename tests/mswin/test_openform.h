// Screens opened through the presentation layer over the driver: a fresh
// driver per test, screens pushed on the screen manager's stack and their
// forms opened with their windows, labels and widgets (op 768 and what the
// open pass sends after it), all closed again at the end.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "mswin/mwdriver.h"
#include "mswin/mwform.h"
#include "pi/picolors.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/piqueue.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "winsys/testing.h"

class OpenFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        pi_colors_fetch();  // the basic colours' texts, as the layer's start-up takes them
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
        pi_inputq_clear();
    }
    void TearDown() override {
        for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) close(*it);
        forms_.clear();
        while (pushed_-- > 0) stack_.pop();
        pi_inputq_clear();
        msg_no_display = previous_no_display_;
        mswin_test_forget();
    }

    ScreenRecord* push(ost_test::ScreenBuilder b) {
        ++pushed_;
        return stack_.push(b.build());
    }
    // The screen's form with its window, labels and widgets made.
    PiForm* open(ScreenRecord* screen) {
        PiForm* form = pi_form_new(screen);
        EXPECT_NE(form, nullptr);
        if (form == nullptr) return nullptr;
        forms_.push_back(form);
        EXPECT_EQ(pi_form_open_window(form), 0);
        winsys::run_until_idle();
        return form;
    }
    // Closes the form's window with its labels and widgets and frees the form.
    static void close(PiForm* form) {
        pi_form_teardown(form);
        pi_form_destroy(form, 0);
    }
    static int op(int code, int arg, void* data) { return wc_driver_entry(code, arg, data); }
    // Shows the form's window and a widget's, and lets the painting run.
    static void show_widget(PiForm* form, HWND widget) {
        ShowWindow(mw_form_window(form), SW_SHOW);
        ShowWindow(widget, SW_SHOW);
        winsys::run_until_idle();
    }
    // Sends WM_DRAWITEM for an owner-drawn button to its form, into the
    // button's own device context.
    static void draw_button(PiForm* form, HWND button, UINT action, UINT state) {
        HDC dc = GetDC(button);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.CtlID = static_cast<UINT>(GetDlgCtrlID(button));
        item.itemAction = action;
        item.itemState = state;
        item.hwndItem = button;
        item.hDC = dc;
        GetClientRect(button, &item.rcItem);
        SendMessageA(mw_form_window(form), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        ReleaseDC(button, dc);
    }
    static std::string class_of(HWND window) {
        char name[64] = {};
        GetClassNameA(window, name, sizeof name);
        return name;
    }
    static std::string text_of(HWND window) {
        char text[256] = {};
        GetWindowTextA(window, text, sizeof text);
        return text;
    }
    static std::string lowercase(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    // The extent of a text in a font, measured in a window.
    static SIZE extent_in(HWND measured_in, HFONT font, const std::string& text) {
        HDC dc = GetDC(measured_in);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(measured_in, dc);
        return size;
    }
    static SIZE window_size(HWND window) {
        RECT r{};
        GetWindowRect(window, &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }

    ost_test::StackedScreens stack_;
    int pushed_ = 0;
    std::vector<PiForm*> forms_;
    int previous_no_display_ = 0;
};
