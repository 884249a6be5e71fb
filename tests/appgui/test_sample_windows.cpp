// The sample application in windows: ostrun32 "-gui" on the sample, run in
// this process by run_app over the program's own start-up and its default
// installer (the Windows driver), with scripts of user input played where
// the runtime waits for input.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/msgdisplay.h"
#include "foundation/pngimage.h"
#include "foundation/startup.h"
#include "foundation/statusbar.h"
#include "interaction/selgroup.h"
#include "mswin/mwcontext.h"
#include "mswin/mwform.h"
#include "mswin/mwgridhost.h"
#include "mswin/mwmsgline.h"
#include "pi/piform.h"
#include "pi/pimouse.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "support/childrun.h"
#include "support/mswin_harness.h"
#include "support/ptyprogram.h"
#include "support/samplewindows.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"
#include "support/vtscreen.h"
#include "support/winsys_harness.h"
#include "winsys/frame.h"
#include "winsys/testing.h"
#include "xserver.h"

namespace {

using ost_test::env_dir;

class SampleInWindows : public ost_test::SampleInWindowsTest {
protected:
    SampleInWindows() : SampleInWindowsTest("OST_SAMPLE_IN_A_CHILD") {}
    void SetUp() override {
        if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
        SampleInWindowsTest::SetUp();
    }
};

// The start screen's form window and the widget of a field on it.
HWND start_form() {
    HWND client = mw_context().mdi_client;
    return client != nullptr ? winsys::find(client, "ostform", "Stock items") : nullptr;
}
HWND field_widget(const char* name) {
    HWND form = start_form();
    return form != nullptr ? winsys::find(form, "KAVEXmultitext", sm_n_fldno(name)) : nullptr;
}
std::string field_value(const char* name) {
    char value[256] = "";
    sm_n_getfield(value, name);
    std::string text = value;
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}
// The field number of the current field, 0 when none.
int current_field() {
    ScreenRecord* s = scr_current();
    return s != nullptr && s->current_element != nullptr ? s->current_element->field_number : 0;
}
// A window's rectangle in its parent's client coordinates.
RECT rect_in_parent(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The close confirmation: the question of the runtime's close command, in
// the driver's dialog with the buttons Yes and No.
struct Confirmation {
    bool shown = false;
    std::string text;
    std::vector<std::string> buttons;
    bool frame_enabled = true;
};

Confirmation look_at_confirmation() {
    Confirmation c;
    HWND dialog = winsys::find(nullptr, "#32770", 0);
    if (dialog == nullptr || !IsWindowVisible(dialog)) return c;
    c.shown = true;
    char text[256] = {};
    GetDlgItemTextA(dialog, 0xFFFF, text, sizeof text);
    c.text = text;
    for (int id : {IDYES, IDNO}) {
        GetDlgItemTextA(dialog, id, text, sizeof text);
        c.buttons.emplace_back(text);
    }
    c.frame_enabled = IsWindowEnabled(mw_context().frame) != FALSE;
    return c;
}


// What the script saw, step by step.
struct StartScreen {
    std::string tree;
    HWND form = nullptr;
    HWND form_parent = nullptr;
    std::string form_title;
    std::string screen_title;
    std::vector<std::string> labels;
    std::vector<RECT> label_rects;
    std::vector<bool> widgets_visible;
    std::vector<int> widget_ids;
    std::vector<RECT> widget_rects;
    int16_t cell_width = 0;
};

StartScreen look_at_start_screen() {
    StartScreen s;
    s.tree = winsys::tree();
    s.form = start_form();
    s.form_parent = GetParent(s.form);
    char text[256] = {};
    GetWindowTextA(s.form, text, sizeof text);
    s.form_title = text;
    PiForm* pi = pi_form_of(10, scr_current());
    char title[256] = {};
    s.screen_title = pi_form_title(pi, title);
    int16_t cell_height = 0;
    pi_form_cell_size(pi, &s.cell_width, &cell_height);
    // The labels in screen order: by their places, not by z-order (the first
    // object of a screen lies lowest).
    std::vector<std::pair<RECT, std::string>> labels;
    for (HWND c = GetWindow(s.form, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        char name[64] = {};
        GetClassNameA(c, name, sizeof name);
        if (std::string(name) != "Static" || GetDlgCtrlID(c) != 0) continue;
        GetWindowTextA(c, text, sizeof text);
        labels.emplace_back(rect_in_parent(c), text);
    }
    std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) {
        return a.first.top != b.first.top ? a.first.top < b.first.top : a.first.left < b.first.left;
    });
    for (const auto& [rect, label] : labels) {
        s.labels.push_back(label);
        s.label_rects.push_back(rect);
    }
    for (const char* field : {"item", "descr", "qty"}) {
        HWND widget = field_widget(field);
        s.widgets_visible.push_back(widget != nullptr && IsWindowVisible(widget) != FALSE);
        s.widget_ids.push_back(widget != nullptr ? GetDlgCtrlID(widget) : -1);
        s.widget_rects.push_back(widget != nullptr ? rect_in_parent(widget) : RECT{});
    }
    return s;
}

struct FieldSeen {
    std::string value;
    bool drawn = false;
    bool current = false;  // the screen manager's current field
    bool focus = false;    // the keyboard focus is its widget
    bool caret = false;    // a caret is shown in its widget
};

FieldSeen look_at_field(const char* name) {
    FieldSeen seen;
    HWND widget = field_widget(name);
    seen.value = field_value(name);
    // The widget draws the element's text, blanks to its length included.
    for (const winsys::PaintCall& call : widget != nullptr ? winsys::paint_log(widget) : std::vector<winsys::PaintCall>{}) {
        std::string text = call.text;
        text.erase(text.find_last_not_of(' ') + 1);
        if (call.what == "text" && !seen.value.empty() && text == seen.value) seen.drawn = true;
    }
    seen.current = current_field() == sm_n_fldno(name);
    seen.focus = widget != nullptr && GetFocus() == widget;
    const winsys::CaretState caret = winsys::caret();
    seen.caret = widget != nullptr && caret.shown && caret.owner == widget;
    return seen;
}

// Where the snapshot is probed, on the desktop.
struct Probes {
    RECT client{};
    RECT form{};
    RECT widget{};
    // The labels "Item number:" and the heading "Stock items" (HILIGHT).
    std::vector<RECT> labels;
};

Probes probe_places() {
    Probes p;
    GetWindowRect(mw_context().mdi_client, &p.client);
    HWND form = start_form();
    GetClientRect(form, &p.form);
    MapWindowPoints(form, nullptr, reinterpret_cast<POINT*>(&p.form), 2);
    HWND widget = field_widget("descr");
    GetClientRect(widget, &p.widget);
    MapWindowPoints(widget, nullptr, reinterpret_cast<POINT*>(&p.widget), 2);
    for (const char* text : {"Item number:", "Stock items"}) {
        RECT r{};
        GetWindowRect(winsys::find(form, "Static", text), &r);
        p.labels.push_back(r);
    }
    return p;
}

// One run of the sample through a script, as a user goes: look at the start
// screen, type into "item", Tab and back, a value out of range, a snapshot,
// and Alt+F4 answered Yes.
TEST_F(SampleInWindows, TheSampleRunsInWindowsFromItsStartScreenToAltF4) {
    const int gdi_before = winsys::gdi_object_count();
    const std::string snap = work_.file("snap.png");
    std::string frame_title;
    std::string message_title;
    StartScreen start;
    FieldSeen typed, refused, tabbed, back, after_error;
    Probes places;
    bool snapped = false;
    Confirmation confirmation;

    winsys::Script steps;
    steps.check([&] {
        char title[64] = {};
        GetWindowTextA(mw_context().frame, title, sizeof title);
        frame_title = title;
        message_title = sm_msg_get(SM_MESSAGE_TITLE);
        start = look_at_start_screen();
    });
    steps.type("12").check([&] { typed = look_at_field("item"); });
    steps.type("ab").check([&] { refused = look_at_field("item"); });
    steps.key(VK_TAB).check([&] { tabbed = look_at_field("descr"); });
    steps.key(VK_TAB, winsys::kShift).check([&] { back = look_at_field("item"); });
    // Emptied, then a value out of the range 1 to 9999.
    steps.key(VK_END).key(VK_BACK).key(VK_BACK).type("0").key(VK_TAB).answer_box(IDOK);
    steps.check([&] { after_error = look_at_field("item"); });
    steps.check([&] {
        places = probe_places();
        snapped = winsys::save_png(winsys::snapshot(), snap);
        // CI keeps the picture.
        if (const char* dir = std::getenv("WINSYS_ARTIFACTS"); dir != nullptr && *dir != '\0')
            winsys::save_png(winsys::snapshot(), std::string(dir) + "/SampleInWindows.snap.png");
    });
    steps.key(VK_F4, winsys::kAlt);
    steps.check([&] { confirmation = look_at_confirmation(); });
    steps.key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);

    // The start screen: an "ostform" MDI child of the MDI client in the frame,
    // titled as the screen; its labels static windows with identifier 0 and
    // their texts, in column 2; its text fields text widgets whose
    // identifiers are their field numbers, in column 16.
    EXPECT_EQ(frame_title, "Stock");
    ASSERT_NE(start.form, nullptr) << start.tree;
    EXPECT_EQ(start.screen_title, "Stock items");
    EXPECT_EQ(start.form_title, start.screen_title);
    EXPECT_EQ(start.labels, (std::vector<std::string>{"Stock items", "Item number:", "Description:", "Quantity:",
                                                      "F2 save  F3 find  F4 list  F5 clear  F6 report  F7 orders  F10 menu",
                                                      "F8 delete  Ctrl-U empty a field (Ctrl+Del in windows)  Esc leave"}))
        << start.tree;
    ASSERT_GT(start.cell_width, 0);
    for (const RECT& r : start.label_rects) EXPECT_EQ(r.left, 2 * start.cell_width) << start.tree;
    EXPECT_EQ(start.widget_ids, (std::vector<int>{1, 2, 3})) << start.tree;
    for (size_t i = 0; i < start.widget_rects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(start.widgets_visible[i]) << start.tree;
        EXPECT_EQ(start.widget_rects[i].left, 16 * start.cell_width) << start.tree;
        // On the row of its label ("Item number:" and the rest).
        const RECT& label = start.label_rects[i + 1];
        const LONG middle = (label.top + label.bottom) / 2;
        EXPECT_LE(start.widget_rects[i].top, middle) << start.tree;
        EXPECT_GE(start.widget_rects[i].bottom, middle) << start.tree;
    }

    // Typing, digits only, Tab and Shift+Tab.
    EXPECT_EQ(typed.value, "12");
    EXPECT_TRUE(typed.drawn);
    EXPECT_TRUE(typed.current);
    EXPECT_EQ(refused.value, "12");
    EXPECT_TRUE(tabbed.current);
    EXPECT_TRUE(tabbed.focus);
    EXPECT_TRUE(tabbed.caret);
    EXPECT_TRUE(back.current);
    EXPECT_TRUE(back.focus);
    EXPECT_TRUE(back.caret);

    // The value out of range: an error box with the message title of the
    // message file as caption; the cursor and the focus stay in "item".
    ASSERT_EQ(winsys::message_boxes().size(), 1u);
    const winsys::MessageBoxCall& box = winsys::message_boxes()[0];
    EXPECT_EQ(box.text, "ERROR: Value out of range");
    EXPECT_EQ(box.type, MB_ICONERROR);
    EXPECT_EQ(box.caption, message_title);
    EXPECT_EQ(after_error.value, "0");
    EXPECT_TRUE(after_error.current);
    EXPECT_TRUE(after_error.focus);

