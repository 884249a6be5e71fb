// Screen objects: extension chains, the tables of the kinds other modules own,
// the walk over a screen's objects, destroy watches and the plain
// attribute-list operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "props/objcopy.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/widgetops.h"
#include "screens/screenrec.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;

namespace {

// An object with a chain of its own, freed with its chain.
struct TestObject {
    // The kind is deliberately not OBJ_KIND_WIDGET, so ext_get_or_add takes the plain chain for
    // this object. A null ext is an empty chain; the first attach creates its head record.
    ScreenObject header{OBJ_KIND_LABEL, nullptr, nullptr};
    ~TestObject() { ext_chain_free(header.ext); }
};

// Makes a record with 8 bytes of room behind the common header. Once it is attached, the object's
// destructor frees it with the chain; a record detached with a last argument of 0 must be freed by
// the test.
ExtRecord* make(int number) { return ext_new(number, sizeof(ExtRecord) + 8); }

// Counts the records behind the head. The EXT_HEAD record itself is skipped, so a null chain and a
// chain with nothing but its head both give 0.
int chain_length(ExtRecord* head) {
    int n = 0;
    for (ExtRecord* r = head != nullptr ? head->next : nullptr; r != nullptr; r = r->next) ++n;
    return n;
}

}  // namespace

// Duplicates of a number may stand in one chain. The slot for the number points at the newest of
// them and is not moved back to the older one by ext_detach.
TEST(ExtChain, ANewerRecordOfANumberStandsFirstAndDetachingItLeavesTheSlotEmpty) {
    TestObject o;
    ExtRecord* older = make(EXT_GRID);
    ExtRecord* newer = make(EXT_GRID);
    ASSERT_EQ(ext_attach(&o.header.ext, older), older);
    ASSERT_EQ(ext_attach(&o.header.ext, newer), newer);
    // Two attaches give head, newer, older: the head record stays in front and new records go in
    // directly behind it.
    EXPECT_EQ(o.header.ext->number, EXT_HEAD);
    EXPECT_EQ(o.header.ext->next, newer);
    EXPECT_EQ(ext_find(o.header.ext, EXT_GRID), newer);
    // A last argument of 0 hands the record back instead of freeing it, so this test owns newer
    // from here on.
    EXPECT_EQ(ext_detach(&o.header.ext, EXT_GRID, 0), newer);
    sm_ffree(newer);
    // The lookup answers from the emptied slot and does not fall back to a walk, which is why
    // older is not found although it is still linked.
    EXPECT_EQ(ext_find(o.header.ext, EXT_GRID), nullptr);
    EXPECT_EQ(o.header.ext->next, older);  // still in the chain
}

// A number such as 300 has no slot, so the lookup depends on chain order alone. With no slot to go
// stale, the newest record is simply the first match.
TEST(ExtChain, NumbersAboveTheSlotsAreFoundByWalkingMostRecentFirst) {
    TestObject o;
    ExtRecord* first = make(300);
    ExtRecord* second = make(300);
    ext_attach(&o.header.ext, first);
    // A record of another number stands between the two, so the chain reads head, second, edit
    // list, first and the walk has to compare numbers.
    ext_attach(&o.header.ext, make(EXT_EDIT_LIST));
    ext_attach(&o.header.ext, second);
    EXPECT_EQ(ext_find(o.header.ext, 300), second);
    EXPECT_EQ(ext_find(o.header.ext, 301), nullptr);
    EXPECT_EQ(ext_find(nullptr, 300), nullptr);
}

TEST(ExtChain, DetachingAMissingNumberChangesNothing) {
    TestObject o;
    ExtRecord* kept = make(EXT_TAB_DECK);
    ext_attach(&o.header.ext, kept);
    // The 1 asks for the record to be freed. With no record of that number there is nothing to
    // free, and the kept record must survive.
    EXPECT_EQ(ext_detach(&o.header.ext, EXT_CHART, 1), nullptr);
    EXPECT_EQ(chain_length(o.header.ext), 1);
    EXPECT_EQ(ext_find(o.header.ext, EXT_TAB_DECK), kept);
    // The chain of an object that never had an extension is a null pointer. Detaching takes the
    // address of that pointer and must cope with null behind it.
    ExtRecord* none = nullptr;
    EXPECT_EQ(ext_detach(&none, EXT_CHART, 1), nullptr);
}

