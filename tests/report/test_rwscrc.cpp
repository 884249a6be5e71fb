// Report screens compiled by scrc: the report structure, areas and widget
// settings described in a source read back through the report form reader as
// described.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "report/rwarea.h"
#include "report/rwform.h"
#include "report/rwobject.h"
#include "report/rwplace.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "support/tempdir.h"
#include "test_rw_support.h"

namespace {

// The source has two reports, so list order is checked as well as nesting. The second has an
// unnamed format and only an instance, which shows what reads back when nothing is set. The
// expected tree, areas and widget table in the test are spelled out against this text, so a change
// here needs the matching change there.
const char* const kReportSource = R"src(# A report screen with two reports.
screen 6 40
label 0 0 "Page"
field pg 0 5 3
  report_value page_counter
label 0 30 "<<top"
field x 1 0 8
label 1 30 "<<row"
label 2 0 "sum"
field total 2 5 6
  report_value sum x
  report_context group
label 2 30 "<<end"
label 3 30 "<<end"
report sales
parameter year
format first
  member string 4 "40 x 12"
  page_header
    print top
  page_footer
    call_function page_done
  detail sql "SELECT x FROM t"
    member flag 0 1
    print row
    call "note_row(:x)"
    break x(3,2)
      member flag 5 1
      header
        call_function note
      footer
        print end
        end_page
  instance
    subreport "other!r indent=2c"
report second
format
  instance
    print row
)src";

// Indexed directly by an object's type number, so the order has to follow the RW_ type constants.
// Slot 0 only fills the gap before the first type.
const char* const kTypeNames[] = {"", "report", "format", "detail", "group", "statement", "parameter"};

// One line per object, its children indented under the number of their list.
void describe(const RwObject* list, int depth, std::string* out) {
    // Siblings are walked by next and children by recursion, so a parent's line comes before its
    // children's. An empty list adds nothing.
    for (const RwObject* o = list; o != nullptr; o = o->next) {
        *out += std::string(static_cast<size_t>(depth) * 2, ' ') + kTypeNames[o->type];
        // An unnamed object gets no trailing blank, so the second report's format prints as
        // "format paper" with one space.
        if (o->name != nullptr && *o->name != '\0') *out += " " + std::string(o->name);
        // A string member that reads as null is turned into "", because a std::string must not be
        // built from a null pointer.
        const auto text = [&](int32_t member) {
            const char* t = rw_cobj_get_string(o, member);
            return std::string(t != nullptr ? t : "");
        };
        switch (o->type) {
        case RW_FORMAT: *out += " paper=\"" + text(RW_FORMAT_PAPER) + "\""; break;
        case RW_DETAIL:
            *out += " kind=" + std::to_string(rw_cobj_get_int(o, RW_DETAIL_KIND)) +
                    " source=" + std::to_string(rw_cobj_get_int(o, RW_DETAIL_SOURCE)) + " new_page=" +
                    std::to_string(rw_cobj_get_int(o, RW_DETAIL_NEW_PAGE)) + " \"" + text(RW_DETAIL_TEXT) + "\"";
            break;
        case RW_GROUP:
            *out += " keep=" + std::to_string(rw_cobj_get_int(o, rw_member(RW_GROUP_KEEP, RW_CLASS_FLAG, RW_GROUP))) +
                    " \"" + text(RW_GROUP_FIELD) + "\"";
            break;
        case RW_STATEMENT:
            *out += " kind=" + std::to_string(rw_cobj_get_int(o, RW_STMT_KIND)) +
                    " place=" + std::to_string(rw_cobj_get_int(o, RW_STMT_PLACE)) + " \"" + text(RW_STMT_TEXT) + "\"";
            break;
        default: break;
        }
        *out += "\n";
        // The list number is printed even when lower lists are empty: the second report's format
        // has only list 2, so "2:" follows it directly.
        for (int k = 0; k < 3; ++k) {
            if (o->list[k] == nullptr) continue;
            *out += std::string(static_cast<size_t>(depth) * 2 + 1, ' ') + std::to_string(k) + ":\n";
            // Children sit two columns further in and the list number between them and the parent:
            // at depth 1 the object starts in column 2, its number in column 3, its children in
            // column 4.
            describe(o->list[k], depth + 1, out);
        }
    }
}