    // The snapshot read back: the workspace of the MDI client below the
    // form, the face colour on the form, the field's background inside its
    // widget, and text pixels where a label stands.
    ASSERT_TRUE(snapped);
    PngImage* image = png_image_read(snap.c_str());
    ASSERT_NE(image, nullptr);
    auto at = [&](LONG x, LONG y) {
        const uint8_t* p = image->pixels + (static_cast<size_t>(y) * image->width + static_cast<size_t>(x)) * 3;
        return RGB(p[0], p[1], p[2]);
    };
    EXPECT_EQ(at(places.client.left + 2, places.client.bottom - 3), GetSysColor(COLOR_APPWORKSPACE));
    // The screens' white on black takes the window system's colours (the
    // sample's initialisation file leaves both colours empty): the 3-D face
    // on the form, the window colour inside a text widget.
    EXPECT_EQ(at(places.form.right - 4, places.form.bottom - 4), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(at(places.widget.right - 3, (places.widget.top + places.widget.bottom) / 2), GetSysColor(COLOR_WINDOW));
    // Each label's background is its commonest colour; its text the rest:
    // dark text on the face colour, as the window system draws a label. The
    // heading's bright white takes the system's colours as well (the file
    // leaves "hi_white" empty too), so it stays readable on the face.
    ASSERT_EQ(places.labels.size(), 2u);
    for (const RECT& label : places.labels) {
        SCOPED_TRACE(label.top);
        std::map<COLORREF, int> colours;
        for (LONG y = label.top; y < label.bottom; ++y)
            for (LONG x = label.left; x < label.right; ++x) ++colours[at(x, y)];
        int most = 0;
        for (const auto& [colour, count] : colours) most = std::max(most, count);
        const int all = (label.right - label.left) * (label.bottom - label.top);
        EXPECT_GT(all - most, 20);
        EXPECT_EQ(colours[GetSysColor(COLOR_BTNFACE)], most);
        int dark = 0;
        for (const auto& [colour, count] : colours)
            if (GetRValue(colour) + GetGValue(colour) + GetBValue(colour) < 3 * 96) dark += count;
        EXPECT_GT(dark, 20);
    }
    png_image_free(image);

    // Alt+F4: the question in the driver's dialog, the frame disabled under
    // it; Yes ends the run, the driver shut down with every GDI object.
    EXPECT_TRUE(confirmation.shown);
    EXPECT_EQ(confirmation.text, "Exit the application?");
    EXPECT_EQ(confirmation.buttons, (std::vector<std::string>{"&Yes", "&No"}));
    EXPECT_FALSE(confirmation.frame_enabled);
    EXPECT_EQ(mw_context().frame, nullptr);
    EXPECT_EQ(winsys::gdi_object_count(), gdi_before);
}

// ---- ostrun32 as a process -------------------------------------------------------------------

// The environment of ostrun32 on the sample, as scripts/run.sh gives it,
// headless (no display), with the settings added.
std::vector<std::string> sample_environment(const std::string& examples, const std::vector<std::string>& settings) {
    std::vector<std::string> env = {"SMBASE=" + env_dir("OST_BASE_DIR"), "TERM=xterm", "PATH=/usr/bin:/bin",
                                    "ASAN_OPTIONS=detect_leaks=0", "SMFLIBS=" + examples + "/sample.lib",
                                    "SMPATH=" + examples + "|" + env_dir("OST_BASE_DIR"), "SMINITZEL=sample.zel"};
    env.insert(env.end(), settings.begin(), settings.end());
    return env;
}

// The user's input of the run above in the script's text form.
constexpr const char* kSampleScript =
    "; the sample in windows, as a user goes\n"
    "type \"12\"\n"
    "type \"ab\"\n"
    "key Tab\n"
    "key Tab shift\n"
    "key End\n"
    "key Back\n"
    "key Back\n"
    "type \"0\"\n"
    "key Tab\n"
    "answer_box IDOK\n"
    "snap sample\n"
    "key Escape\n"
    "answer_box IDYES\n";

TEST(SampleInWindowsProcess, TheScriptInItsTextFormLeavesItsPicturesAndEndsWithZero) {
    const std::string examples = env_dir("OST_BINARY_DIR") + "/examples";
    if (!std::filesystem::exists(examples + "/sample.lib")) GTEST_SKIP() << "the sample application is not built";
    winsys::Script parsed;
    std::string error;
    ASSERT_TRUE(winsys::parse_script(kSampleScript, &parsed, &error)) << error;
    ost_test::TempDir work;
    const std::string script = work.write("sample.txt", kSampleScript);
    const std::string shots = work.path() + "/shots";
    std::filesystem::create_directory(shots);
    ost_test::PtyProgram p({env_dir("OST_BINARY_DIR") + "/app/ostrun32", "-gui", "stock", "-ini", examples + "/sample.ini"},
                           sample_environment(examples, {"WINSYS_SCRIPT=" + script, "WINSYS_SHOTS=" + shots,
                                                         "WINSYS_DISPLAY=none"}),
                           work.path(), ost_test::PtyProgram::Input::kDevNull);
    EXPECT_EQ(p.wait_exit(), 0) << p.output() << p.errors();
    // "snap sample" leaves sample.png; Esc asks "Leave without saving the
    // typed values?", which answer_box IDYES answers.
    for (const char* name : {"screen.png", "sample.png"}) {
        SCOPED_TRACE(name);
        PngImage* image = png_image_read((shots + "/" + name).c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 1024u);
        EXPECT_EQ(image->height, 768u);
        png_image_free(image);
    }
    EXPECT_FALSE(std::filesystem::exists(shots + "/shot-0001.png"));
}

// Values typed and not saved are never lost without the question in windows
// either: after the report into its file (F6), and after the viewer, whose
// Print dialog Esc closes alone (the viewer stays until the next Esc).
TEST_F(SampleInWindows, EscAfterTheReportAndTheViewersPrintDialogStillAsks) {
    Confirmation after_report, after_viewer;
    std::string with_viewer, print_caption, after_print, after_viewer_closed;
    auto current_name = [] {
        ScreenRecord* s = scr_current();
        return std::string(s != nullptr && s->name != nullptr ? s->name : "");
    };
    winsys::Script steps;
    steps.type("7").key(VK_TAB).type("Bolts").key(VK_F6).key(VK_ESCAPE);
    steps.check([&] { after_report = look_at_confirmation(); });
    steps.key(VK_RETURN);   // No, the default
    steps.key('S', winsys::kAlt).key('V');
    steps.check([&] { with_viewer = current_name(); });
    steps.key(VK_F2);
    steps.check([&] {
        char caption[64] = {};
        if (HWND dialog = winsys::find(nullptr, "#32770", 0)) GetWindowTextA(dialog, caption, sizeof caption);
        print_caption = caption;
    });
    steps.key(VK_ESCAPE);
    steps.check([&] { after_print = current_name(); });
    steps.key(VK_ESCAPE);
    steps.check([&] { after_viewer_closed = current_name(); });
    steps.key(VK_ESCAPE);
    steps.check([&] { after_viewer = look_at_confirmation(); });
    // The script answers the runtime's own question as a user does: Yes
    // leaves.
    steps.answer_box(IDYES);
    EXPECT_EQ(run(steps), 0);

    EXPECT_TRUE(after_report.shown);
    EXPECT_EQ(after_report.text, "Leave without saving the typed values?");
    EXPECT_EQ(with_viewer, "dodiva");
    EXPECT_EQ(print_caption, "Print");
    EXPECT_EQ(after_print, "dodiva");
    EXPECT_EQ(after_viewer_closed, "stock");
    EXPECT_TRUE(after_viewer.shown);
    EXPECT_EQ(after_viewer.text, "Leave without saving the typed values?");
}

// ---- One user's keys in the terminal and in windows -----------------------------------------

// What a run of the sample left behind: the stock table's rows, the report
// file and the status line's message at the end.
struct RunResult {
    std::string rows;
    std::string report;
    std::string status;
};

// The rows a query prints on the sample's database in the folder (one row a
// line, columns separated by tabs).
std::string query_rows(const std::string& folder, const std::string& sql) {
    const std::string command = "cd '" + folder + "' && LC_ALL=C SMBASE='" + env_dir("OST_BASE_DIR") + "' '" +
                                env_dir("OST_BINARY_DIR") + "/tools/vdbsql' stockdb rows.sql > rows.txt 2>&1";
    std::FILE* out = std::fopen((folder + "/rows.sql").c_str(), "w");
    if (out == nullptr) return "(no query)";
    std::fputs((sql + "\n").c_str(), out);
    std::fclose(out);
    if (std::system(command.c_str()) != 0) return "(vdbsql failed)";
    const std::vector<uint8_t> bytes = ost_test::read_file(folder + "/rows.txt");
    return std::string(bytes.begin(), bytes.end());
}

std::string stock_rows(const std::string& folder) {
    return query_rows(folder, "SELECT item, descr, qty FROM stock ORDER BY item");
}

std::string file_text(const std::string& path) {
    const std::vector<uint8_t> bytes = ost_test::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// One step of the user: the bytes an xterm sends for it, and the same key in
// windows.
struct UserKey {
    std::string terminal;
    int vk;             // 0: text
    std::string text;   // typed text; "shift" with a key: Shift held
};

// The keys: typing into empty fields, Tab and Shift+Tab, F5 (the menu's
// Clear, by its accelerator in both), Home in the empty first field (the
// terminal's Home goes to the first field, the window driver's to the
// field's start: in the first field both are its start; over a value they
// differ, for the terminal's enters the field again and typing then replaces
// the value, the window driver's stays and typing inserts), End in the empty
// last field (the last field in the terminal, the field's end in windows:
// the same place there), F2 (save), F3 (find), F6 (the report into its file).
// Where the cursor lands when Tab enters a field that holds text differs on
// purpose: windows selects the text, as a desktop's edit control does.
const std::vector<UserKey> kUserKeys = {
    {"9", 0, "9"},         {"\t", VK_TAB, ""},         {"Nuts", 0, "Nuts"},      {"\x1b[15~", VK_F5, ""},
    {"\x1bOH", VK_HOME, ""}, {"17", 0, "17"},           {"\t", VK_TAB, ""},
    {"Bolts", 0, "Bolts"}, {"\t", VK_TAB, ""},         {"\x1b[F", VK_END, ""},  {"120", 0, "120"},
    {"\x1bOQ", VK_F2, ""}, {"\x1b[Z", VK_TAB, "shift"}, {"\x1b[Z", VK_TAB, "shift"}, {"\x1bOR", VK_F3, ""},
    {"\x1b[17~", VK_F6, ""},
};

RunResult run_in_the_terminal(const std::string& folder, const std::vector<UserKey>& keys = kUserKeys) {
    RunResult r;
    const std::string examples = env_dir("OST_BINARY_DIR") + "/examples";
    ost_test::PtyProgram p({env_dir("OST_BINARY_DIR") + "/app/ostrun32", "stock", "-ini", examples + "/sample.ini"},
                           sample_environment(examples, {}), folder);
    ost_test::VtScreen screen(25, 80);
    size_t fed = 0;
    auto settle = [&] {
        for (int quiet = 0; quiet < 3;) {
            const size_t before = p.output().size();
            p.read_some(100);
            quiet = p.output().size() == before ? quiet + 1 : 0;
        }
        screen.feed(std::string_view(p.output()).substr(fed));
        fed = p.output().size();
    };
    if (!p.wait_for("An item number from 1 to 9999")) return r;
    for (const UserKey& k : keys) {
        p.type(k.terminal);
        settle();
    }
    // The status field: the line below "Esc leave" as the screen shows it.
    int line = 0;
    while (line < 24 && screen.row(line).find("Esc leave") == std::string::npos) ++line;
    std::string status = screen.row(line + 1);
    status.erase(0, status.find_first_not_of(' '));
    status.erase(status.find_last_not_of(' ') + 1);
    r.status = status;
    p.type("\x18");   // Ctrl-X, then Enter: the application ends
    p.wait_for("Exit the application?");
    p.type("\r");
    p.wait_exit();
    r.rows = stock_rows(folder);
    r.report = file_text(folder + "/stockrep.txt");
    return r;
}

// The same keys typed in the terminal and in windows (headless) leave the same
// rows in the database, the same report file and the same final message.
TEST_F(SampleInWindows, OneUsersKeysDoTheSameInTheTerminalAndInWindows) {
    winsys::Script steps;
    for (const UserKey& k : kUserKeys) {
        if (k.vk == 0) steps.type(k.text);
        else steps.key(k.vk, k.text == "shift" ? winsys::kShift : 0);
    }
    RunResult in_windows;
    steps.check([&] { in_windows.status = field_value("status"); });
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    in_windows.rows = stock_rows(work_.path());
    in_windows.report = file_text(work_.path() + "/stockrep.txt");

    ost_test::TempDir terminal_work;
    const RunResult in_terminal = run_in_the_terminal(terminal_work.path());
    EXPECT_EQ(in_terminal.status, "The report is in stockrep.txt.");
    EXPECT_EQ(in_windows.status, in_terminal.status);
    EXPECT_EQ(in_terminal.rows, "17\tBolts\t120\n");
    EXPECT_EQ(in_windows.rows, in_terminal.rows);
    EXPECT_NE(in_terminal.report.find("Bolts"), std::string::npos) << in_terminal.report;
    EXPECT_EQ(in_windows.report, in_terminal.report);
}

// Tab into a value, then typing: the first character replaces it in both
// modes (windows selects the value; the terminal's fields start over when
// typing begins at their start), and the same keys save the same rows.
TEST_F(SampleInWindows, TypingAfterTabGivesTheSameValueInTheTerminalAndInWindows) {
    const std::vector<UserKey> keys = {
        {"7", 0, "7"},       {"\t", VK_TAB, ""},         {"Bolts", 0, "Bolts"}, {"\t", VK_TAB, ""},
        {"120", 0, "120"},   {"\t", VK_TAB, ""},         {"\t", VK_TAB, ""},    {"\t", VK_TAB, ""},
        {"150", 0, "150"},   {"\x1bOQ", VK_F2, ""},
    };
    winsys::Script steps;
    for (const UserKey& k : keys) {
        if (k.vk == 0) steps.type(k.text);
        else steps.key(k.vk, k.text == "shift" ? winsys::kShift : 0);
    }
    RunResult in_windows;
    steps.check([&] { in_windows.status = field_value("status"); });
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    in_windows.rows = stock_rows(work_.path());

    ost_test::TempDir terminal_work;
    const RunResult in_terminal = run_in_the_terminal(terminal_work.path(), keys);
    EXPECT_EQ(in_windows.status, "Saved item 7.");
    EXPECT_EQ(in_terminal.status, in_windows.status);
    EXPECT_EQ(in_windows.rows, "7\tBolts\t150\n");
    EXPECT_EQ(in_terminal.rows, in_windows.rows);
}

// Ctrl+B and Ctrl+D in a text field are no text: each rings the bell and
// stores nothing.
TEST_F(SampleInWindows, ControlKeysRingTheBellAndStoreNothing) {
    std::string typed;
    int beeps_before = 0, beeps_after = 0;
    std::string saved_status;
    winsys::Script steps;
    steps.type("60").key(VK_TAB).check([&] { beeps_before = winsys::beeps(); });
    steps.key('B', winsys::kCtrl).type("X").key('D', winsys::kCtrl).check([&] {
        typed = field_value("descr");
        beeps_after = winsys::beeps();
    });
    steps.key(VK_F2).check([&] { saved_status = field_value("status"); });
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    EXPECT_EQ(typed, "X");
    EXPECT_EQ(beeps_after - beeps_before, 2);
    EXPECT_EQ(saved_status, "Saved item 60.");
    EXPECT_EQ(stock_rows(work_.path()), "60\tX\t0\n");
}

void keep_picture(const char* name);

// With a changed customer name on the orders screen, every way out of the
// application asks what Esc asks, "Discard all changes?": the frame's close
// box and Alt+F4. Cancel, the default, stays with the change; OK ends the
// run and the change is not saved.
TEST_F(SampleInWindows, ClosingTheApplicationOverAChangedCustomerAsksToDiscard) {
    auto box_text = [] {
        HWND box = winsys::find(nullptr, "#32770", 0);
        char text[256] = {};
        if (box != nullptr && IsWindowVisible(box)) GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        return std::string(text);
    };
    std::string on_close, on_alt_f4, name_after_cancel;
    winsys::Script steps;
    steps.key(VK_F7).type("1").key(VK_F3).key(VK_TAB).type("Zed");
    steps.close("ostframe").check([&] { on_close = box_text(); });
    steps.check([] { keep_picture("SampleInWindows.close-discard.png"); });
    steps.key(VK_RETURN).check([&] {
        char name[64] = "";
        sm_n_getfield(name, "name");
        name_after_cancel = name;
        name_after_cancel.erase(name_after_cancel.find_last_not_of(' ') + 1);
    });
    steps.key(VK_F4, winsys::kAlt).check([&] { on_alt_f4 = box_text(); });
    steps.key(VK_TAB).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    EXPECT_EQ(on_close, "Discard all changes?");
    EXPECT_EQ(on_alt_f4, "Discard all changes?");
    EXPECT_EQ(name_after_cancel, "Zed");
    EXPECT_EQ(query_rows(work_.path(), "SELECT name FROM customers WHERE cust_id = 1"), "Ann Lee\n");
}

// The system menu bar's "Exit" (Ctrl+S, then the bar's item) over a changed
// customer asks what the close box asks: Cancel stays with the change; OK
// ends the run without saving it.
TEST_F(SampleInWindows, TheSystemMenusExitOverAChangedCustomerAsksToDiscard) {
    auto box_text = [] {
        HWND box = winsys::find(nullptr, "#32770", 0);
        char text[256] = {};
        if (box != nullptr && IsWindowVisible(box)) GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        return std::string(text);
    };
    std::string first, second, name_after_cancel;
    winsys::Script steps;
    steps.key(VK_F7).type("1").key(VK_F3).key(VK_TAB).type("Zed");
    steps.key('S', winsys::kCtrl);
    steps.menu("Exit").check([&] { first = box_text(); });
    steps.key(VK_RETURN).check([&] {
        char name[64] = "";
        sm_n_getfield(name, "name");
        name_after_cancel = name;
        name_after_cancel.erase(name_after_cancel.find_last_not_of(' ') + 1);
    });
    steps.menu("Exit").check([&] { second = box_text(); });
    steps.key(VK_TAB).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    EXPECT_EQ(first, "Discard all changes?");
    EXPECT_EQ(name_after_cancel, "Zed");
    EXPECT_EQ(second, "Discard all changes?");
    EXPECT_EQ(query_rows(work_.path(), "SELECT name FROM customers WHERE cust_id = 1"), "Ann Lee\n");
}

// On a small screen (420 x 260, the size of a main window that fills a
// desktop window) every box a user meets lies wholly on the screen, its
// title and its text whole: the message window's long message (F7 on the
// orders screen with nothing open) and the runtime's question (Alt+F4).
TEST_F(SampleInWindows, MessageBoxesLieWhollyOnASmallScreen) {
    winsys::WorldOptions small;
    small.width = 420;
    small.height = 260;
    mswin_test_fresh(small);
    struct Seen {
        std::string title, text;
        RECT box{};
        RECT text_rect{};
        int text_height = 0;   // what the text needs in the box's width
    };
    std::vector<Seen> seen;
    auto look = [&] {
        HWND box = winsys::find(nullptr, "#32770", 0);
        Seen s;
        if (box != nullptr && IsWindowVisible(box)) {
            char text[256] = {};
            GetWindowTextA(box, text, sizeof text);
            s.title = text;
            HWND label = GetDlgItem(box, 0xFFFF);
            GetWindowTextA(label, text, sizeof text);
            s.text = text;
            GetWindowRect(box, &s.box);
            GetWindowRect(label, &s.text_rect);
            HDC dc = GetDC(label);
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0)));
            RECT need{0, 0, s.text_rect.right - s.text_rect.left, 0};
            DrawTextA(dc, text, -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            SelectObject(dc, old);
            ReleaseDC(label, dc);
            s.text_height = need.bottom - need.top;
            keep_picture(("SampleInWindows.small-" + std::to_string(seen.size()) + ".png").c_str());
        }
        seen.push_back(s);
    };
    winsys::Script steps;
    steps.key(VK_F7).key(VK_F7).check(look);
    steps.key(VK_RETURN).key(VK_ESCAPE);
    steps.key(VK_F4, winsys::kAlt).check(look);
    steps.key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.text);
        EXPECT_FALSE(s.title.empty());
        EXPECT_GE(s.box.left, 0);
        EXPECT_GE(s.box.top, 0);
        EXPECT_LE(s.box.right, small.width);
        EXPECT_LE(s.box.bottom, small.height);
        EXPECT_GE(s.text_rect.bottom - s.text_rect.top, s.text_height) << "the text's lines all show";
    }
    EXPECT_NE(seen[0].text.find("There is nothing to close"), std::string::npos);
    EXPECT_EQ(seen[1].text, "Exit the application?");
}

