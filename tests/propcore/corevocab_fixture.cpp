// The screen of the core-vocabulary tests; see corevocab_fixture.h.
#include "corevocab_fixture.h"

#include "foundation/msgdisplay.h"

#include <cstdlib>

#include "app/wiring.h"
#include "foundation/oshooks.h"
#include "interaction/menudrv.h"
#include "interaction/menuinst.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "props/objhdr.h"
#include "screens/screenrec.h"
#include "screens/tableview.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_menu.h"
#include "sm_prop.h"
#include "zel/calc.h"

namespace core_test {

// Puts up the screen that the property tests share and turns names on it into object ids. SetUp
// starts the screen manager once per process over the scripted terminal, then builds and pushes
// the screen; the id helpers search whichever screen was pushed last, so use() redirects them.
// ShownMessages swaps the message hook for its lifetime and keeps its list and the saved hook at
// file scope, so the lifetimes of two of them must not overlap.
ost_test::ScriptTerminal& terminal() {
    static ost_test::ScriptTerminal term(25, 80);
    return term;
}

// The flag is set before the work, so later calls return at once. The runtime files and the
// terminal have to be in place before sm_xinitcrt, which comes last.
void start_screen_manager() {
    static bool started = false;
    if (started) return;
    started = true;
    ost_test::use_build_runtime_files();
    terminal().install();
    // As the runtime's start-up: the character-mode menu driver, the menu
    // manager's window hooks and the program's wiring before the screen
    // manager.
    sm_mncrinit6();
    mnu_system_init();
    ost_wiring_install();
    sm_xinitcrt("");
}

// An id of 0 or below is recorded as a failure but still returned, so the test runs on with it.
int prop(const char* name) {
    const int id = sm_prop_name_to_id(name);
    EXPECT_GT(id, 0) << name;
    return id;
}

void CoreScreen::SetUp() {
    start_screen_manager();
    ost_test::ScreenBuilder b("core", 24, 80);
    // Fields are numbered in the order they are added, and an array takes one number per element:
    // list is 9 to 11, so col_a starts at 12. The numbers given to the groups, the view and the
    // card depend on this order.
    b.field("qty", 1, 1, 5).field("total", 2, 1, 8).field("note", 3, 1, 30);
    b.field("dyn", 4, 1, 10).widget(1);
    b.field("radio1", 5, 1, 10).widget(6).field("radio2", 5, 15, 10).widget(6);
    b.field("chk1", 6, 1, 10).widget(7).field("chk2", 6, 15, 10).widget(7);
    b.field("list", 7, 1, 10).widget(9).array(3);
    b.field("col_a", 11, 1, 5).array(3).field("col_b", 11, 10, 5).array(3);
    b.field("ok", 15, 1, 6).widget(4);
    b.deck(16, 40, 22, 78).card("card1", "One").card("card2", "Two");
    b.field("inner", 18, 42, 5).on_card(19);
    b.box(0, 60, 0, 70).box_flags(0);
    b.box(1, 60, 3, 70).box_flags(BOX_BOX);
    b.box(4, 60, 6, 70).box_flags(BOX_LAYOUT);
    b.label(20, 1, "Label:");
    b.group("colours", GP_SINGLE, {5, 6});
    b.group("sizes", 0, {7, 8});
    b.table_view("orders", {1, 2});
    b.sync_group("rows", {12, 15});
    screen_ = stack_.push(b.build());
    ASSERT_NE(screen_, nullptr);
}

void CoreScreen::TearDown() {}

ScreenRecord* CoreScreen::use(const ost_test::ScreenBuilder& builder) {
    screen_ = stack_.push(builder.build());
    return screen_;
}

ObjectId CoreScreen::screen_id() const { return pr_id_of(0, OBJ_KIND_SCREEN, screen_); }

ObjectId CoreScreen::widget(const char* name) const { return sm_prop_id_widget(screen_id(), name); }

ObjectId CoreScreen::group_id(const char* name) const {
    return pr_id_of(0, OBJ_KIND_GROUP, grp_find(name, screen_));
}

ObjectId CoreScreen::view_id(const char* name) const {
    return pr_id_of(0, OBJ_KIND_TABLE_VIEW, tv_find(name, screen_));
}

ObjectId CoreScreen::sync_id(const char* name) const {
    return pr_id_of(0, OBJ_KIND_SYNC_GROUP, sync_group_find(name, screen_));
}

ObjectId CoreScreen::box_id(int which) const {
    constexpr uint32_t kKinds = BOX_VLINE | BOX_BOX | BOX_LAYOUT | BOX_GRID | BOX_CHART | BOX_TAB_DECK;
    const uint32_t wanted[] = {0, BOX_BOX, BOX_LAYOUT, BOX_TAB_DECK};
    for (BoxObject* box = screen_->boxes; box != nullptr; box = box->next) {
        // Equality after masking, not a bit test, lets a wanted value of 0 match a box without any
        // kind flag. The index into the table is unchecked, so which must be 0 to 3.
        if ((box->flags & kKinds) == wanted[which]) return pr_id_of(0, OBJ_KIND_BOX, box);
    }
    return 0;
}

ObjectId CoreScreen::label_id(int index) const {
    TextArea* text = screen_->texts;
    for (int k = 0; text != nullptr && k < index; ++k) text = text->next;
    return text != nullptr ? pr_id_of(0, OBJ_KIND_LABEL, text) : 0;
}

void* CoreScreen::obj_of(ObjectId id) { return pr_id_object(0, id); }

std::string CoreScreen::record(void* object, int code) {
    char text[256];
    return edit_text(obj_header(object)->ext, code, text, sizeof text) >= 0 ? std::string(text) : "<none>";
}

int CoreScreen::zel(const char* statement) { return calc_math_edit(0, 0, statement, nullptr); }

std::string CoreScreen::field_text(const char* name) {
    const char* text = sm_n_fptr(name);
    return text != nullptr ? text : "";
}

std::vector<std::string> CoreScreen::field_texts(const char* name, int n) {
    std::vector<std::string> out;
    char buffer[256];
    for (int k = 1; k <= n; ++k) {
        // Emptied first, so that an occurrence for which nothing is written gives "" and not the
        // text before it.
        buffer[0] = '\0';
        sm_i_getfield(buffer, name, k);
        out.emplace_back(buffer);
    }
    return out;
}

namespace {

std::vector<int> g_shown;
MsgInterceptHook g_saved_intercept = nullptr;

int shown_capture(const char*, int number) {
    g_shown.push_back(number);
    return 1;
}

}  // namespace

ShownMessages::ShownMessages() {
    // Numbers left by an earlier instance have to go before the hook starts adding new ones.
    g_shown.clear();
    g_saved_intercept = msg_set_intercept(shown_capture);
}
ShownMessages::~ShownMessages() { msg_set_intercept(g_saved_intercept); }
const std::vector<int>& ShownMessages::numbers() const { return g_shown; }
void ShownMessages::clear() { g_shown.clear(); }

}  // namespace core_test