// The widget forms do what ext_attach and ext_detach do and also keep widget_flags in step with
// the chain. Using the plain forms on a widget for such a record would bypass that bookkeeping.
TEST(ExtChain, WidgetFormsKeepTheExtensionFlagBits) {
    ScreenPtr screen = ScreenBuilder().field("a", 1, 1, 5).build();
    FieldRecord* widget = scr_field_of(screen.get(), 1);
    ASSERT_NE(widget, nullptr);
    ext_attach_widget(widget, make(EXT_LISTBOX_MODE));
    EXPECT_EQ(widget->widget_flags & WIDGET_LISTBOX_MODE, WIDGET_LISTBOX_MODE);
    // The record is freed here, so null is the answer for success as well as for a missing number.
    // The cleared flag on the next line shows that the detach took place.
    EXPECT_EQ(ext_detach_widget(widget, EXT_LISTBOX_MODE, 1), nullptr);
    EXPECT_EQ(widget->widget_flags & WIDGET_LISTBOX_MODE, 0);

    // ext_get_or_add goes through the widget form and finds what is there.
    ExtRecord* made = ext_get_or_add(&widget->header, EXT_GROUP_MEMBER, sizeof(ExtRecord) + 16);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(widget->widget_flags & WIDGET_IN_GROUP, WIDGET_IN_GROUP);
    // The second call returns the same address, so callers can ask repeatedly without adding a
    // duplicate record.
    EXPECT_EQ(ext_get_or_add(&widget->header, EXT_GROUP_MEMBER, sizeof(ExtRecord) + 16), made);
}

namespace {

// Shared by the release callback and the test that reads it, so a test sets it to 0 just before
// the step it wants to count.
int g_released = 0;
// A store's release callback takes over the record and has to free it itself.
void count_release(ExtRecord* record) {
    ++g_released;
    sm_ffree(record);
}

// Allocates the whole store as one extension record and views it through its larger type. This
// relies on the ext member standing at the very start of OccPropStoreHead, so that both pointers
// have the same address.
OccPropStoreHead* occ_store(int key) {
    auto* store = reinterpret_cast<OccPropStoreHead*>(ext_new(EXT_OCC_PROP, sizeof(OccPropStoreHead)));
    store->key = key;
    store->release = count_release;
    return store;
}

}  // namespace

// All three stores share the number EXT_OCC_PROP and differ by key. Unlike ext_detach, removing
// the newest store makes the slot point at the next one, so the remaining stores stay reachable.
TEST(ExtChain, PerOccurrenceStoresAreRemovedByKeyAndTheSlotMovesOn) {
    ScreenPtr screen = ScreenBuilder().field("a", 1, 1, 5).build();
    FieldRecord* widget = scr_field_of(screen.get(), 1);
    OccPropStoreHead* a = occ_store(1);
    OccPropStoreHead* b = occ_store(2);
    OccPropStoreHead* c = occ_store(3);
    for (OccPropStoreHead* s : {a, b, c}) ext_attach(&widget->header.ext, &s->ext);
    ASSERT_EQ(ext_find(widget->header.ext, EXT_OCC_PROP), &c->ext);  // most recent first
    // Key 3 belongs to c, the store in the slot. It comes back unfreed and without a call to its
    // release, so the test frees it below.
    EXPECT_EQ(ext_occ_remove(widget, 3), &c->ext);
    EXPECT_EQ(ext_find(widget->header.ext, EXT_OCC_PROP), &b->ext);
    // An unknown key gives null and leaves the chain as it was.
    EXPECT_EQ(ext_occ_remove(widget, 9), nullptr);
    sm_ffree(c);
    g_released = 0;
    ext_occ_free_all(widget);
    // Stores a and b were left, and each went through its own release callback once.
    EXPECT_EQ(g_released, 2);
    EXPECT_EQ(ext_find(widget->header.ext, EXT_OCC_PROP), nullptr);
}

// ---- The walk ----