// A headless run whose input ends before the program does (no script and no
// terminal, or a script that ends with the start screen still open) is closed
// as a user closes it: the sample's close asks "Exit the application?", which
// nobody answers, so the message loop is ended. The run says so and exits
// with status 3, never with an abort.
TEST(SampleInWindowsProcess, ARunWhoseInputEndsIsClosedWithAMessageAndStatusThree) {
    const std::string examples = env_dir("OST_BINARY_DIR") + "/examples";
    if (!std::filesystem::exists(examples + "/sample.lib")) GTEST_SKIP() << "the sample application is not built";
    const struct {
        const char* what;
        const char* script;   // null: no script
    } cases[] = {
        {"no script and no terminal", nullptr},
        {"a script that ends", "type \"7\"\nkey Tab\ntype \"Bolts\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ost_test::TempDir work;
        std::vector<std::string> settings = {"WINSYS_SHOTS=" + work.path(), "WINSYS_DISPLAY=none"};
        if (c.script != nullptr) settings.push_back("WINSYS_SCRIPT=" + work.write("script.txt", c.script));
        ost_test::PtyProgram p({env_dir("OST_BINARY_DIR") + "/app/ostrun32", "-gui", "stock", "-ini", examples + "/sample.ini"},
                               sample_environment(examples, settings), work.path(), ost_test::PtyProgram::Input::kDevNull);
        EXPECT_EQ(p.wait_exit(), 3) << p.output() << p.errors();
        EXPECT_NE(p.errors().find("waits for input with no script step left"), std::string::npos) << p.errors();
        EXPECT_NE(p.errors().find("exit status 3"), std::string::npos) << p.errors();
        EXPECT_EQ(p.errors().find("does not end"), std::string::npos) << p.errors();
    }
}

// ---- On a real display -----------------------------------------------------------------------

constexpr int kXScreenWidth = 1280;
constexpr int kXScreenHeight = 1024;
constexpr auto kPatience = std::chrono::seconds(30);

using wsd::output_of;
using wsd::xdotool;

bool wait_for_file(const std::string& path) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (access(path.c_str(), R_OK) != 0) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Asks until holds() is true or the patience is over, and returns the last
// answer: the run and the window manager take what is sent to them in real
// time, and a loaded machine only makes the test wait longer.
bool eventually(const std::function<bool()>& holds) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        if (holds()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// ostrun32 on the sample as a process on an Xvfb server of the test's own,
// as scripts/run.sh runs it, with its pictures in dir, and its window found
// by the frame's title (0 when none came).
struct SampleOnXvfb {
    wsd::XServer server;
    ost_test::TempDir dir;
    std::unique_ptr<ost_test::PtyProgram> manager;
    std::unique_ptr<ost_test::PtyProgram> program;
    unsigned long window = 0;
    // With a window manager: openbox on the server, started first; prepare,
    // when given, readies the folder (its database) before the program starts.
    explicit SampleOnXvfb(bool window_manager = false,
                          const std::function<void(const ost_test::TempDir&)>& prepare = nullptr) {
        if (!server.ok()) return;
        if (window_manager) start_window_manager();
        if (prepare) prepare(dir);
        const std::string examples = env_dir("OST_BINARY_DIR") + "/examples";
        program = std::make_unique<ost_test::PtyProgram>(
            std::vector<std::string>{env_dir("OST_BINARY_DIR") + "/app/ostrun32", "-gui", "stock", "-ini",
                                     examples + "/sample.ini"},
            sample_environment(examples, {"DISPLAY=" + server.display(), "WINSYS_SHOTS=" + dir.path()}), dir.path(),
            ost_test::PtyProgram::Input::kDevNull);
        const std::string id = xdotool(server.display(), "search --sync --name '^Stock$'");
        window = std::strtoul(id.c_str(), nullptr, 10);
    }
    // The window manager runs once the root window names its check window.
    // On a machine busy with other builds and tests openbox has been seen to
    // take more than half a minute to get there: the wait is long, and ends
    // as soon as the check window is named.
    void start_window_manager() {
        if (access("/usr/bin/openbox", X_OK) != 0) return;
        manager = std::make_unique<ost_test::PtyProgram>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                                         std::vector<std::string>{"DISPLAY=" + server.display(),
                                                                                  "HOME=" + dir.path(), "PATH=/usr/bin:/bin"},
                                                         dir.path(), ost_test::PtyProgram::Input::kDevNull);
        const auto end = std::chrono::steady_clock::now() + 4 * kPatience;
        while (output_of("DISPLAY=" + server.display() + " xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") ==
               std::string::npos) {
            if (std::chrono::steady_clock::now() > end) {
                manager.reset();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
};

// The path of the item field's widget from the frame.
constexpr const char* kItemPath = "ostframe/MDIClient/ostform/KAVEXmultitext#1";

// The same click and keys headless through run_app, then on a display of
// the test's own: the display's window is the frame without its caption and
// border (the window manager's), and the form in it equals the headless
// picture of the form.
TEST_F(SampleInWindows, OnARealDisplayTheScreenEqualsTheHeadlessSnapshot) {
    // Headless: a click into "item", 7 typed and F3 (find). The click lands
    // in the blank tail of the empty field: the caret goes to the text's end,
    // where the digit is taken.
    const std::string headless = work_.file("headless.png");
    POINT item{};
    std::string item_value;
    std::string status;
    // The caret blinks on the real clock: its place is left out of the
    // comparisons of pictures taken at different moments.
    RECT caret_rect{};
    // The form's rectangle in the frame's window, and where a point of the
    // frame's window is on the display, whose window begins at the menu bar.
    RECT form_rect{};
    POINT to_display{};
    winsys::Script steps;
    bool item_focused = false;
    steps.click(kItemPath).check([&] { item_focused = GetFocus() == winsys::find_path(kItemPath); });
    steps.type("7").key(VK_F3);
    steps.check([&] {
        HWND widget = winsys::find_path(kItemPath);
        RECT r{};
        GetClientRect(widget, &r);
        // In the frame's window: on the display the frame is the window.
        item = POINT{r.right / 2, r.bottom / 2};
        MapWindowPoints(widget, nullptr, &item, 1);
        RECT frame{};
        GetWindowRect(mw_context().frame, &frame);
        item.x -= frame.left;
        item.y -= frame.top;
        POINT client{0, 0};
        ClientToScreen(mw_context().frame, &client);
        to_display = POINT{frame.left - client.x, frame.top - client.y + GetSystemMetrics(SM_CYMENU)};
        GetWindowRect(start_form(), &form_rect);
        OffsetRect(&form_rect, -frame.left, -frame.top);
        item.x += to_display.x;
        item.y += to_display.y;
        item_value = field_value("item");
        status = field_value("status");
        winsys::save_png(winsys::snapshot(mw_context().frame), headless);
        // The caret's place in the frame's picture.
        const winsys::CaretState caret = winsys::caret();
        POINT at = caret.pos;
        ClientToScreen(caret.owner, &at);
        at.x -= frame.left;
        at.y -= frame.top;
        caret_rect = RECT{at.x, at.y, at.x + caret.size.cx, at.y + caret.size.cy};
    });
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    ASSERT_EQ(run(steps), 0);
    EXPECT_TRUE(item_focused);
    EXPECT_EQ(item_value, "7");
    EXPECT_EQ(status, "There is no item 7.");

    // The display: ostrun32 as a process on the test's own Xvfb; the window
    // is titled as the frame.
    SampleOnXvfb run;
    ASSERT_TRUE(run.server.ok()) << run.server.error();
    wsd::XServer& server = run.server;
    ost_test::TempDir& dir = run.dir;
    ost_test::PtyProgram& p = *run.program;
    const unsigned long window = run.window;
    ASSERT_NE(window, 0u) << "no window named Stock" << p.errors();
    const std::string geometry = xdotool(server.display(), "getwindowgeometry " + std::to_string(window));
    int x = -1, y = -1;
    const size_t at = geometry.find("Position: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Position: %d,%d", &x, &y), 2) << geometry;
    ASSERT_TRUE(wait_for_file(dir.file("screen.png")));
    xdotool(server.display(), "mousemove --sync --window " + std::to_string(window) + " " +
                                  std::to_string(item.x) + " " + std::to_string(item.y));
    xdotool(server.display(), "windowfocus --sync " + std::to_string(window));
    xdotool(server.display(), "click 1");
    xdotool(server.display(), "type 7");
    xdotool(server.display(), "key F3");
    PngImage* reference = png_image_read(headless.c_str());
    ASSERT_NE(reference, nullptr);
    // Headless frame coordinates: the caret's place is left out.
    auto at_caret = [&](LONG column, LONG row) { return PtInRect(&caret_rect, POINT{column, row}) != FALSE; };
    // The pixels of the form that differ between the run's picture and the
    // headless one.
    auto differ_from_reference = [&](const PngImage* shot) {
        size_t differ = 0;
        for (LONG row = form_rect.top; row < form_rect.bottom; ++row)
            for (LONG column = form_rect.left; column < form_rect.right; ++column) {
                if (at_caret(column, row)) continue;
                const uint8_t* want = reference->pixels + (static_cast<size_t>(row) * reference->width + static_cast<size_t>(column)) * 3;
                const uint8_t* got = shot->pixels + (static_cast<size_t>(row + to_display.y) * shot->width +
                                                     static_cast<size_t>(column + to_display.x)) * 3;
                if (std::memcmp(want, got, 3) != 0) ++differ;
            }
        return differ;
    };
    auto form_fits = [&](const PngImage* shot) {
        return shot->channels == 3 && form_rect.left + to_display.x >= 0 &&
               static_cast<uint32_t>(form_rect.right + to_display.x) <= shot->width &&
               static_cast<uint32_t>(form_rect.bottom + to_display.y) <= shot->height &&
               static_cast<uint32_t>(form_rect.bottom) <= reference->height;
    };
    // The keys are taken in real time: pictures are asked for until the form
    // in one equals the headless form (or the patience is over); the last one
    // is compared below.
    PngImage* shot = nullptr;
    int shots = 0;
    eventually([&] {
        png_image_free(shot);
        char name[32];
        std::snprintf(name, sizeof name, "shot-%04d.png", ++shots);
        p.signal(SIGUSR1);
        shot = wait_for_file(dir.file(name)) ? png_image_read(dir.file(name).c_str()) : nullptr;
        return shot == nullptr || (form_fits(shot) && differ_from_reference(shot) == 0);
    });
    const std::string raw = dir.file("screen.rgb");
    output_of("DISPLAY=" + server.display() + " timeout 30 import -window root -depth 8 rgb:'" + raw + "'");

    const std::vector<uint8_t> screen = ost_test::read_file(raw);
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(screen.size(), static_cast<size_t>(kXScreenWidth) * kXScreenHeight * 3);
    ASSERT_EQ(shot->channels, 3);
    size_t differ_screen = 0;
    for (uint32_t row = 0; row < shot->height; ++row)
        for (uint32_t column = 0; column < shot->width; ++column) {
            if (at_caret(static_cast<LONG>(column) - to_display.x, static_cast<LONG>(row) - to_display.y)) continue;
            const uint8_t* want = shot->pixels + (static_cast<size_t>(row) * shot->width + column) * 3;
            const uint8_t* got = screen.data() + ((row + static_cast<size_t>(y)) * kXScreenWidth + column +
                                                  static_cast<size_t>(x)) * 3;
            if (std::memcmp(want, got, 3) != 0) ++differ_screen;
        }
    EXPECT_EQ(differ_screen, 0u);
    // The frame's top left is its menu bar, not a caption.
    const uint8_t* corner = shot->pixels + (2 * static_cast<size_t>(shot->width) + 2) * 3;
    EXPECT_EQ(RGB(corner[0], corner[1], corner[2]), GetSysColor(COLOR_MENU));
    // The form: the same pixels headless and on the display.
    ASSERT_GE(form_rect.left + to_display.x, 0);
    ASSERT_LE(static_cast<uint32_t>(form_rect.right + to_display.x), shot->width);
    ASSERT_LE(static_cast<uint32_t>(form_rect.bottom + to_display.y), shot->height);
    ASSERT_LE(static_cast<uint32_t>(form_rect.bottom), reference->height);
    EXPECT_EQ(differ_from_reference(shot), 0u);
    png_image_free(shot);
    png_image_free(reference);

    // Alt+F4 and Yes end the process with 0; the server stops with the test.
    xdotool(server.display(), "key alt+F4");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xdotool(server.display(), "key Return");
    EXPECT_EQ(p.wait_exit(), 0) << p.errors();
}


// The places in a picture where each of the empty fields shows anything but
// its background (the colour most of it has): the bounding box of such
// pixels per field, empty where the field shows only its background. The
// rectangles are in the picture's coordinates.
std::vector<RECT> marks_in_fields(const uint8_t* rgb, size_t width, size_t height, const std::vector<RECT>& fields) {
    std::vector<RECT> out;
    for (const RECT& f : fields) {
        std::map<uint32_t, size_t> counts;
        auto colour = [&](LONG x, LONG y) {
            const uint8_t* p = rgb + (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 3;
            return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        };
        const bool inside = f.left >= 0 && f.top >= 0 && static_cast<size_t>(f.right) <= width &&
                            static_cast<size_t>(f.bottom) <= height && f.right > f.left && f.bottom > f.top;
        RECT box{INT_MAX, INT_MAX, -1, -1};
        if (inside) {
            for (LONG y = f.top; y < f.bottom; ++y)
                for (LONG x = f.left; x < f.right; ++x) ++counts[colour(x, y)];
            uint32_t background = 0;
            size_t most = 0;
            for (const auto& [c, n] : counts)
                if (n > most) most = n, background = c;
            for (LONG y = f.top; y < f.bottom; ++y)
                for (LONG x = f.left; x < f.right; ++x)
                    if (colour(x, y) != background) {
                        box.left = std::min(box.left, x);
                        box.top = std::min(box.top, y);
                        box.right = std::max(box.right, x + 1);
                        box.bottom = std::max(box.bottom, y + 1);
                    }
        }
        out.push_back(box.right < 0 ? RECT{} : box);
    }
    return out;
}

size_t fields_marked(const std::vector<RECT>& marks) {
    return static_cast<size_t>(std::count_if(marks.begin(), marks.end(), [](const RECT& r) { return !IsRectEmpty(&r); }));
}

// Three clicks into the three empty fields of the start screen: one caret,
// in the last field, headless and on a display of the test's own, where the
// fields left keep no caret of their own. On the display the caret blinks in
// real time: pictures of the X screen are taken until one shows it.
TEST_F(SampleInWindows, AfterThreeClicksIntoThreeFieldsOneCaretShows) {
    // The fields item, descr and qty: the form's fields 1 to 3.
    std::vector<std::string> paths;
    for (int number = 1; number <= 3; ++number)
        paths.push_back(std::string("ostframe/MDIClient/ostform/KAVEXmultitext#") + std::to_string(number));
    std::vector<POINT> centres;   // in the display's window
    std::vector<RECT> fields;     // the fields' client areas, in the display's window
    std::vector<RECT> headless_marks;
    RECT headless_caret{};
    bool caret_shown = false;
    winsys::Script steps;
    for (const std::string& path : paths) steps.click(path);
    steps.check([&] {
        RECT frame{};
        GetWindowRect(mw_context().frame, &frame);
        POINT client{0, 0};
        ClientToScreen(mw_context().frame, &client);
        const POINT to_display{frame.left - client.x, frame.top - client.y + GetSystemMetrics(SM_CYMENU)};
        const winsys::Image picture = winsys::snapshot(mw_context().frame);
        std::vector<uint8_t> rgb;
        for (uint32_t p : picture.pixels) {
            rgb.push_back(static_cast<uint8_t>(p >> 16));
            rgb.push_back(static_cast<uint8_t>(p >> 8));
            rgb.push_back(static_cast<uint8_t>(p));
        }
        std::vector<RECT> in_frame;
        for (const std::string& path : paths) {
            HWND widget = winsys::find_path(path);
            RECT r{};
            GetClientRect(widget, &r);
            MapWindowPoints(widget, nullptr, reinterpret_cast<POINT*>(&r), 2);
            OffsetRect(&r, -frame.left, -frame.top);
            in_frame.push_back(r);
            RECT shown = r;
            OffsetRect(&shown, to_display.x, to_display.y);
            fields.push_back(shown);
            centres.push_back(POINT{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2});
        }
        headless_marks = marks_in_fields(rgb.data(), static_cast<size_t>(picture.width),
                                         static_cast<size_t>(picture.height), in_frame);
        const winsys::CaretState caret = winsys::caret();
        caret_shown = caret.shown && caret.owner == winsys::find_path(paths.back());
        POINT at = caret.pos;
        ClientToScreen(caret.owner, &at);
        headless_caret = RECT{at.x - frame.left, at.y - frame.top, at.x - frame.left + caret.size.cx,
                              at.y - frame.top + caret.size.cy};
    });
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    ASSERT_EQ(run(steps), 0);
    ASSERT_EQ(headless_marks.size(), 3u);
    EXPECT_TRUE(caret_shown);
    EXPECT_EQ(fields_marked(headless_marks), 1u);
    EXPECT_TRUE(IsRectEmpty(&headless_marks[0]));
    EXPECT_TRUE(IsRectEmpty(&headless_marks[1]));
    EXPECT_TRUE(EqualRect(&headless_marks[2], &headless_caret))
        << headless_marks[2].left << "," << headless_marks[2].top << " " << headless_caret.left << ","
        << headless_caret.top;

    // The display.
    SampleOnXvfb run;
    ASSERT_TRUE(run.server.ok()) << run.server.error();
    wsd::XServer& server = run.server;
    ost_test::TempDir& dir = run.dir;
    ost_test::PtyProgram& p = *run.program;
    const unsigned long window = run.window;
    ASSERT_NE(window, 0u) << "no window named Stock" << p.errors();
    const std::string geometry = xdotool(server.display(), "getwindowgeometry " + std::to_string(window));
    int x = -1, y = -1;
    const size_t at = geometry.find("Position: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Position: %d,%d", &x, &y), 2) << geometry;
    ASSERT_TRUE(wait_for_file(dir.file("screen.png")));
    xdotool(server.display(), "windowfocus --sync " + std::to_string(window));
    for (const POINT& c : centres) {
        xdotool(server.display(), "mousemove --sync --window " + std::to_string(window) + " " + std::to_string(c.x) +
                                      " " + std::to_string(c.y));
        xdotool(server.display(), "click 1");
    }
    std::vector<RECT> on_screen;
    for (RECT r : fields) {
        OffsetRect(&r, x, y);
        on_screen.push_back(r);
    }
    // Pictures of the X screen until the last field shows the caret, and a
    // few more: a caret left behind would stay in its field in every one.
    const std::string raw = dir.file("screen.rgb");
    std::vector<RECT> marks;
    int with_caret = 0;
    eventually([&] {
        output_of("DISPLAY=" + server.display() + " timeout 30 import -window root -depth 8 rgb:'" + raw + "'");
        const std::vector<uint8_t> screen = ost_test::read_file(raw);
        if (screen.size() != static_cast<size_t>(kXScreenWidth) * kXScreenHeight * 3) return false;
        marks = marks_in_fields(screen.data(), kXScreenWidth, kXScreenHeight, on_screen);
        if (!IsRectEmpty(&marks[2])) ++with_caret;
        return with_caret >= 3 && !IsRectEmpty(&marks[2]);
    });
    xdotool(server.display(), "key alt+F4");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xdotool(server.display(), "key Return");
    EXPECT_EQ(p.wait_exit(), 0) << p.errors();
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_FALSE(IsRectEmpty(&marks[2])) << "the caret never showed in the last field";
    auto text = [](const RECT& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    };
    EXPECT_EQ(fields_marked(marks), 1u) << text(on_screen[0]) << " " << text(marks[0]) << " / " << text(on_screen[1])
                                        << " " << text(marks[1]) << " / " << text(on_screen[2]) << " " << text(marks[2]);
    EXPECT_TRUE(IsRectEmpty(&marks[0])) << "a caret stays in the first field";
    EXPECT_TRUE(IsRectEmpty(&marks[1])) << "a caret stays in the second field";
    EXPECT_LE(marks[2].right - marks[2].left, headless_caret.right - headless_caret.left);
}


// ---- The frame as the display's window -------------------------------------------------------

// A picture read back from its PNG file.
bool read_picture(const std::string& path, winsys::Image* out) {
    PngImage* image = png_image_read(path.c_str());
    if (image == nullptr) return false;
    out->width = static_cast<int>(image->width);
    out->height = static_cast<int>(image->height);
    out->origin = {0, 0};
    out->pixels.clear();
    for (size_t i = 0; i < static_cast<size_t>(out->width) * static_cast<size_t>(out->height); ++i) {
        const uint8_t* p = image->pixels + i * 3;
        out->pixels.push_back(static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]);
    }
    png_image_free(image);
    return true;
}

// The top-left corner of the first band of 40 pixels in the active caption
// colour, row by row: the caption of the active window; (-1, -1) when there
// is none.
POINT active_caption(const winsys::Image& p) {
    const COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x + 40 <= p.width; ++x) {
            int n = 0;
            while (n < 40 && p.pixel(x + n, y) == caption) ++n;
            if (n == 40) return POINT{x, y};
        }
    return POINT{-1, -1};
}

// The window's size on the X screen.
SIZE window_size(const std::string& display, unsigned long window) {
    const std::string geometry = xdotool(display, "getwindowgeometry " + std::to_string(window));
    SIZE size{-1, -1};
    const size_t at = geometry.find("Geometry: ");
    if (at != std::string::npos) std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &size.cx, &size.cy);
    return size;
}

