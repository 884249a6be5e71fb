// TM property values stored on screen objects, the lookups of table views,
// members and links, and the root of a screen.
#include <algorithm>
#include <string>
#include <vector>

#include "props/attrlist.h"
#include "props/objhdr.h"
#include "tm_test_support.h"

namespace tm_test {
namespace {

// Exercises the TM property layer at two levels: the raw bytes of an object's attribute list, and
// the values the lookup functions return. Each test builds a screen, pushes it so that calls
// taking no screen argument can resolve names and numbers against it, then reads properties back
// through getters, list functions or the bytes themselves. The table-driven tests pop their screen
// after each case, so every case starts from a new one.
class TmProps : public TmTest {};

// Gives the attribute list without its final byte, so the result can be compared with records
// simply joined end to end. An object with no list gives an empty vector.
std::vector<uint8_t> list_bytes(ExtRecord* head) {
    const uint8_t* items = edit_list_of(head);
    if (items == nullptr) return {};
    return std::vector<uint8_t>(items, items + edit_list_length(items) - 1);
}

TEST_F(TmProps, AStoredValueIsTheAttributeRecordOfItsCode) {
    ScreenRecord* screen = push(order_screen());
    ScreenTableView* cust = tm_tv_object("cust", screen);
    ASSERT_NE(cust, nullptr);
    const std::vector<uint8_t> bytes = list_bytes(cust->header.ext);
    const std::vector<uint8_t> customers{13, 60, 155, 'c', 'u', 's', 't', 'o', 'm', 'e', 'r', 's', 0};
    // A search rather than an equality check, because the list may hold other records before or
    // after this one.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), customers.begin(), customers.end()), bytes.end());
    EXPECT_STREQ(tm_prop_get_tv(cust, DM_TBLNAME, 0), "customers");

    // Written through the setter, the same bytes.
    ASSERT_EQ(tm_prop_set_name("name", DM_TBLNAME, 0, "customers", 2), 0);
    // The setter found the field by name but the bytes are fetched by number, so this relies on
    // "name" being field 2 of order_screen().
    const std::vector<uint8_t> on_field = list_bytes(scr_field_of(screen, 2)->header.ext);
    EXPECT_NE(std::search(on_field.begin(), on_field.end(), customers.begin(), customers.end()), on_field.end());
}

struct SetCase {
    const char* what;
    int code, item;
    std::string text;
    int mode;
    // Return value of the setter: the new item's index for a mode 1 append, 0 for success in modes
    // 2 and 3, -1 for a refusal.
    int want;
    std::vector<std::string> want_items;  // of the code afterwards
};

// Every case starts with one DM_RELATIONS item, "a a join", so an append returns index 1 and a
// refused call must leave exactly that item behind.
TEST_F(TmProps, SetsItemsByMode) {
    const std::string long_text(252, 'x');
    const SetCase cases[] = {
        {"mode 1 appends and gives the index", DM_RELATIONS, 0, "b b join", 1, 1, {"a a join", "b b join"}},
        {"mode 1 refuses an empty text", DM_RELATIONS, 0, "", 1, -1, {"a a join"}},
        {"mode 2 sets an item", DM_RELATIONS, 0, "c c join", 2, 0, {"c c join"}},
        {"mode 2 with an equal value", DM_RELATIONS, 0, "a a join", 2, 0, {"a a join"}},
        {"mode 2 with an empty text deletes", DM_RELATIONS, 0, "", 2, 0, {}},
        {"mode 2, empty text, absent code", DM_COLUMN, 0, "", 2, 0, {}},
        {"mode 2 appends a missing item 0", DM_COLUMN, 0, "k", 2, 0, {"k"}},
        {"mode 2 on item 2 of one", DM_RELATIONS, 2, "z", 2, -1, {"a a join"}},
        {"mode 3 on a missing item", DM_RELATIONS, 1, "z", 3, -1, {"a a join"}},
        {"mode 3 replaces an item", DM_RELATIONS, 0, "z", 3, 0, {"z"}},
        {"a value of 252 characters", DM_RELATIONS, 0, long_text, 2, -1, {"a a join"}},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("s");
        // The DM_LTYPE value is a neighbour that no case touches; reading it back below shows that
        // an insert, replacement or delete left the following record intact.
        b.field("f", 1, 1, 5).tm(DM_RELATIONS, "a a join").tm(DM_LTYPE, "seq");
        ScreenRecord* screen = push(b);
        EXPECT_EQ(tm_prop_set_fldno(1, c.code, c.item, c.text.c_str(), c.mode), c.want);
        FieldRecord* field = scr_field_of(screen, 1);
        std::vector<std::string> items;
        for (int i = 0; i < tm_prop_list_count(field->header.ext, c.code); ++i)
            items.emplace_back(tm_prop_get_widget(field, c.code, i));
        EXPECT_EQ(items, c.want_items);
        EXPECT_STREQ(tm_prop_get_widget(field, DM_LTYPE, 0), "seq");
        // The setter is given only a field number, so the old screen must go before the next case
        // pushes its own field 1.
        screens.pop();
    }
}

// Position depends on the code: a further DM_RELATIONS item goes directly behind the existing one,
// ahead of DM_LTYPE, while the first DM_PTABLE item goes behind the TM properties already there
// but ahead of ED_COMMENT. The returned values, 1 and 0, are indexes within each code, not
// positions in the list.
TEST_F(TmProps, ASecondItemLandsRightAfterTheFirst) {
    ScreenBuilder b("s");
    b.field("f", 1, 1, 5).tm(DM_RELATIONS, "a a join").tm(DM_LTYPE, "seq").attr(ED_COMMENT, "note");
    ScreenRecord* screen = push(b);
    ASSERT_EQ(tm_prop_set_fldno(1, DM_RELATIONS, 0, "b b join", 1), 1);
    ASSERT_EQ(tm_prop_set_fldno(1, DM_PTABLE, 0, "cust", 1), 0);
    const std::vector<uint8_t> bytes = list_bytes(scr_field_of(screen, 1)->header.ext);
    std::vector<uint8_t> want;
    for (auto item : {ost_test::attr_text_item(1, "f"), ost_test::tm_prop_item(DM_RELATIONS, "a a join"),
                      ost_test::tm_prop_item(DM_RELATIONS, "b b join"), ost_test::tm_prop_item(DM_LTYPE, "seq"),
                      ost_test::tm_prop_item(DM_PTABLE, "cust"), ost_test::attr_text_item(ED_COMMENT, "note")})
        want.insert(want.end(), item.begin(), item.end());
    // Full equality, so a misplaced, duplicated or leftover record fails as well as a missing one.
    EXPECT_EQ(bytes, want);
}

TEST_F(TmProps, ReadsByNameNumberAndKind) {
    ScreenRecord* screen = push(order_screen());
    EXPECT_STREQ(tm_prop_get_name("#12", DM_COLUMN, 0), "qty");
    EXPECT_EQ(tm_fldno("#12", screen), 12);
    EXPECT_EQ(tm_fldno("#99", screen), 0);
    EXPECT_STREQ(tm_prop_get_name("l1", DM_WIDGET_KIND, 0), "link");
    EXPECT_STREQ(tm_prop_get_name("qty", DM_WIDGET_KIND, 0), "field");
    ScreenTableView* cust = tm_tv_object("cust", screen);
    // Stored directly in the list, because the next two checks differ: the list reader returns
    // "x", while the table view getter answers null for the same code.
    ASSERT_EQ(tm_prop_list_set(&cust->header.ext, DM_TV_ABSENT, 0, "x", 1), 0);
    EXPECT_STREQ(tm_prop_list_get(cust->header.ext, DM_TV_ABSENT, 0), "x");
    EXPECT_EQ(tm_prop_get_tv(cust, DM_TV_ABSENT, 0), nullptr);
    EXPECT_EQ(tm_prop_get_name("nothing", DM_COLUMN, 0), nullptr);
    EXPECT_EQ(tm_prop_count_tv(nullptr, DM_TBLNAME), 0);

    EXPECT_EQ(tm_tv_object_first(screen), cust);
    std::vector<std::string> members;
    for (FieldRecord* m = tm_tv_first_member(tm_tv_object("ord", screen)); m != nullptr; m = tm_tv_next_member(m))
        members.push_back(tm_member_name(m));
    EXPECT_EQ(members, (Lines{"order_id", "qty"}));
    FieldRecord* link = tm_link_find("l1");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(tm_link_first(), link);
    EXPECT_EQ(tm_link_next(link), nullptr);
    EXPECT_STREQ(tm_link_name(link), "l1");
    // "qty" does exist on the screen, but as a field, and the link lookup must not return it.
    EXPECT_EQ(tm_link_find("qty"), nullptr);
    // Number 12 also reports "qty" as its column, yet the lookup within "ord" has to give field 8.
    EXPECT_EQ(tm_tv_column_widget(tm_tv_object("ord", screen), "qty"), scr_field_of(screen, 8));
}

struct RootCase {
    const char* what;
    std::vector<std::string> views;
    // parent, child per link, in screen order
    std::vector<std::pair<std::string, std::string>> links;
    std::string root_property;
    std::string want;  // "" no root
};

// Without a root property, a lone view is the root, and otherwise the one parent that is never a
// child. With links b-c and a-b, b is ruled out as a child of a, leaving a whatever the link
// order; with a-c and b-d both a and b remain, so there is no root.
TEST_F(TmProps, FindsTheRootOfAScreen) {
    const RootCase cases[] = {
        {"a single table view", {"a"}, {}, "", "a"},
        {"two unlinked table views", {"a", "b"}, {}, "", ""},
        {"root -none-", {"a"}, {}, "-none-", ""},
        {"the root property", {"a", "b"}, {}, "b", "b"},
        {"a parent and its child", {"cust", "ord"}, {{"cust", "ord"}}, "", "cust"},
        {"a chain listed child first", {"a", "b", "c"}, {{"b", "c"}, {"a", "b"}}, "", "a"},
        {"two parents never children", {"a", "b", "c", "d"}, {{"a", "c"}, {"b", "d"}}, "", ""},
    };
    for (const RootCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("s");
        if (!c.root_property.empty()) b.screen_tm(DM_ROOT, c.root_property);
        // Shared by links and fields, so each gets a screen line of its own.
        int line = 1;
        for (const auto& [parent, child] : c.links)
            b.link("l" + std::to_string(line), line, 1).tm(DM_PTABLE, parent).tm(DM_CHTABLE, child).tm(DM_LTYPE, "seq"), ++line;
        for (const std::string& view : c.views) {
            b.field(view + "_f", line, 10, 5);
            // Must follow the field call: the element count is then the number of the field just
            // added, which becomes the view's only member.
            b.table_view(view, {b.element_count()});
            ++line;
        }
        push(b);
        std::string root;
        const int found = tm_screen_root(&root);
        // The root text counts only when the call returns 0; any other result is compared as "",
        // the table's mark for no root.
        EXPECT_EQ(found == 0 ? root : "", c.want);
        screens.pop();
    }
}

}  // namespace
}  // namespace tm_test