namespace {

// One call of the walk's callback. The object pointer is borrowed from the screen and is valid
// only while the screen lives.
struct Visit {
    int kind;
    void* object;
};

// The datum must be a std::vector<Visit>. Returning 0 is what keeps the walk going.
int record_visit(int kind, void* object, void* datum) {
    static_cast<std::vector<Visit>*>(datum)->push_back({kind, object});
    return 0;
}

// Reduces the visits to their kinds so that a whole walk order can be compared in one expectation.
std::vector<int> kinds_of(const std::vector<Visit>& visits) {
    std::vector<int> kinds;
    for (const Visit& v : visits) kinds.push_back(v.kind);
    return kinds;
}

}  // namespace

TEST(ObjWalk, AnEmptyScreenIsVisitedOnce) {
    ScreenPtr screen = ScreenBuilder().build();
    std::vector<Visit> visits;
    EXPECT_EQ(obj_walk(screen.get(), record_visit, &visits), 0);
    ASSERT_EQ(visits.size(), 1u);
    // The screen itself is the first object of its own walk, so a screen with no objects still
    // gives one visit.
    EXPECT_EQ(visits[0].object, screen.get());
}

TEST(ObjWalk, ObjectsGoInScreenOrderWidgetBeforeLabelBeforeBox) {
    ScreenPtr screen = ScreenBuilder()
                           .box(5, 5, 8, 20)          // same place as the label and field below
                           .label(5, 5, "Name")
                           .field("name", 5, 5, 10)
                           .field("list", 1, 0, 4).array(3)  // one widget of three elements
                           .label(0, 40, "Title")
                           .table_view("tv", {1})
                           .build();
    std::vector<Visit> visits;
    obj_walk(screen.get(), record_visit, &visits);
    EXPECT_EQ(kinds_of(visits), (std::vector<int>{OBJ_KIND_SCREEN, OBJ_KIND_LABEL, OBJ_KIND_WIDGET, OBJ_KIND_WIDGET,
                                                  OBJ_KIND_LABEL, OBJ_KIND_BOX, OBJ_KIND_TABLE_VIEW}));
    // Widgets keep field-number order among themselves: "name" (field 1) at
    // line 5 goes before "list" (field 2) at line 1, which then comes before
    // the label and the box at line 5.
    EXPECT_EQ(visits[2].object, scr_field_of(screen.get(), 1));
    EXPECT_EQ(visits[3].object, scr_field_of(screen.get(), 2));
}

// The callback's result is passed through unchanged as the result of obj_walk.
TEST(ObjWalk, TheFirstNonZeroResultEndsTheWalk) {
    ScreenPtr screen = ScreenBuilder().field("a", 1, 1, 5).field("b", 2, 1, 5).field("c", 3, 1, 5).build();
    int calls = 0;
    // Counts its calls through the datum and answers 5 on the second. The first call is the screen
    // and the second is field "a", so "b" and "c" are never reached.
    auto second_says_5 = [](int, void*, void* datum) { return ++*static_cast<int*>(datum) == 2 ? 5 : 0; };
    EXPECT_EQ(obj_walk(screen.get(), second_says_5, &calls), 5);
    EXPECT_EQ(calls, 2);
}

// The flag applies to the box added just before it, so the first box is left out of obj_walk and
// the second one is visited.
TEST(ObjWalk, BoxesDrawnAfterTheFieldsAreNotVisited) {
    ScreenPtr screen = ScreenBuilder().box(1, 1, 3, 3).box_flags(BOX_AFTER_FIELDS).box(4, 4, 6, 6).build();
    std::vector<Visit> visits;
    obj_walk(screen.get(), record_visit, &visits);
    EXPECT_EQ(kinds_of(visits), (std::vector<int>{OBJ_KIND_SCREEN, OBJ_KIND_BOX}));
    std::vector<Visit> all;
    obj_walk_boxes(screen.get(), record_visit, &all);
    // obj_walk_boxes does not look at the flag and does not visit the screen, so the two visits
    // are the two boxes.
    EXPECT_EQ(all.size(), 2u);
}

// ---- Destroy watches ----