class RwScreenCompilerTest : public rw_test::RwTest {};

TEST_F(RwScreenCompilerTest, AReportSourceReadsBackAsAReportForm) {
    ost_test::TempDir dir;
    const std::string source = dir.write("report.txt", kReportSource);
    const std::string output = dir.file("report.scr");
    const char* binary_dir = std::getenv("OST_BINARY_DIR");
    // The single quotes keep a path with blanks in one shell argument.
    const std::string command = "'" + std::string(binary_dir != nullptr ? binary_dir : ".") + "/tools/scrc' -o '" +
                                output + "' '" + source + "'";
    // The result of system is a wait status, so the exit code counts only once WIFEXITED holds.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

    // A zero handle means the open failed, and all later steps read through the handle, so the
    // test stops here in that case.
    const RwHandle form = rw_form_open(output.c_str(), RW_FORM_RUN, 0);
    ASSERT_NE(form, 0u);
    std::string tree;
    describe(rw_form_tree(form), 0, &tree);
    // Statements carry their place: 1 and 2 for the page header and footer, 3 and 4 for the
    // group's header and footer, 0 for a detail's own. The member lines of the source come back as
    // named settings: string 4 as the paper, flag 0 as new_page, flag 5 as keep.
    EXPECT_EQ(tree,
              "report sales\n"
              " 0:\n"
              "  format first paper=\"40 x 12\"\n"
              "   0:\n"
              "    statement kind=20 place=1 \"top\"\n"
              "   1:\n"
              "    statement kind=23 place=2 \"page_done\"\n"
              "   2:\n"
              "    detail kind=4 source=15 new_page=1 \"SELECT x FROM t\"\n"
              "     0:\n"
              "      statement kind=20 place=0 \"row\"\n"
              "      statement kind=22 place=0 \"note_row(:x)\"\n"
              "     1:\n"
              "      group keep=1 \"x(3,2)\"\n"
              "       1:\n"
              "        statement kind=23 place=3 \"note\"\n"
              "       2:\n"
              "        statement kind=20 place=4 \"end\"\n"
              "        statement kind=26 place=4 \"\"\n"
              "    detail kind=5 source=0 new_page=0 \"\"\n"
              "     0:\n"
              "      statement kind=21 place=0 \"other!r indent=2c\"\n"
              " 1:\n"
              "  parameter year\n"
              "report second\n"
              " 0:\n"
              "  format paper=\"\"\n"
              "   2:\n"
              "    detail kind=5 source=0 new_page=0 \"\"\n"
              "     0:\n"
              "      statement kind=20 place=0 \"row\"\n");

    std::vector<std::string> areas;
    // Areas come back in name order, not source order. The size counts rows: "<<end" stands on
    // rows 2 and 3, giving "end:2".
    for (const ReportArea& a : *rw_form_areas(form)) areas.push_back(a.name + ":" + std::to_string(a.rows.size()));
    EXPECT_EQ(areas, (std::vector<std::string>{"end:2", "row:1", "top:1"}));

    ScreenRecord* screen = rw_form_screen(form);
    // A field without report_value reads as RW_VALUE_SCREEN, one without report_context as unset.
    // Only total names a source field.
    const struct {
        const char* widget;
        int value;
        const char* source;
        int context;
    } widgets[] = {
        {"pg", RW_VALUE_PAGE_COUNTER, "", RW_CONTEXT_UNSET},
        {"x", RW_VALUE_SCREEN, "", RW_CONTEXT_UNSET},
        {"total", RW_VALUE_SUM, "x", 1},
    };
    for (const auto& w : widgets) {
        SCOPED_TRACE(w.widget);
        FieldRecord* field = scr_field_by_name(w.widget, screen);
        ASSERT_NE(field, nullptr);
        const RwPlacementEntry entry = rw_placement_read(&field->header);
        EXPECT_EQ(entry.value, w.value);
        EXPECT_EQ(entry.source, w.source);
        EXPECT_EQ(entry.context, w.context);
    }
    // The tree, areas and screen were all obtained through the form, so it is closed after the
    // last of them is read.
    rw_form_close(form);
}

}  // namespace