// Headless: the layout changes a user makes, each followed by a snapshot of
// the frame; none leaves unpainted (black) pixels, the form's caption keeps
// its colour and title, and its edit boxes their edges.
TEST_F(SampleInWindows, AfterEachLayoutChangeTheFrameIsPaintedThrough) {
    struct Seen {
        std::string what;
        std::string black;
        COLORREF form_caption = CLR_INVALID;
        COLORREF edit_edge = CLR_INVALID;
    };
    std::vector<Seen> seen;
    auto look = [&](const char* what) {
        return [&seen, what] {
            Seen s;
            s.what = what;
            s.black = winsys_black_block(winsys::snapshot(mw_context().frame));
            HWND form = start_form();
            RECT r{};
            GetWindowRect(form, &r);
            const winsys::Image desktop = winsys::snapshot();
            // Beside the title, in the caption band.
            s.form_caption = desktop.pixel(r.left + 90, r.top + 6);
            GetWindowRect(field_widget("descr"), &r);
            s.edit_edge = desktop.pixel(r.left, (r.top + r.bottom) / 2);
            seen.push_back(s);
        };
    };
    winsys::Script steps;
    steps.check(look("start"));
    steps.resize("ostframe", 1000, 700).check(look("grown"));
    steps.resize("ostframe", 500, 360).check(look("shrunk"));
    steps.resize("ostframe", 768, 576).check(look("back"));
    steps.check([] { ShowWindow(mw_context().frame, SW_MAXIMIZE); }).check(look("maximised"));
    steps.check([] { ShowWindow(mw_context().frame, SW_RESTORE); }).check(look("restored"));
    steps.key('S', winsys::kCtrl).check(look("ctrl-s"));
    steps.key('S', winsys::kCtrl).check(look("ctrl-s again"));
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    ASSERT_EQ(seen.size(), 8u);
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.black, "");
        EXPECT_TRUE(s.form_caption == GetSysColor(COLOR_ACTIVECAPTION) ||
                    s.form_caption == GetSysColor(COLOR_INACTIVECAPTION))
            << std::hex << s.form_caption;
        EXPECT_EQ(s.edit_edge, GetSysColor(COLOR_BTNSHADOW)) << std::hex << s.edit_edge;
    }
}