namespace {

// Collects the tags of the watches in the order they ran. The log and the arguments that point to
// it must outlive the object being watched.
struct WatchLog {
    std::vector<int> fired;
    ObjWatch* self = nullptr;  // a watch that removes itself
};

// Gives each watch its own tag while several of them write to one log.
struct WatchArg {
    WatchLog* log;
    int tag;
};

void on_destroy(ObjEvent* event, void* datum) {
    auto* arg = static_cast<WatchArg*>(datum);
    EXPECT_EQ(event->code, OBJ_EVENT_DESTROY);
    arg->log->fired.push_back(arg->tag);
}

// Removes the watch that is running at this moment. Firing must therefore not depend on the
// current watch still existing after its callback returns. The field self has to be set before the
// object is freed.
void on_destroy_remove_self(ObjEvent*, void* datum) {
    auto* log = static_cast<WatchLog*>(datum);
    log->fired.push_back(99);
    obj_watch_remove(log->self);
}

}  // namespace

TEST(DestroyWatch, WatchesRunOnceNewestFirstWhenTheObjectIsFreed) {
    ScreenPtr screen = ScreenBuilder().label(1, 1, "x").build();
    TextArea* label = screen->texts;
    WatchLog log;
    WatchArg one{&log, 1};
    WatchArg two{&log, 2};
    ASSERT_NE(obj_watch_add(label, on_destroy, &one), nullptr);
    ASSERT_NE(obj_watch_add(label, on_destroy, &two), nullptr);
    // Added last, so it runs first. The tags 2 and 1 after its 99 show that removing itself did
    // not break the rest of the run.
    log.self = obj_watch_add(label, on_destroy_remove_self, &log);
    ASSERT_NE(log.self, nullptr);
    // The label is taken out of its screen before it is freed, so the screen does not keep a link
    // to a freed record.
    ASSERT_EQ(scr_text_area_unlink(label), 0);
    scr_text_area_free(label);
    EXPECT_EQ(log.fired, (std::vector<int>{99, 2, 1}));
}

TEST(DestroyWatch, ARemovedWatchDoesNotRunAndTheLastRemovalKeepsTheRecord) {
    ScreenPtr screen = ScreenBuilder().label(1, 1, "x").build();
    TextArea* label = screen->texts;
    WatchLog log;
    WatchArg one{&log, 1};
    ObjWatch* watch = obj_watch_add(label, on_destroy, &one);
    obj_watch_remove(watch);
    // Removing the last watch leaves an empty watch record in the chain. It is the firing below
    // that takes the record out.
    EXPECT_NE(ext_find(label->header.ext, EXT_DESTROY_WATCH), nullptr);
    obj_watch_fire(label);
    EXPECT_TRUE(log.fired.empty());
    EXPECT_EQ(ext_find(label->header.ext, EXT_DESTROY_WATCH), nullptr);
}

// ---- Kinds registered by their owners ----

namespace {

// Must lie from 0 up to, but not including, OBJ_KIND_LIMIT, or registration would refuse it.
constexpr int kOwnKind = 20;  // a kind number nothing else uses

// The header has to come first, because the object model handles such a record through its
// ScreenObject part.
struct OwnObject {
    ScreenObject header;
    int payload;
};

struct KindLog {
    // These addresses belong to records already freed. They may be compared but not followed.
    std::vector<void*> destroyed;
    void* unowned = nullptr;  // what the kind's lookup finds by the name "stray"
};
KindLog g_kind_log;

// The answer 1 can be told apart from the 0 that obj_delete_kind gives for a kind without a
// delete.
int own_destroy(void* object) {
    g_kind_log.destroyed.push_back(object);
    sm_ffree(object);
    return 1;
}

void* own_find(const char* name) { return std::string(name) == "stray" ? g_kind_log.unowned : nullptr; }

// Fails the running test if it is ever called, which shows that a refused table was stored after
// all.
void* refused_find(const char*) {
    ADD_FAILURE() << "a refused table was asked";
    return nullptr;
}

// Registers kOwnKind for one test and forgets it afterwards.
class ObjKinds : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is global and survives from test to test, so it is cleared before the kind is
        // registered.
        g_kind_log = {};
        ObjKindOps ops;
        ops.size = sizeof(OwnObject);
        ops.destroy = own_destroy;
        ops.find_unowned = own_find;
        obj_kind_register(kOwnKind, ops);
    }
    void TearDown() override { obj_kind_register(kOwnKind, ObjKindOps{}); }
};

}  // namespace