// On a display of the test's own, under a window manager (openbox): the frame
// is the window, and the window manager draws its caption. Sized by xdotool
// to 1000 x 700 and back, the frame fills it without unpainted pixels, its
// menu bar at the top; the window manager's maximise, restore and minimise
// are the frame's; the window manager's close asks the close question, whose
// box moves with its caption dragged, and Yes ends the run.
TEST(SampleOnADisplay, TheFrameIsTheWindowAndFollowsTheWindowManager) {
    if (!std::filesystem::exists(env_dir("OST_BINARY_DIR") + "/examples/sample.lib"))
        GTEST_SKIP() << "the sample application is not built";
    if (access("/usr/bin/openbox", X_OK) != 0 || access("/usr/bin/wmctrl", X_OK) != 0)
        GTEST_SKIP() << "openbox and wmctrl are not installed (scripts/deps.sh)";
    SampleOnXvfb run(true);
    ASSERT_TRUE(run.server.ok()) << run.server.error();
    ASSERT_NE(run.manager, nullptr) << "openbox did not start";
    wsd::XServer& server = run.server;
    ost_test::TempDir& dir = run.dir;
    ost_test::PtyProgram& p = *run.program;
    const unsigned long window = run.window;
    ASSERT_NE(window, 0u) << "no window named Stock" << p.errors();
    ASSERT_TRUE(wait_for_file(dir.file("screen.png")));
    const std::string w = std::to_string(window);
    auto wm = [&](const std::string& arguments) {
        return output_of("DISPLAY=" + server.display() + " timeout 30 wmctrl -i " + arguments + " 2>&1");
    };
    int shots = 0;
    // Numbered pictures of the run, asked for until one is as shown() wants
    // (the run has taken what came before); *out is the last one.
    auto shot = [&](winsys::Image* out, const std::function<bool(const winsys::Image&)>& shown) {
        bool read = false;
        eventually([&] {
            p.signal(SIGUSR1);
            char name[32];
            std::snprintf(name, sizeof name, "shot-%04d.png", ++shots);
            read = wait_for_file(dir.file(name)) && read_picture(dir.file(name), out);
            return !read || shown(*out);
        });
        return read;
    };
    // The picture fills the window: the menu bar at the top left, no caption
    // of the layer's, nothing unpainted, the frame's corner at the bottom right.
    // Pictures are asked for until one is all that (a window brought back
    // from its icon or resized paints a moment later); the last is checked.
    auto fills = [&](const SIZE& size) {
        winsys::Image picture;
        ASSERT_TRUE(shot(&picture, [&](const winsys::Image& taken) {
            return taken.width == size.cx && taken.height == size.cy && winsys_black_block(taken).empty() &&
                   taken.pixel(2, 2) == GetSysColor(COLOR_MENU) &&
                   taken.pixel(taken.width / 2, 2) != GetSysColor(COLOR_ACTIVECAPTION) &&
                   taken.pixel(taken.width / 2, 2) != GetSysColor(COLOR_INACTIVECAPTION) &&
                   taken.pixel(taken.width - 1, taken.height - 1) != GetSysColor(COLOR_BACKGROUND);
        }));
        EXPECT_EQ(picture.width, size.cx);
        EXPECT_EQ(picture.height, size.cy);
        EXPECT_EQ(winsys_black_block(picture), "");
        EXPECT_EQ(picture.pixel(2, 2), GetSysColor(COLOR_MENU));
        EXPECT_NE(picture.pixel(picture.width / 2, 2), GetSysColor(COLOR_ACTIVECAPTION));
        EXPECT_NE(picture.pixel(picture.width / 2, 2), GetSysColor(COLOR_INACTIVECAPTION));
        EXPECT_NE(picture.pixel(picture.width - 1, picture.height - 1), GetSysColor(COLOR_BACKGROUND));
    };
    const SIZE first = window_size(server.display(), window);
    {
        SCOPED_TRACE("first");
        fills(first);
    }
    for (const SIZE& size : {SIZE{1000, 700}, first}) {
        SCOPED_TRACE(size.cx);
        xdotool(server.display(), "windowsize --sync " + w + " " + std::to_string(size.cx) + " " + std::to_string(size.cy));
        fills(size);
    }
    // Maximised by the window manager: larger, painted through; restored:
    // the size it had.
    wm("-r " + w + " -b add,maximized_vert,maximized_horz");
    eventually([&] { return window_size(server.display(), window).cx != first.cx; });
    const SIZE maximised = window_size(server.display(), window);
    EXPECT_GT(maximised.cx, first.cx);
    EXPECT_GT(maximised.cy, first.cy);
    {
        SCOPED_TRACE("maximised");
        fills(maximised);
    }
    wm("-r " + w + " -b remove,maximized_vert,maximized_horz");
    eventually([&] { return window_size(server.display(), window).cx == first.cx; });
    const SIZE restored = window_size(server.display(), window);
    EXPECT_EQ(restored.cx, first.cx);
    EXPECT_EQ(restored.cy, first.cy);
    // Minimised by the window manager (iconified), then brought back.
    xdotool(server.display(), "windowminimize --sync " + w);
    EXPECT_NE(output_of("DISPLAY=" + server.display() + " xprop -id " + w + " WM_STATE").find("Iconic"),
              std::string::npos);
    wm("-a " + w);
    EXPECT_TRUE(eventually([&] {
        return output_of("DISPLAY=" + server.display() + " xprop -id " + w + " WM_STATE").find("Normal") !=
               std::string::npos;
    }));
    {
        SCOPED_TRACE("restored from the icon");
        fills(first);
    }

    // The window manager's close: the close question in a box over the frame,
    // the active window.
    wm("-c " + w);
    // The box's caption is taken where two pictures in a row find it: a
    // picture taken while the box is being drawn may show another place.
    winsys::Image asked;
    POINT seen{-1, -1};
    ASSERT_TRUE(shot(&asked, [&](const winsys::Image& taken) {
        const POINT at = active_caption(taken);
        const bool again = at.x >= 0 && at.x == seen.x && at.y == seen.y;
        seen = at;
        return again;
    }));
    const POINT box = active_caption(asked);
    ASSERT_GE(box.x, 0) << "no box came";
    EXPECT_GT(box.y, 40);
    // Its caption dragged by (-60, 40).
    const POINT grip{box.x + 20, box.y + 8};
    xdotool(server.display(), "mousemove --sync --window " + w + " " + std::to_string(grip.x) + " " + std::to_string(grip.y));
    xdotool(server.display(), "mousedown 1");
    for (int i = 1; i <= 4; ++i)
        xdotool(server.display(), "mousemove --sync --window " + w + " " + std::to_string(grip.x - 15 * i) + " " +
                                      std::to_string(grip.y + 10 * i));
    xdotool(server.display(), "mouseup 1");
    winsys::Image moved;
    ASSERT_TRUE(shot(&moved, [&](const winsys::Image& taken) {
        const POINT at = active_caption(taken);
        return at.x == box.x - 60 && at.y == box.y + 40;
    }));
    const POINT box_moved = active_caption(moved);
    EXPECT_EQ(box_moved.x, box.x - 60);
    EXPECT_EQ(box_moved.y, box.y + 40);
    EXPECT_EQ(winsys_black_block(moved), "");
    // Yes (the default button) ends the run with 0.
    xdotool(server.display(), "key Return");
    EXPECT_EQ(p.wait_exit(), 0) << p.errors();
}

// ---- The frame's menus and toolbar -------------------------------------------------------

// The texts of a menu's entries.
std::vector<std::string> menu_texts(HMENU menu) {
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[128] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        out.emplace_back(text);
    }
    return out;
}

TEST_F(SampleInWindows, TheMenuBarAndTheToolbarRunTheItemsAndShowTheirTexts) {
    std::vector<std::string> bar, stock;
    HWND toolbar = nullptr;
    std::vector<UINT> buttons;
    int images = 0;
    UINT find = 0, save = 0, clear = 0;
    RECT save_rect{}, find_rect{};
    std::string after_menu, after_button, tip, hovered_status, left_status;
    std::vector<winsys::RecordedCall> help_calls;

    winsys::Script steps;
    steps.check([&] {
        HMENU menu = GetMenu(mw_context().frame);
        bar = menu_texts(menu);
        HMENU stock_menu = GetSubMenu(menu, 0);
        stock = menu_texts(stock_menu);
        save = GetMenuItemID(stock_menu, 0);
        find = GetMenuItemID(stock_menu, 1);
        clear = GetMenuItemID(stock_menu, 7);
        toolbar = winsys::find(winsys::find(mw_context().frame, "AfxControlBar", 59419), "AfxControlBar", "Toolbar");
        if (auto* object = toolbar != nullptr ? static_cast<CToolBar*>(CWnd::FromHandle(toolbar)) : nullptr) {
            for (int i = 0; i < object->GetCount(); ++i) buttons.push_back(object->GetItemID(i));
            images = ImageList_GetImageCount(object->GetImageList());
            object->GetItemRect(0, &save_rect);
            object->GetItemRect(1, &find_rect);
        }
        // A help file for the help calls.
        mw_context().help_file = "sample.hlp";
    });
    steps.type("12");
    steps.menu("Stock/Find");
    steps.check([&] {
        after_menu = field_value("status");
        sm_n_putfield("status", "");
    });
    // The buttons: Save, Find and Clear, each 23 pixels wide (a 16 x 15
    // picture + 7) from the toolbar's left; a click on "Find".
    const std::string toolbar_path = "ostframe/#59419/\"Toolbar\"";
    steps.click(winsys::Where(toolbar_path, POINT{23 + 11, 11}));
    steps.check([&] { after_button = field_value("status"); });
    steps.move_mouse(winsys::Where(toolbar_path, POINT{11, 11}));
    steps.move_mouse(winsys::Where(toolbar_path, POINT{12, 11}));
    steps.wait(1000);
    steps.check([&] {
        tip = winsys::tooltip_text();
        // The hovered button's item shows its status text on the status line.
        hovered_status = wc_msgline_text(wc_msgline_record(mw_context().status_bar));
    });
    // Leaving the button gives the status line back to the current field.
    steps.move_mouse(winsys::Where(std::string("ostframe"), POINT{400, 300}));
    steps.wait(500);
    steps.check([&] { left_status = wc_msgline_text(wc_msgline_record(mw_context().status_bar)); });
    // F1 on the highlighted "Find": the help call for its topic.
    // "Stock" on the menu bar, just above the frame's client area.
    steps.click(winsys::Where(std::string("ostframe"), POINT{15, -9}));
    steps.key(VK_DOWN).key(VK_DOWN).key(VK_F1);
    steps.check([&] { help_calls = winsys::recorded_calls(); });
    steps.key(VK_F4, winsys::kAlt);
    steps.key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);

    EXPECT_EQ(bar, (std::vector<std::string>{"&Stock", "&Leave"}));
    ASSERT_EQ(stock.size(), 8U);
    EXPECT_EQ(stock.back(), "&Clear\tF5");
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(buttons, (std::vector<UINT>{save, find, clear}));
    EXPECT_EQ(images, 3);
    EXPECT_EQ(save_rect.left, 0);
    EXPECT_EQ(save_rect.right - save_rect.left, 23);
    EXPECT_EQ(find_rect.left, 23);
    EXPECT_EQ(after_menu, "There is no item 12.");
    EXPECT_EQ(after_button, "There is no item 12.");
    EXPECT_EQ(tip, "Save the item");
    EXPECT_EQ(hovered_status.rfind("Store the item on the screen (F2)", 0), 0u) << hovered_status;
    EXPECT_EQ(left_status.rfind("An item number from 1 to 9999", 0), 0u) << left_status;
    // F1 on "Find" asks the help file for a keyword, its topic: the current
    // field has none, which would ask for the contents (command 3).
    std::vector<std::string> help;
    for (const winsys::RecordedCall& call : help_calls)
        if (call.what == "WinHelp") help.push_back(call.arguments.substr(0, call.arguments.rfind(',')));
    EXPECT_EQ(help, std::vector<std::string>{"\"sample.hlp\", 261"});
}

}  // namespace