TEST_F(ObjKinds, ARegisteredKindIsMadeFoundAndDeletedThroughItsTable) {
    ScreenPtr screen = ScreenBuilder().label(1, 1, "x").build();
    auto* object = static_cast<OwnObject*>(obj_new(kOwnKind, screen.get()));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->header.kind, kOwnKind);
    EXPECT_EQ(object->header.owner, screen.get());
    // The record is made with the size from the kind's table, and the part behind the header is
    // zeroed.
    EXPECT_EQ(object->payload, 0);
    g_kind_log.unowned = object;
    // Starts at a value no kind has, so the check below proves that the lookup wrote the kind. The
    // pointer may also be null when the caller does not need it.
    int kind = -1;
    EXPECT_EQ(obj_find_unowned("stray", &kind), object);
    EXPECT_EQ(kind, kOwnKind);
    EXPECT_EQ(obj_find_unowned("other", nullptr), nullptr);
    EXPECT_EQ(obj_find_unowned("", nullptr), nullptr);
    // The screen layer's lookup by name asks it without a screen and after
    // a screen's own objects.
    EXPECT_EQ(scr_find_object("stray", nullptr), object);
    EXPECT_EQ(scr_find_object("stray", screen.get()), object);
    // Deleting goes to the kind's delete, whose answer comes back.
    EXPECT_EQ(obj_delete_kind(kOwnKind, object), 1);
    EXPECT_EQ(g_kind_log.destroyed, std::vector<void*>{object});
}

TEST_F(ObjKinds, TablesOfTheModelsOwnKindsOrOfTooSmallRecordsAreRefused) {
    ObjKindOps refused;
    refused.find_unowned = refused_find;
    // The first two numbers belong to the object model itself, the next two lie just outside the
    // valid range at either end.
    obj_kind_register(OBJ_KIND_WIDGET, refused);
    obj_kind_register(OBJ_KIND_SCREEN, refused);
    obj_kind_register(-1, refused);
    obj_kind_register(OBJ_KIND_LIMIT, refused);
    // One byte short of the common header, so the table is refused even though its kind number is
    // acceptable.
    refused.size = sizeof(ScreenObject) - 1;
    obj_kind_register(kOwnKind, refused);
    // The earlier table of the kind still answers.
    int found = 0;
    // The address of a local stands in for an object. The lookup hands it back without following
    // it, and the delete call below must not try to free it.
    g_kind_log.unowned = &found;
    EXPECT_EQ(obj_find_unowned("stray", nullptr), &found);
    // A kind without a delete (a splitter's pane) is left alone.
    EXPECT_EQ(obj_delete_kind(OBJ_KIND_PANE, &found), 0);
    EXPECT_TRUE(g_kind_log.destroyed.empty());
}

// ---- Attribute lists ----

TEST(EditList, ItemsAreFoundByCodeAndTheirTextsCut) {
    std::vector<uint8_t> items = ost_test::attr_text_item(7, "check");
    const std::vector<uint8_t> name = ost_test::attr_text_item(EDIT_CODE_NAME, "customer");
    items.insert(items.end(), name.begin(), name.end());
    // A zero in the place of the next item's length byte ends the list. It counts towards the
    // list's size.
    items.push_back(0);
    TestObject o;
    ASSERT_EQ(edit_list_set(&o.header.ext, items.data(), items.size()), 0);
    EXPECT_EQ(edit_list_length(edit_list_of(o.header.ext)), items.size());
    char buffer[5];
    // The result is the full length of the text, 8 for "customer", even though the 5-byte buffer
    // takes 4 characters and the closing zero. A caller can detect a cut text by comparing the
    // result with its buffer size.
    EXPECT_EQ(edit_text(o.header.ext, EDIT_CODE_NAME, buffer, sizeof buffer), 8);
    EXPECT_STREQ(buffer, "cust");
    EXPECT_EQ(edit_find(o.header.ext, 9), nullptr);
    // A missing code gives -1, which keeps it apart from a text of length 0.
    EXPECT_EQ(edit_text(o.header.ext, 9, buffer, sizeof buffer), -1);
    // A list of only the terminator leaves the object without one.
    const uint8_t empty[] = {0};
    ASSERT_EQ(edit_list_set(&o.header.ext, empty, 1), 0);
    EXPECT_EQ(edit_list_of(o.header.ext), nullptr);
}