namespace {

// ---- The status line ----------------------------------------------------------------------

// The CAP label's colour in the status line's last paint, CLR_INVALID when not drawn.
COLORREF caps_label_colour(HWND status) {
    InvalidateRect(status, nullptr, TRUE);
    winsys::mark();
    UpdateWindow(status);
    COLORREF colour = CLR_INVALID;
    for (const winsys::PaintCall& call : winsys::paint_log(status))
        if (call.what == "text" && call.text == "CAP") colour = call.colour;
    return colour;
}

TEST_F(SampleInWindows, TheStatusLineShowsTheStatusBarAtTheFramesBottom) {
    RECT bar{}, client{};
    std::string shown;
    std::string caps_off, caps_on;
    COLORREF grey = CLR_INVALID, lit = CLR_INVALID;
    int caps = -1;
    winsys::Script steps;
    steps.check([&] {
        caps = sm_sb_insert(sb_current()->count, SBS_CAPS, 0);
    });
    // Typing wakes the runtime, whose next pass sends the status line.
    steps.type("1").check([&] {
        HWND status = mw_context().status_bar;
        GetWindowRect(status, &bar);
        MapWindowPoints(nullptr, mw_context().frame, reinterpret_cast<POINT*>(&bar), 2);
        GetClientRect(mw_context().frame, &client);
        shown = wc_msgline_text(wc_msgline_record(status));
        caps_off = sm_sb_gettext(caps);
        grey = caps_label_colour(status);
    });
    steps.key(VK_CAPITAL).check([&] {
        caps_on = sm_sb_gettext(caps);
        lit = caps_label_colour(mw_context().status_bar);
    });
    steps.key(VK_CAPITAL);
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    // At the frame's bottom, across its client area.
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_EQ(bar.left, client.left);
    EXPECT_EQ(bar.right, client.right);
    // The message area shows the current status text, the item field's.
    EXPECT_EQ(shown.rfind("An item number from 1 to 9999", 0), 0u) << shown;
    // The Caps Lock indicator: grey while off, lit while on.
    ASSERT_GE(caps, 0);
    EXPECT_EQ(caps_off, "");
    EXPECT_EQ(grey, GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ(caps_on, "CAP");
    EXPECT_EQ(lit, GetSysColor(COLOR_BTNTEXT));
}

// ---- The keyboard, the caret and the dialogs, as a person uses them -----------------------

// The pixels of the desktop picture inside the caret's rectangle.
std::vector<COLORREF> caret_pixels(const winsys::Image& image, const winsys::CaretState& caret) {
    std::vector<COLORREF> pixels;
    POINT at = caret.pos;
    ClientToScreen(caret.owner, &at);
    for (LONG y = at.y; y < at.y + caret.size.cy; ++y)
        for (LONG x = at.x; x < at.x + caret.size.cx; ++x) pixels.push_back(image.pixel(x, y));
    return pixels;
}

std::string status_text() { return wc_msgline_text(wc_msgline_record(mw_context().status_bar)); }

bool entered_menu_loop(HWND window) {
    for (const winsys::SpyEntry& e : winsys::spy(window))
        if (e.name == "WM_ENTERMENULOOP") return true;
    return false;
}

// F10, which the key line offers as "F10 menu", is the application key PF10
// in windows; the start screen's control string for it opens the
// application's menus as a pop-up menu ("Stock" and "Leave"), and Esc closes
// it.
TEST_F(SampleInWindows, F10OpensTheApplicationsMenusAsAPopUp) {
    bool entered = false;
    std::string entries;
    winsys::Script steps;
    steps.check([] { winsys::spy_clear(); });
    steps.key(VK_F10).check([&] {
        entered = entered_menu_loop(mw_context().frame);
        entries = winsys::menu_dump(mw_context().popup_menu);
    });
    steps.key(VK_ESCAPE);
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    EXPECT_TRUE(entered);
    EXPECT_NE(entries.find("Stock"), std::string::npos) << entries;
    EXPECT_NE(entries.find("Leave"), std::string::npos) << entries;
}

TEST_F(SampleInWindows, KeysCaretAndDialogsWorkAsOnADesktop) {
    std::string saved_status, cleared_item, cleared_descr, cleared_status;
    FieldSeen tabbed;
    winsys::CaretState caret_on, caret_off;
    std::vector<COLORREF> on_pixels, off_pixels;
    std::string replaced, after_ctrl_f7, status_after_ctrl_f7;
    bool dialog_after_ctrl_f7 = true;
    std::vector<std::string> system_bar;
    bool menu_opened = false;
    std::string report_chosen, run_text, setup_text;
    bool run_is_default = false;
    std::string viewer_status;

    winsys::Script steps;
    steps.type("7").key(VK_TAB).type("Hex bolts M8").key(VK_TAB).type("120").key(VK_F2);
    steps.check([&] { saved_status = field_value("status"); });
    // F5, the accelerator of the menu item "Clear".
    steps.key(VK_F5).check([&] {
        cleared_item = field_value("item");
        cleared_descr = field_value("descr");
        cleared_status = field_value("status");
    });
    // Tab into the found description selects it; typing replaces it.
    steps.type("7").key(VK_F3).key(VK_TAB).check([&] {
        tabbed = look_at_field("descr");
        caret_on = winsys::caret();
        on_pixels = caret_pixels(winsys::snapshot(), caret_on);
    });
    // Past one blink period's first half the caret is off.
    steps.wait(GetCaretBlinkTime() + GetCaretBlinkTime() / 2).check([&] {
        caret_off = winsys::caret();
        off_pixels = caret_pixels(winsys::snapshot(), caret_off);
    });
    steps.type("Hex nuts").check([&] { replaced = field_value("descr"); });
    // Ctrl+F7: no key of the key table, so nothing happens.
    steps.key(VK_F7, winsys::kCtrl).check([&] {
        after_ctrl_f7 = field_value("descr");
        status_after_ctrl_f7 = field_value("status");
        dialog_after_ctrl_f7 = winsys::find(nullptr, "#32770", 0) != nullptr;
    });
    // Ctrl+S switches to the system menu bar; Alt opens the frame's bar.
    steps.key('S', winsys::kCtrl).check([&] {
        HMENU bar = GetMenu(mw_context().frame);
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            char text[64] = {};
            GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            system_bar.emplace_back(text);
        }
        winsys::spy_clear();
    });
    steps.key(VK_MENU).check([&] { menu_opened = entered_menu_loop(mw_context().frame); });
    steps.key(VK_ESCAPE);
    // "Run a report" lists the sample's report; Enter presses "Run".
    steps.menu("Report/Run a report...").check([&] {
        report_chosen = field_value("smrwrpt");
        ScreenRecord* dialog = scr_current();
        HWND form = dialog != nullptr ? mw_form_window(pi_form_of(10, dialog)) : nullptr;
        HWND run_button = form != nullptr ? winsys::find(form, "Button", sm_n_fldno("smrwrun")) : nullptr;
        HWND setup_button = form != nullptr ? winsys::find(form, "Button", sm_n_fldno("printer_setup")) : nullptr;
        // A push button's text is its field's, centred in the field's length.
        auto caption = [](HWND button) {
            char text[64] = {};
            if (button != nullptr) GetWindowTextA(button, text, sizeof text);
            std::string t = text;
            t.erase(t.find_last_not_of(' ') + 1);
            t.erase(0, t.find_first_not_of(' '));
            return t;
        };
        run_text = caption(run_button);
        setup_text = caption(setup_button);
        run_is_default = dialog != nullptr && dialog->default_button_field == static_cast<uint32_t>(sm_n_fldno("smrwrun"));
    });
    steps.key(VK_RETURN).check([&] { viewer_status = status_text(); });
    steps.key(VK_ESCAPE);
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);

    EXPECT_EQ(saved_status, "Saved item 7.");
    EXPECT_EQ(cleared_item, "");
    EXPECT_EQ(cleared_descr, "");
    EXPECT_EQ(cleared_status, "Cleared.");
    // The caret: in the description's widget, blinking where it stands.
    EXPECT_TRUE(tabbed.current);
    EXPECT_TRUE(tabbed.focus);
    EXPECT_TRUE(tabbed.caret);
    EXPECT_TRUE(caret_on.shown);
    EXPECT_EQ(caret_on.owner, caret_off.owner);
    EXPECT_EQ(caret_on.pos.x, caret_off.pos.x);
    ASSERT_FALSE(on_pixels.empty());
    EXPECT_NE(on_pixels, off_pixels);
    EXPECT_EQ(replaced, "Hex nuts");
    EXPECT_EQ(after_ctrl_f7, "Hex nuts");
    EXPECT_EQ(status_after_ctrl_f7, "Found item 7.");
    EXPECT_FALSE(dialog_after_ctrl_f7);
    EXPECT_NE(std::find(system_bar.begin(), system_bar.end(), "&Report"), system_bar.end())
        << ::testing::PrintToString(system_bar);
    EXPECT_TRUE(menu_opened);
    EXPECT_EQ(report_chosen, "stockrep");
    EXPECT_EQ(run_text, "Run");
    EXPECT_EQ(setup_text, "Printer setup");
    EXPECT_TRUE(run_is_default);
    EXPECT_EQ(viewer_status.rfind("Page 1", 0), 0u) << viewer_status;
}

// "Run a report" with the sample's library chosen in the file box (F4): the
// list holds the library's report once, chosen, and Enter runs it into the
// viewer.
TEST_F(SampleInWindows, RunAReportRunsTheReportOfTheLibraryChosenInTheFileBox) {
    const std::string library = examples_ + "/sample.lib";
    std::string file, report;
    std::vector<std::string> items;
    std::string viewer, viewer_status;
    winsys::Script steps;
    // An item, so that the report has a page.
    steps.type("7").key(VK_TAB).type("Bolts").key(VK_TAB).type("120").key(VK_F2);
    steps.key('S', winsys::kCtrl);
    steps.menu("Report/Run a report...");
    steps.key(VK_F4).answer_file(library);
    steps.check([&] {
        file = field_value("smrwfile");
        report = field_value("smrwrpt");
        const ObjectId list = sm_prop_id("smrwrpt");
        for (int n = 1; n <= 4; ++n) {
            const char* item = sm_prop_get_m_str(list, 150, n);
            if (item != nullptr && *item != '\0') items.emplace_back(item);
        }
    });
    steps.key(VK_RETURN).check([&] {
        ScreenRecord* s = scr_current();
        viewer = s != nullptr && s->name != nullptr ? s->name : "";
        viewer_status = status_text();
    });
    steps.key(VK_ESCAPE);
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    EXPECT_EQ(file, library);
    EXPECT_EQ(items, (std::vector<std::string>{"(main)", "stockrep"}));
    EXPECT_EQ(report, "stockrep");
    EXPECT_EQ(viewer, "dodiva");
    EXPECT_EQ(viewer_status.rfind("Page 1 of ", 0), 0u) << viewer_status;
}

// In a run whose printers are the system's (not a test's), "Run a report"
// keeps "Printer setup" active exactly while the report is to be printed:
// inactive on View, active as Print is clicked, inactive again on View. Its
// set-up dialog names the printer the system's spooler gives as its default
// (here a stand-in lpstat on PATH).
TEST_F(SampleInWindows, RunAReportsPrinterSetupFollowsTheSendModeAndNamesTheSystemsPrinter) {
    winsys::WorldOptions real_printers;
    real_printers.printers_keep_pages = false;
    mswin_test_fresh(real_printers);
    ost_test::TempDir bin;
    std::filesystem::permissions(bin.write("lpstat", "#!/bin/sh\necho 'system default destination: Office_Laser'\n"),
                                 std::filesystem::perms::owner_all);
    ost_test::ScopedEnv path("PATH", bin.path() + ":" + std::getenv("PATH"));
    auto setup_active = [] {
        ScreenRecord* dialog = scr_current();
        HWND form = dialog != nullptr ? mw_form_window(pi_form_of(10, dialog)) : nullptr;
        HWND button = form != nullptr ? winsys::find(form, "Button", sm_n_fldno("printer_setup")) : nullptr;
        return button != nullptr && IsWindowEnabled(button) != FALSE;
    };
    std::vector<bool> active;
    std::string setup_title, printer;
    winsys::Script steps;
    steps.key('S', winsys::kCtrl);
    steps.menu("Report/Run a report...").check([&] { active.push_back(setup_active()); });
    // A click on "Print" (the dialog's fifth field), then on "View" (the fourth).
    steps.click(std::string("ostdlg\"Run a report\"/button#5")).check([&] {
        active.push_back(setup_active());
        keep_picture("SampleInWindows.run-a-report-print.png");
    });
    steps.key(VK_F6).check([&] {
        HWND box = GetActiveWindow();
        char text[128] = {};
        GetWindowTextA(box, text, sizeof text);
        setup_title = text;
        GetDlgItemTextA(box, cmb1, text, sizeof text);
        printer = text;
        keep_picture("SampleInWindows.print-setup.png");
    });
    steps.key(VK_ESCAPE);
    steps.click(std::string("ostdlg\"Run a report\"/button#4")).check([&] { active.push_back(setup_active()); });
    steps.key(VK_ESCAPE);
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    EXPECT_EQ(active, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(setup_title, "Print Setup");
    EXPECT_EQ(printer, "Office_Laser");
}

// "Run a report" with "Print to a file" clicked: Run asks for the output
// file's name (Enter accepts it) and prints the report into that file, with
// no viewer.
TEST_F(SampleInWindows, RunAReportPrintsToTheFileItAsksFor) {
    const std::string library = examples_ + "/sample.lib";
    const std::string output = work_.path() + "/stock-report";
    bool to_file = false;
    std::string asked, after;
    winsys::Script steps;
    steps.type("7").key(VK_TAB).type("Bolts").key(VK_TAB).type("120").key(VK_F2);
    steps.key('S', winsys::kCtrl);
    steps.menu("Report/Run a report...");
    steps.key(VK_F4).answer_file(library);
    // A click on "Print to a file" (the dialog's sixth field) chooses it.
    steps.click(std::string("ostdlg\"Run a report\"/button#6")).check([&] {
        to_file = sm_isselected("sendgrp", 3) == 1;
    });
    steps.key(VK_RETURN).check([&] {
        ScreenRecord* s = scr_current();
        asked = s != nullptr && s->name != nullptr ? s->name : "";
    });
    steps.type(output).key(VK_RETURN).check([&] {
        ScreenRecord* s = scr_current();
        after = s != nullptr && s->name != nullptr ? s->name : "";
    });
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    EXPECT_TRUE(to_file);
    EXPECT_EQ(asked, "dodivafn");
    EXPECT_NE(after, "dodiva");
    // The printer's document went to that file: the report's pages.
    std::string outputs;
    size_t pages = 0;
    for (const winsys::PrintedDocument& d : winsys::printed_documents()) {
        outputs += d.output + " ";
        if (d.output == output) pages = d.pages.size();
    }
    EXPECT_EQ(pages, 1u) << outputs;
}

// Tab into the quantity selects its value; "x", which its digits-only check
// refuses, changes nothing and rings the bell: the value stays, and F2 saves
// it as it was.
TEST_F(SampleInWindows, ARefusedCharacterLeavesTheSelectedValue) {
    std::string after_x, saved_status;
    int beeps_before = 0, beeps_after = 0;
    winsys::Script steps;
    steps.type("7").key(VK_TAB).type("Bolts").key(VK_TAB).type("120");
    steps.key(VK_TAB, winsys::kShift).key(VK_TAB).check([&] { beeps_before = winsys::beeps(); });
    steps.type("x").check([&] {
        after_x = field_value("qty");
        beeps_after = winsys::beeps();
    });
    steps.key(VK_F2).check([&] { saved_status = field_value("status"); });
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);

    EXPECT_EQ(after_x, "120");
    EXPECT_EQ(beeps_after - beeps_before, 1);
    EXPECT_EQ(saved_status, "Saved item 7.");
    EXPECT_EQ(stock_rows(work_.path()), "7\tBolts\t120\n");
}