// An item starts with its length, counted with that byte and the code. For 3, 7, 'x', 0 the step
// of 3 lands on the zero, so the measure is 4. With a length of 5 the step leaves the four bytes,
// and the answer is 0.
TEST(EditList, MeasureFindsTheTerminatorOnlyWithinTheBytes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t want;
    };
    const Case cases[] = {
        {"terminator only", {0}, 1},
        {"one item", {3, 7, 'x', 0}, 4},
        {"item past the end", {5, 7, 'x', 0}, 0},
        {"no terminator", {3, 7, 'x'}, 0},
        {"bytes after the terminator", {3, 7, 'x', 0, 9, 9}, 4},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For the empty row data() may be null, so the size has to be tested before a byte is
        // read.
        EXPECT_EQ(edit_list_measure(c.bytes.data(), c.bytes.size()), c.want);
    }
}

// ---- Probes of the chain, the records, the walk's other modules and releasing ----

namespace {

// What the walk's hooks saw, for the rows that install them.
struct HookLog {
    std::vector<std::string> calls;
    int report_answer = 0;
    int frameset_answer = 0;
};
// Global because the hooks are plain functions and the datum they receive belongs to the walk's
// caller. Hooks and log_kind write to the same list, which makes their relative order visible.
HookLog g_hook_log;

// Ignores the walk's callback, so it contributes no objects and controls the walk through its
// answer alone.
int probe_report_objects(ScreenRecord*, ObjWalkFn, void*) {
    g_hook_log.calls.push_back("report");
    return g_hook_log.report_answer;
}
int probe_frameset_objects(ScreenRecord*, ObjWalkFn, void*) {
    g_hook_log.calls.push_back("frameset");
    return g_hook_log.frameset_answer;
}
int log_kind(int kind, void*, void*) {
    g_hook_log.calls.push_back(std::to_string(kind));
    return 0;
}

// Installs the two walk hooks for one row and puts the old ones back.
struct WalkHooksInstalled {
    // This initialiser runs before the constructor's body, so the old hooks are copied before they
    // are replaced. The destructor restores them even when a failed ASSERT leaves the row early.
    ObjWalkHooks saved = obj_walk_hooks();
    WalkHooksInstalled() {
        g_hook_log = {};
        obj_walk_hooks().report_objects = probe_report_objects;
        obj_walk_hooks().frameset_objects = probe_frameset_objects;
    }
    ~WalkHooksInstalled() { obj_walk_hooks() = saved; }
};

// The check is a lambda without captures, so it converts to a plain function pointer. It returns
// void because the ASSERT macros leave a function with a bare return.
struct ObjectModelProbe {
    const char* what;
    void (*check)();
};

const ObjectModelProbe kObjectModelProbes[] = {
    {"every slot number, first and last of each range, is answered from its slot",
     [] {
         TestObject o;
         std::vector<std::pair<int, ExtRecord*>> made;
         // The slots cover 4 to 31 and 256 to 266, and these are the ends of both ranges. The 300
         // used further up lies outside them.
         for (int number : {4, 31, 256, 266}) {
             made.emplace_back(number, make(number));
             ASSERT_EQ(ext_attach(&o.header.ext, made.back().second), made.back().second);
         }
         for (const auto& [number, record] : made) EXPECT_EQ(ext_find(o.header.ext, number), record) << number;
         EXPECT_EQ(chain_length(o.header.ext), 4);
     }},
    {"a kept record comes back from a detach that does not free it",
     [] {
         TestObject o;
         ExtRecord* r = make(EXT_CHART);
         ext_attach(&o.header.ext, r);
         EXPECT_EQ(ext_detach(&o.header.ext, EXT_CHART, 0), r);
         EXPECT_EQ(ext_find(o.header.ext, EXT_CHART), nullptr);
         EXPECT_EQ(chain_length(o.header.ext), 0);
         sm_ffree(r);
     }},
    {"ext_get_or_add on an object that is no widget uses the plain chain",
     [] {
         TestObject o;
         ExtRecord* r = ext_get_or_add(&o.header, EXT_EDIT_LIST, sizeof(ExtRecord) + 4);
         ASSERT_NE(r, nullptr);
         EXPECT_EQ(r->number, EXT_EDIT_LIST);
         EXPECT_EQ(ext_find(o.header.ext, EXT_EDIT_LIST), r);
         EXPECT_EQ(ext_get_or_add(&o.header, EXT_EDIT_LIST, sizeof(ExtRecord) + 4), r);
         EXPECT_EQ(chain_length(o.header.ext), 1);
     }},
    {"obj_new sets the header: a screen owns itself, a widget the given screen",
     [] {
         ScreenPtr owner = ScreenBuilder().build();
         // No owner is passed, yet the header's owner is not null: a new screen is entered as its
         // own owner.
         auto* screen = static_cast<ScreenRecord*>(obj_new(OBJ_KIND_SCREEN, nullptr));
         ASSERT_NE(screen, nullptr);
         EXPECT_EQ(screen->header.kind, OBJ_KIND_SCREEN);
         EXPECT_EQ(screen->header.owner, screen);
         EXPECT_EQ(screen->header.ext, nullptr);
         EXPECT_EQ(screen->element_count, 0);
         sm_ffree(screen);
         for (int kind : {OBJ_KIND_WIDGET, OBJ_KIND_LABEL, OBJ_KIND_BOX, OBJ_KIND_TABLE_VIEW}) {
             SCOPED_TRACE(kind);
             auto* record = static_cast<ScreenObject*>(obj_new(kind, owner.get()));
             ASSERT_NE(record, nullptr);
             EXPECT_EQ(record->kind, kind);
             EXPECT_EQ(record->owner, owner.get());
             EXPECT_EQ(record->ext, nullptr);
             sm_ffree(record);
         }
     }},
    {"releasing an object's references runs its watches and drops its ids in registries 0 to 2",
     [] {
         ScreenPtr screen = ScreenBuilder().field("a", 1, 1, 5).array(2).build();
         FieldRecord* widget = scr_field_of(screen.get(), 1);
         std::vector<ObjectId> ids;
         // Takes two ids per registry, one plain and one with PR_ID_ELEMENT added to the registry
         // number, so that six ids have to disappear.
         for (int registry = 0; registry < 3; ++registry) {
             ids.push_back(pr_id_assign(registry, OBJ_KIND_WIDGET, widget));
             ids.push_back(pr_id_assign(registry | PR_ID_ELEMENT, OBJ_KIND_WIDGET, widget));
         }
         WatchLog log;
         WatchArg arg{&log, 7};
         ASSERT_NE(obj_watch_add(widget, on_destroy, &arg), nullptr);
         // Drops what refers to the widget but does not free the widget, which stays in the screen
         // and can be examined afterwards.
         obj_release_refs(widget);
         EXPECT_EQ(log.fired, std::vector<int>{7});
         EXPECT_EQ(ext_find(widget->header.ext, EXT_DESTROY_WATCH), nullptr);
         // Two ids were stored per registry, so i / 2 recovers its number: ids 4 and 5 belong to
         // registry 2.
         for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(pr_id_find(static_cast<int>(i / 2), ids[i]), nullptr) << i;
         // A second release finds nothing left to run.
         obj_release_refs(widget);
         EXPECT_EQ(log.fired.size(), 1u);
     }},
    {"a watch record holds its object",
     [] {
         ScreenPtr screen = ScreenBuilder().label(1, 1, "x").build();
         TextArea* label = screen->texts;
         WatchLog log;
         WatchArg arg{&log, 1};
         ObjWatch* w = obj_watch_add(label, on_destroy, &arg);
         ASSERT_NE(w, nullptr);
         auto* record = reinterpret_cast<DestroyWatch*>(ext_find(label->header.ext, EXT_DESTROY_WATCH));
         ASSERT_NE(record, nullptr);
         EXPECT_EQ(record->object, label);
         EXPECT_EQ(record->first, w);
         // The back member holds the address of the link that points to the watch. For the first
         // watch that link is the record's own first member.
         EXPECT_EQ(w->back, &record->first);
         obj_watch_remove(w);
     }},
    {"groups without members come in group-number order, table views in list order, last",
     [] {
         ScreenPtr screen = ScreenBuilder()
                                .field("a", 1, 1, 5)
                                .field("b", 2, 1, 5)
                                .group("first", 0, {})
                                .group("second", 0, {})
                                .table_view("v1", {1})
                                .table_view("v2", {2})
                                .build();
         std::vector<Visit> visits;
         obj_walk(screen.get(), record_visit, &visits);
         // Both groups come before the widgets although they were added after them.
         ASSERT_EQ(kinds_of(visits), (std::vector<int>{OBJ_KIND_SCREEN, OBJ_KIND_GROUP, OBJ_KIND_GROUP, OBJ_KIND_WIDGET,
                                                       OBJ_KIND_WIDGET, OBJ_KIND_TABLE_VIEW, OBJ_KIND_TABLE_VIEW}));
         char name[32];
         std::vector<std::string> names;
         // Positions 1 and 2 are the groups, 5 and 6 the table views. The screen at 0 and the
         // widgets at 3 and 4 are skipped.
         for (size_t i : {1u, 2u, 5u, 6u}) {
             // Empties the buffer so that a failed lookup cannot pass off the previous object's
             // name as this one's.
             name[0] = 0;
             edit_text(obj_header(visits[i].object)->ext, EDIT_CODE_NAME, name, sizeof name);
             names.emplace_back(name);
         }
         EXPECT_EQ(names, (std::vector<std::string>{"first", "second", "v1", "v2"}));
     }},
    {"the report writer's objects come after the table views, then the frameset's",
     [] {
         WalkHooksInstalled hooks;
         ScreenPtr screen = ScreenBuilder().field("a", 1, 1, 5).table_view("v", {1}).build();
         EXPECT_EQ(obj_walk(screen.get(), log_kind, nullptr), 0);
         // The numbers are the kinds in walk order: 0 the screen, 2 the widget and 6 the table
         // view.
         EXPECT_EQ(g_hook_log.calls, (std::vector<std::string>{"0", "2", "6", "report", "frameset"}));
     }},
    {"the report writer's answer ends the walk; the frameset's answer is the walk's result",
     [] {
         WalkHooksInstalled hooks;
         ScreenPtr screen = ScreenBuilder().build();
         g_hook_log.report_answer = 9;
         EXPECT_EQ(obj_walk(screen.get(), log_kind, nullptr), 9);
         // The frameset hook is missing from the list because the 9 ended the walk before it.
         EXPECT_EQ(g_hook_log.calls, (std::vector<std::string>{"0", "report"}));
         // Also sets report_answer back to 0; otherwise the second walk would end at the report
         // hook again.
         g_hook_log = {};
         g_hook_log.frameset_answer = 4;
         EXPECT_EQ(obj_walk(screen.get(), log_kind, nullptr), 4);
         EXPECT_EQ(g_hook_log.calls, (std::vector<std::string>{"0", "report", "frameset"}));
     }},
    {"the box walk stops at the first non-zero answer",
     [] {
         ScreenPtr screen = ScreenBuilder().box(1, 1, 3, 3).box(4, 4, 6, 6).box(7, 7, 9, 9).build();
         int calls = 0;
         // Answers 3 on the second box, so the third is not visited. The kind is checked on each
         // call because this walk must not hand out the screen.
         auto second_says_3 = [](int kind, void*, void* datum) {
             EXPECT_EQ(kind, OBJ_KIND_BOX);
             return ++*static_cast<int*>(datum) == 2 ? 3 : 0;
         };
         EXPECT_EQ(obj_walk_boxes(screen.get(), second_says_3, &calls), 3);
         EXPECT_EQ(calls, 2);
     }},
};

}  // namespace

TEST(ObjectModel, ProbesOfChainsRecordsWalkAndRelease) {
    for (const ObjectModelProbe& p : kObjectModelProbes) {
        // Puts the row's description into any failure message. A failed ASSERT leaves that row's
        // check only, and the loop goes on with the next row.
        SCOPED_TRACE(p.what);
        p.check();
    }
}