// The orders screen is a sibling window, a window of the frame: Alt with a
// menu's letter, and Alt alone, reach the frame's menu bar from it. F10 is
// the application key PF10 there, which the orders screen does not use.
TEST_F(SampleInWindows, AltReachesTheFramesMenuBarFromTheOrdersWindow) {
    bool orders_open = false, orders_in_frame = false, by_alt_letter = false, by_alt = false, by_f10 = true;
    winsys::Script steps;
    steps.key(VK_F7).check([&] {
        HWND orders = winsys::find(nullptr, "", "Customers and orders");
        orders_open = orders != nullptr;
        orders_in_frame = orders != nullptr && GetParent(orders) == mw_context().mdi_client;
        winsys::spy_clear();
    });
    steps.key('S', winsys::kAlt).check([&] {
        by_alt_letter = entered_menu_loop(mw_context().frame);
        winsys::spy_clear();
    });
    steps.key(VK_ESCAPE).key(VK_ESCAPE);
    steps.check([] { winsys::spy_clear(); });
    steps.key(VK_MENU).check([&] {
        by_alt = entered_menu_loop(mw_context().frame);
        winsys::spy_clear();
    });
    steps.key(VK_ESCAPE);
    steps.key(VK_F10).check([&] { by_f10 = entered_menu_loop(mw_context().frame); });
    steps.key(VK_ESCAPE);
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    EXPECT_TRUE(orders_open);
    EXPECT_TRUE(orders_in_frame);
    EXPECT_TRUE(by_alt_letter);
    EXPECT_TRUE(by_alt);
    EXPECT_FALSE(by_f10);
}

// The orders screen's lines are a grid of the grid library, its columns the
// arrays order_id, item and qty: the selected orders fill its cells, Tab
// goes along an order's line into the quantity's cell, which the typed
// digit replaces, and on to the next order's number; Shift+Ctrl+Del deletes
// that line, Ctrl+Ins makes an empty one that takes a new order, and F2
// writes all of it.
TEST_F(SampleInWindows, TheOrdersLinesAreAGridWhoseRowsEditAndSave) {
    auto the_grid = [] {
        HWND orders = winsys::find(nullptr, "", "Customers and orders");
        return orders != nullptr ? winsys::find(orders, "GRIDTBL32", MW_GRID_CONTROL_ID) : nullptr;
    };
    auto cells = [&] {
        std::vector<std::string> rows;
        HWND grid = the_grid();
        for (int row = 1; grid != nullptr && row <= 3; ++row) {
            std::string line;
            for (int column = 1; column <= 3; ++column) {
                const char* text = wc_grid_cell_text(grid, row, column);
                std::string cell = text != nullptr ? text : "";
                cell.erase(cell.find_last_not_of(' ') + 1);
                line += (column > 1 ? "|" : "") + cell;
            }
            rows.push_back(line);
        }
        return rows;
    };
    bool grid_made = false;
    std::vector<std::string> selected, typed, changed;
    winsys::Script steps;
    steps.key(VK_F7).type("1").key(VK_F3).check([&] {
        grid_made = the_grid() != nullptr;
        selected = cells();
    });
    steps.key(VK_TAB).key(VK_TAB).key(VK_TAB).key(VK_TAB).type("9").check([&] { typed = cells(); });
    steps.key(VK_TAB).key(VK_DELETE, winsys::kShift | winsys::kCtrl);
    steps.key(VK_INSERT, winsys::kCtrl).type("150").key(VK_TAB).type("3").key(VK_TAB).type("7");
    steps.check([&] { changed = cells(); });
    steps.key(VK_F2).key(VK_ESCAPE);
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    EXPECT_TRUE(grid_made) << winsys::tree();
    EXPECT_EQ(selected, (std::vector<std::string>{"101|7|5", "102|8|2", "||"}));
    EXPECT_EQ(typed, (std::vector<std::string>{"101|7|9", "102|8|2", "||"}));
    EXPECT_EQ(changed, (std::vector<std::string>{"101|7|9", "150|3|7", "||"}));
    EXPECT_EQ(query_rows(work_.path(), "SELECT order_id, cust_id, item, qty FROM orders ORDER BY order_id"),
              "101\t1\t7\t9\n150\t1\t3\t7\n201\t2\t7\t1\n");
}

// The display as it is now, kept where CI keeps pictures (WINSYS_ARTIFACTS).
void keep_picture(const char* name) {
    if (const char* dir = std::getenv("WINSYS_ARTIFACTS"); dir != nullptr && *dir != '\0')
        winsys::save_png(winsys::snapshot(), std::string(dir) + "/" + name);
}

// The orders' grid is as wide as its columns with the vertical bar beside
// them: no horizontal bar shows, the last column ("Quantity") ends clear of
// the vertical bar, and no empty space stands after it as a fourth column.
TEST_F(SampleInWindows, TheOrdersGridHoldsItsColumnsWithoutAHorizontalBar) {
    bool seen = false;
    int client_width = -1, columns_width = 0;
    DWORD style = 0;
    SCROLLINFO horizontal{};
    winsys::Script steps;
    steps.key(VK_F7).type("1").key(VK_F3).check([&] {
        HWND orders = winsys::find(nullptr, "", "Customers and orders");
        HWND grid = orders != nullptr ? winsys::find(orders, "GRIDTBL32", MW_GRID_CONTROL_ID) : nullptr;
        if (grid == nullptr) return;
        seen = true;
        RECT client{};
        GetClientRect(grid, &client);
        client_width = client.right - client.left;
        for (int column = 0; column <= GRIDTBLGetColumns(grid); ++column)
            columns_width += GRIDTBLGetColumnWidth(grid, column);
        style = static_cast<DWORD>(GetWindowLongA(grid, GWL_STYLE));
        horizontal.cbSize = sizeof horizontal;
        horizontal.fMask = SIF_ALL;
        GetScrollInfo(grid, SB_HORZ, &horizontal);
        keep_picture("SampleInWindows.orders.png");
    });
    steps.key(VK_ESCAPE).key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    ASSERT_TRUE(seen) << winsys::tree();
    EXPECT_GE(client_width, columns_width);
    EXPECT_LE(client_width - columns_width, 3) << "columns " << columns_width << " in " << client_width;
    EXPECT_EQ(style & WS_HSCROLL, 0u) << "range " << horizontal.nMin << ".." << horizontal.nMax << " page "
                                      << horizontal.nPage;
    EXPECT_EQ(style & WS_VSCROLL, static_cast<DWORD>(WS_VSCROLL));
}

// The windows a user meets on the way carry their titles: the orders window,
// the zoom window over the list and the orders' "Discard all changes?" box
// (captioned with the blank title the transaction manager gives it: only a
// missing or empty title gives way to the frame's). Each is also seen in a
// snapshot.
TEST_F(SampleInWindows, TheOrdersZoomAndDiscardWindowsShowTheirTitles) {
    auto title_of = [](HWND window) {
        char text[128] = {};
        if (window != nullptr) GetWindowTextA(window, text, sizeof text);
        return std::string(text);
    };
    std::string frame_title, zoom_title, discard_title, discard_text;
    bool orders_shown = false, zoom_shown = false;
    winsys::Script steps;
    steps.check([&] { frame_title = title_of(mw_context().frame); });
    steps.type("7").key(VK_TAB).type("Bolts").key(VK_F2).key(VK_F4);
    steps.key('Z', winsys::kCtrl).check([&] {
        HWND zoom = winsys::find(nullptr, "", "Zoom");
        zoom_shown = zoom != nullptr && IsWindowVisible(zoom);
        zoom_title = title_of(zoom);
    });
    steps.check([] { keep_picture("SampleInWindows.zoom.png"); });
    steps.key(VK_ESCAPE).key(VK_ESCAPE);
    steps.key(VK_F7).check([&] {
        HWND orders = winsys::find(nullptr, "", "Customers and orders");
        orders_shown = orders != nullptr && IsWindowVisible(orders);
    });
    steps.type("1").key(VK_F3).key(VK_TAB).type("Zed");
    steps.key(VK_ESCAPE).check([&] {
        HWND box = winsys::find(nullptr, "#32770", 0);
        discard_title = title_of(box);
        char text[256] = {};
        if (box != nullptr) GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        discard_text = text;
    });
    steps.check([] { keep_picture("SampleInWindows.discard.png"); });
    // OK (after the default Cancel) discards the change and closes the window.
    steps.key(VK_TAB).key(VK_RETURN);
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    EXPECT_TRUE(zoom_shown);
    EXPECT_EQ(zoom_title, "Zoom");
    EXPECT_TRUE(orders_shown);
    EXPECT_EQ(discard_text, "Discard all changes?");
    EXPECT_FALSE(frame_title.empty());
    EXPECT_EQ(discard_title, " ");
}

// In the report viewer Home and End show the first and the last page, in
// windows as in the terminal (there the driver's keys are the line's start
// and end).
TEST_F(SampleInWindows, HomeAndEndTurnTheViewersPages) {
    constexpr int kItems = 14;  // two pages
    std::string at_end, at_home;
    winsys::Script steps;
    for (int i = 1; i <= kItems; ++i)
        steps.type(std::to_string(i)).key(VK_TAB).type("Item " + std::to_string(i)).key(VK_F2).key(VK_F5);
    steps.menu("Stock/View the report");
    steps.key(VK_END).after(1000).check([&] { at_end = status_text(); });
    steps.key(VK_HOME).check([&] { at_home = status_text(); });
    steps.key(VK_ESCAPE);
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    EXPECT_EQ(at_end, "Page 2 of 2");
    EXPECT_EQ(at_home, "Page 1 of 2");
}

// The report viewer is a window of the frame: Alt opens the menu bar, which
// then holds the viewer's own menus (File, View).
TEST_F(SampleInWindows, AltOpensTheViewersMenuBar) {
    bool viewer_in_frame = false, by_alt = false;
    std::vector<std::string> bar;
    winsys::Script steps;
    steps.type("7").key(VK_TAB).type("Bolts").key(VK_F2);
    steps.menu("Stock/View the report");
    steps.check([&] {
        HWND viewer = winsys::find(nullptr, "", "Stock report");
        viewer_in_frame = viewer != nullptr && GetParent(viewer) == mw_context().mdi_client;
        bar = menu_texts(GetMenu(mw_context().frame));
        winsys::spy_clear();
    });
    steps.key(VK_MENU).check([&] { by_alt = entered_menu_loop(mw_context().frame); });
    steps.key(VK_ESCAPE).key(VK_ESCAPE);
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    EXPECT_TRUE(viewer_in_frame);
    EXPECT_NE(std::find(bar.begin(), bar.end(), "&File"), bar.end()) << ::testing::PrintToString(bar);
    EXPECT_TRUE(by_alt);
}

// The report on an empty stock table: the viewer shows its one page, which
// says so, and carries the report's title, not the title of the window below
// it.
TEST_F(SampleInWindows, TheViewerOfAnEmptyReportCarriesTheReportsTitle) {
    bool titled = false, below_titled = false;
    std::string status;
    winsys::Script steps;
    steps.menu("Stock/View the report").check([&] {
        HWND viewer = winsys::find(nullptr, "", "Stock report");
        titled = viewer != nullptr && IsWindowVisible(viewer);
        below_titled = winsys::find(nullptr, "", "Stock items") != nullptr;
        status = status_text();
    });
    steps.key(VK_ESCAPE);
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    EXPECT_TRUE(titled);
    EXPECT_TRUE(below_titled);
    EXPECT_EQ(status, "Page 1 of 1");
}

// The list window: its lines are a scrolling array of one-line fields; the
// wheel over them goes to the line's text control alone and leaves the
// array where it is (only list boxes and multi-line texts scroll by it).
TEST_F(SampleInWindows, TheWheelLeavesTheListWindowsLinesWhereTheyAre) {
    constexpr int kItems = 12;
    std::string first_before, first_after, first_back;
    auto first_line = [] {
        HWND list = winsys::find(nullptr, "ostdlg", "All stock items");
        HWND line = list != nullptr ? winsys::find(list, "KAVEXmultitext", 1) : nullptr;
        char text[128] = {};
        if (line != nullptr) GetWindowTextA(line, text, sizeof text);
        std::string t = text;
        t.erase(t.find_last_not_of(' ') + 1);
        return t;
    };
    winsys::Script steps;
    for (int i = 1; i <= kItems; ++i)
        steps.type(std::to_string(i)).key(VK_TAB).type("Item " + std::to_string(i)).key(VK_F2).key(VK_F5);
    steps.key(VK_F4).check([&] { first_before = first_line(); });
    steps.wheel("ostdlg/KAVEXmultitext#3", -1).check([&] { first_after = first_line(); });
    steps.wheel("ostdlg/KAVEXmultitext#3", 5).check([&] { first_back = first_line(); });
    steps.key(VK_ESCAPE);
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    EXPECT_EQ(first_before.rfind("1  Item 1", 0), 0u) << first_before;
    EXPECT_EQ(first_after.rfind("1  Item 1", 0), 0u) << first_after;
    EXPECT_EQ(first_back.rfind("1  Item 1", 0), 0u) << first_back;
}

// A double click on a word of the list window's (protected) lines, on a line
// the cursor does not enter (the second): the line has not got the focus, so
// the double click selects nothing; the press only placed the caret. The
// description is one long word under the middle of the line, where the
// double click goes.
TEST_F(SampleInWindows, ADoubleClickOnAListLineWithoutTheFocusSelectsNothing) {
    const std::string kWord = "Hex-bolts-M8-zinc-plated";
    auto list_line = [] {
        HWND list = winsys::find(nullptr, "ostdlg", "All stock items");
        return list != nullptr ? winsys::find(list, "KAVEXmultitext", 2) : nullptr;
    };
    std::string line;
    std::pair<int, int> anchor{-1, -1}, caret{-1, -1};
    winsys::Script steps;
    steps.type("6").key(VK_TAB).type("Washers").key(VK_F2).key(VK_F5);
    steps.type("7").key(VK_TAB).type(kWord).key(VK_F2).key(VK_F5).key(VK_F4);
    steps.double_click("ostdlg/KAVEXmultitext#2").check([&] {
        HWND widget = list_line();
        if (widget == nullptr) return;
        char text[128] = {};
        GetWindowTextA(widget, text, sizeof text);
        line = text;
        int32_t at = 0;
        anchor.second = static_cast<int>(SendMessageA(widget, 1283, 0, reinterpret_cast<LPARAM>(&at)));
        anchor.first = at;
        caret.second = static_cast<int>(SendMessageA(widget, 1284, 0, reinterpret_cast<LPARAM>(&at)));
        caret.first = at;
        keep_picture("SampleInWindows.listword.png");
    });
    steps.key(VK_ESCAPE);
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    const size_t word = line.find(kWord);
    ASSERT_NE(word, std::string::npos) << line;
    EXPECT_EQ(anchor, caret);
    EXPECT_GE(caret.second, static_cast<int>(word));
    EXPECT_LE(caret.second, static_cast<int>(word + kWord.size()));
}

// The same as a person does it on a real display: xdotool's keys on the
// test's own Xvfb, the database and the pictures read afterwards.
TEST(SampleOnADisplay, TypingAfterTabReplacesTheCaretBlinksAndUnmappedKeysDoNothing) {
    const std::string examples = env_dir("OST_BINARY_DIR") + "/examples";
    if (!std::filesystem::exists(examples + "/sample.lib")) GTEST_SKIP() << "the sample application is not built";
    SampleOnXvfb sample;
    ASSERT_TRUE(sample.server.ok()) << sample.server.error();
    ASSERT_NE(sample.window, 0u) << "no window named Stock" << sample.program->errors();
    const wsd::XServer& server = sample.server;
    const ost_test::TempDir& dir = sample.dir;
    ost_test::PtyProgram& p = *sample.program;
    const unsigned long window = sample.window;
    const std::string shots = dir.path();
    ASSERT_TRUE(wait_for_file(shots + "/screen.png"));
    xdotool(server.display(), "windowfocus --sync " + std::to_string(window));
    auto keys = [&](const std::string& what) { xdotool(server.display(), what); };
    keys("type 7");
    keys("key Tab");
    keys("type 'Hex bolts M8'");
    keys("key Tab");
    keys("type 120");
    keys("key F2 F5");
    keys("type 7");
    keys("key F3 Tab");
    // Four pictures a little over a blink period apart in all, and the place
    // where they differ (right -1 when they are the same).
    struct Place {
        LONG left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    };
    int taken = 0;
    auto four_pictures = [&](Place* place) {
        *place = Place{};
        std::vector<PngImage*> images;
        for (int k = 1; k <= 4; ++k) {
            p.signal(SIGUSR1);
            char name[32];
            std::snprintf(name, sizeof name, "/shot-%04d.png", ++taken);
            if (!wait_for_file(shots + name)) break;
            images.push_back(png_image_read((shots + name).c_str()));
            if (images.back() == nullptr) break;
            if (k < 4) std::this_thread::sleep_for(std::chrono::milliseconds(GetCaretBlinkTime() / 2 + 10));
        }
        bool read = images.size() == 4 && images.back() != nullptr;
        for (size_t k = 1; read && k < images.size(); ++k) {
            if (images[k]->width != images[0]->width || images[k]->height != images[0]->height) read = false;
            for (uint32_t row = 0; read && row < images[0]->height; ++row)
                for (uint32_t column = 0; column < images[0]->width; ++column) {
                    const size_t at = (static_cast<size_t>(row) * images[0]->width + column) * 3;
                    if (std::memcmp(images[0]->pixels + at, images[k]->pixels + at, 3) == 0) continue;
                    place->left = std::min<LONG>(place->left, column);
                    place->right = std::max<LONG>(place->right, column);
                    place->top = std::min<LONG>(place->top, row);
                    place->bottom = std::max<LONG>(place->bottom, row);
                }
        }
        for (PngImage* image : images) png_image_free(image);
        return read;
    };
    // The keys are taken in real time: sets of four pictures are taken until
    // one differs only in a caret-sized place (the keys all handled, the
    // caret on in some pictures and off in others); the last set is checked.
    Place place;
    bool read = false;
    eventually([&] {
        read = four_pictures(&place);
        return !read || (place.right >= 0 && place.right - place.left <= 3 && place.bottom - place.top <= 30);
    });
    keys("type 'Hex nuts'");
    keys("key ctrl+F7 ctrl+F10 alt");
    keys("key Escape F2");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    keys("key alt+F4");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    keys("key Return");
    EXPECT_EQ(p.wait_exit(), 0) << p.errors();

    // The pictures differ, and only in a caret-sized place.
    ASSERT_TRUE(read) << "no four pictures of the same size";
    const LONG left = place.left, top = place.top, right = place.right, bottom = place.bottom;
    ASSERT_GE(right, 0) << "the four pictures are the same: no caret blinks";
    EXPECT_LE(right - left, 3);
    EXPECT_LE(bottom - top, 30);

    // The typed description replaced the found one and was saved after
    // Ctrl+F7, Ctrl+F10 and Alt: none of them ended the program. (F10 opens
    // the application's menus as a pop-up, a test of its own.)
    const std::string rows = output_of("cd '" + dir.path() + "' && echo 'select item, descr, qty from stock;' | "
                                       "ASAN_OPTIONS=detect_leaks=0 '" + env_dir("OST_BINARY_DIR") +
                                       "/tools/vdbsql' stockdb 2>/dev/null");
    EXPECT_EQ(rows, "7\tHex nuts\t120\n");
}

// A long report run into the viewer on a display of the test's own, keys
// pressed with xdotool while it runs: the pages show as they are made, PgDn
// shows the next page at once, Esc stops the run and closes the viewer. The
// run is not idle, so the window's pixels are read from the X server.
TEST(SampleOnADisplay, PgDnAndEscDuringALongReportRunAreAnswered) {
    const std::string examples = env_dir("OST_BINARY_DIR") + "/examples";
    if (!std::filesystem::exists(examples + "/sample.lib")) GTEST_SKIP() << "the sample application is not built";
    // vdbsql in the folder, its statements from the file or the text.
    auto vdbsql = [](const ost_test::TempDir& folder, const std::string& arguments, const std::string& statement = "") {
        return output_of("cd '" + folder.path() + "' && " + (statement.empty() ? "" : "echo '" + statement + "' | ") +
                         "SMBASE='" + env_dir("OST_BINARY_DIR") + "/base' ASAN_OPTIONS=detect_leaks=0 '" +
                         env_dir("OST_BINARY_DIR") + "/tools/vdbsql' " + arguments);
    };
    // 20,000 items: a report of about 1,800 pages.
    std::string count;
    SampleOnXvfb sample(false, [&](const ost_test::TempDir& folder) {
        vdbsql(folder, "@SYSTEM", "create database stockdb;");
        std::string fill = "create table stock (item int not null, descr char(30), qty int, primary key (item));\n";
        for (int i = 1; i <= 20000; ++i)
            fill += "insert into stock values (" + std::to_string(i) + ", 'Part " + std::to_string(i) + "', " +
                    std::to_string(i % 97) + ");\n";
        fill += "commit;\n";
        folder.write("fill.sql", fill);
        vdbsql(folder, "stockdb fill.sql >/dev/null");
        count = vdbsql(folder, "stockdb", "select count(*) from stock;");
    });
    ASSERT_TRUE(sample.server.ok()) << sample.server.error();
    ASSERT_EQ(count, "20000\n");
    ASSERT_NE(sample.window, 0u) << "no window named Stock" << sample.program->errors();
    const wsd::XServer& server = sample.server;
    const ost_test::TempDir& dir = sample.dir;
    ost_test::PtyProgram& p = *sample.program;
    const unsigned long window = sample.window;
    const std::string shots = dir.path();
    ASSERT_TRUE(wait_for_file(shots + "/screen.png"));
    const SIZE size = window_size(server.display(), window);
    ASSERT_GT(size.cy, 100);
    // The window's pixels as the X server has them.
    const std::string raw = dir.file("window.rgb");
    auto look = [&] {
        std::filesystem::remove(raw);
        output_of("DISPLAY=" + server.display() + " timeout 30 import -window " + std::to_string(window) +
                  " -depth 8 rgb:'" + raw + "'");
        return ost_test::read_file(raw);
    };
    // The rows above the status line, and the status line.
    const size_t row_bytes = static_cast<size_t>(size.cx) * 3;
    const size_t status_at = static_cast<size_t>(size.cy - 22) * row_bytes;
    auto above = [&](const std::vector<uint8_t>& picture) {
        return std::vector<uint8_t>(picture.begin(), picture.begin() + static_cast<ptrdiff_t>(std::min(status_at, picture.size())));
    };
    auto status = [&](const std::vector<uint8_t>& picture) {
        return picture.size() < status_at ? std::vector<uint8_t>() : std::vector<uint8_t>(picture.begin() + static_cast<ptrdiff_t>(status_at), picture.end());
    };
    xdotool(server.display(), "windowfocus --sync " + std::to_string(window));
    const std::vector<uint8_t> form = look();
    ASSERT_EQ(form.size(), row_bytes * static_cast<size_t>(size.cy));
    // The pictures are polled, never taken after a fixed wait: a loaded machine
    // only makes the test wait longer. changed_from: the first picture whose
    // part (above the status line or the status line) differs from before's;
    // settled: a picture equal above the status line to the one 200 ms before.
    using Picture = std::vector<uint8_t>;
    auto changed_from = [&](const Picture& before, Picture (*part)(const Picture&, size_t)) {
        Picture now;
        const auto end = std::chrono::steady_clock::now() + kPatience;
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            now = look();
        } while (part(now, status_at) == part(before, status_at) && std::chrono::steady_clock::now() < end);
        return now;
    };
    auto settled = [&](Picture picture) {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            Picture again = look();
            if (above(again) == above(picture) || std::chrono::steady_clock::now() >= end) return again;
            picture = std::move(again);
        }
    };
    Picture (*const above_part)(const Picture&, size_t) = [](const Picture& p, size_t at) {
        return Picture(p.begin(), p.begin() + static_cast<ptrdiff_t>(std::min(at, p.size())));
    };
    Picture (*const status_part)(const Picture&, size_t) = [](const Picture& p, size_t at) {
        return p.size() < at ? Picture() : Picture(p.begin() + static_cast<ptrdiff_t>(at), p.end());
    };
    // Stock, View the report: the viewer comes over the form.
    xdotool(server.display(), "key alt+s v");
    const Picture first = settled(changed_from(form, above_part));
    ASSERT_NE(above(first), above(form)) << "no viewer came";
    // While the run goes on, page 1 stays and the status line counts the pages.
    const Picture later = changed_from(first, status_part);
    EXPECT_NE(status(later), status(first)) << "the run was over: no page counted";
    EXPECT_EQ(above(later), above(first));
    // PgDn: the next page.
    xdotool(server.display(), "key Next");
    const Picture next = changed_from(later, above_part);
    EXPECT_NE(above(next), above(later)) << "PgDn was not answered";
    // Esc: the run stops and the viewer goes; the status line counts no
    // more pages after it. (Above it the form's caret blinks, so only the
    // status line is compared, once it has taken its text after the run.)
    xdotool(server.display(), "key Escape");
    const Picture stopped = settled(changed_from(next, above_part));
    EXPECT_NE(above(stopped), above(next));
    Picture quiet = stopped;
    const auto end = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Picture again = look();
        const bool same = status(again) == status(quiet);
        quiet = std::move(again);
        if (same || std::chrono::steady_clock::now() >= end) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(status(look()), status(quiet)) << "the run went on after Esc";
    xdotool(server.display(), "key alt+F4");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xdotool(server.display(), "key Return");
    EXPECT_EQ(p.wait_exit(), 0) << p.errors();
}

}  // namespace
