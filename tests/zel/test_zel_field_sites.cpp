// A compiled statement that reads or writes a subscripted name (`name[k]`)
// remembers which field of the current screen the name led to, and builds the
// item from that field while nothing the lookup depends on has changed. Each
// case runs the same statements again after the world changed in between (a
// window opened on top with a field of the name and closed again, the screen
// closed so that a global or a local data block's entry of the name is
// reached, an occurrence past the field's end, a local of the name declared
// halfway through a loop, a module loaded again with a variable of the name)
// and expects every run to reach what the name stands for then.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_ldb.h"
#include "sm_window.h"
#include "support/screenbuilder.h"
#include "test_zelrun_support.h"

namespace {

using namespace zel_run_test;

class ZelFieldSites : public ZelRunScreen {
public:
    // Opens a window named screen with a three-element array (named "name"
    // unless array says otherwise) holding the screen name's first letter and
    // the element's number ("a1", "a2", "a3"). On a screen whose name begins
    // with "b" a field "lead" holding "lead" comes first, so that the array
    // has other field numbers there.
    void open_array_window(const char* screen, const char* array = "name") {
        ost_test::ScreenBuilder b(screen, 8, 60);
        const bool lead = screen[0] == 'b';
        if (lead) b.field("lead", 1, 1, 10);
        b.field(array, 2, 1, 20).array(3);
        const std::string path = b.write(dir, std::string(screen) + ".scr");
        ASSERT_EQ(sm_r_window(path.c_str(), 2, 2), 0);
        ++windows_;
        if (lead) {
            ASSERT_EQ(sm_n_putfield("lead", "lead"), 0);
        }
        for (int k = 1; k <= 3; ++k) {
            ASSERT_GE(sm_i_putfield(array, k, (std::string(screen).substr(0, 1) + std::to_string(k)).c_str()), 0);
        }
    }
    // Loads and makes active a second local data block "blk2" with an empty
    // entry "name"; loaded last, it is searched first.
    void load_second_block() {
        second_block_ = true;
        load_block("blk2", "name");
    }
    void unload_second_block() {
        if (second_block_) sm_ldb_unload("blk2");
        second_block_ = false;
    }
    // Everything a case left: its windows, its blocks, its modules and globals.
    void reset() {
        while (windows_ > 0) close_window();
        unload_second_block();
        unload_block();
        sm_dd_able(1);
        zel_test::manager_reset();
        zel_globals_clear();
        zel_globals_init();
    }
    // Opens a window with "name" a right-justified scrolling array of six
    // occurrences, two shown, the first three holding "s1", "s2", "s3".
    void open_scrolling_window() {
        ost_test::ScreenBuilder b("scrolling", 8, 60);
        b.field("name", 1, 1, 12).array(2).scrolling(6).protect(PROT_RTJUST);
        const std::string path = b.write(dir, "scrolling.scr");
        ASSERT_EQ(sm_r_window(path.c_str(), 2, 2), 0);
        ++windows_;
        for (int k = 1; k <= 3; ++k) ASSERT_GE(sm_i_putfield("name", k, ("s" + std::to_string(k)).c_str()), 0);
    }
    void close_window() {
        ASSERT_GT(windows_, 0);
        sm_close_window();
        --windows_;
    }
    // The text of occurrence k of "name" on the current screen.
    static std::string field_text(int k) {
        char text[64] = "";
        sm_i_getfield(text, "name", k);
        return text;
    }
    std::string write_file(const char* name, const char* text) { return dir.write(name, text); }

protected:
    void TearDown() override {
        while (windows_ > 0) close_window();
        unload_second_block();
        sm_dd_able(1);
        ZelRunScreen::TearDown();
    }

private:
    int windows_ = 0;
    bool second_block_ = false;
};

struct SiteStep {
    std::function<void(ZelFieldSites*)> change;
    const char* call;
    const char* want;     // the string result, or "(null)" when the call fails
    const char* report;   // text the error report must hold; "" for no report
};

struct SiteCase {
    const char* what;
    std::vector<SiteStep> steps;
};

const char kProgram[] =
    "string proc get(k)\n"
    "  vars s(60)\n"
    "  s = name[k] ## \"|\"\n"
    "  return s\n"
    "string proc put(k, v)\n"
    "  name[k] = v\n"
    "  return name[k]\n"
    "string proc loop(n)\n"
    "  vars i, s(200)\n"
    "  for i = 1 while i <= n step 1\n"
    "  {\n"
    "    s = s ## name[1] ## \",\"\n"
    "    if i == 2\n"
    "      vars name[2]\n"
    "    name[1] = \"v\" ## i\n"
    "  }\n"
    "  return s\n"
    "string proc arrays(n)\n"
    "  vars i, s(200), name[3]\n"
    "  name[1] = \"x1\"\n"
    "  name[2] = \"x2\"\n"
    "  name[3] = \"x3\"\n"
    "  for i = 1 while i <= n step 1\n"
    "  {\n"
    "    s = s ## name[i] ## inner(i) ## \",\"\n"
    "    name[i] = \"y\" ## i\n"
    "  }\n"
    "  return s ## name[1]\n"
    "string proc one_local\n"
    "  vars i, s(200), name\n"
    "  name = \"loc\"\n"
    "  for i = 1 while i <= 3 step 1\n"
    "  {\n"
    "    s = s ## name[i] ## \",\"\n"
    "  }\n"
    "  return s ## inner(2)\n"
    "string proc inner(k)\n"
    "  return name[k]\n"
    "proc make_global\n"
    "  global name[5]\n"
    "  name[2] = \"g2\"\n"
    "  name[4] = \"g4\"\n"
    "  return 0\n";

const char kModulePath[] = "names.zel";

const std::vector<SiteCase>& site_cases() {
    static const std::vector<SiteCase> cases = {
        {"a window opened on top with a field of the name, then closed",
         {{[](ZelFieldSites* t) { t->open_array_window("alpha"); }, "get 2", "a2|", ""},
          {nullptr, "get 2", "a2|", ""},
          {[](ZelFieldSites* t) { t->open_array_window("beta"); }, "get 1", "b1|", ""},
          {nullptr, "get 3", "b3|", ""},
          {[](ZelFieldSites* t) { t->close_window(); }, "get 2", "a2|", ""}}},
        {"writes reach the field of the window on top at each run",
         {{[](ZelFieldSites* t) { t->open_array_window("alpha"); }, "put 1, 'x'", "x", ""},
          {[](ZelFieldSites* t) { t->open_array_window("beta"); }, "put 1, 'y'", "y", ""},
          {[](ZelFieldSites* t) {
               EXPECT_EQ(ZelFieldSites::field_text(1), "y");
               t->close_window();
               EXPECT_EQ(ZelFieldSites::field_text(1), "x");
           },
           "put 3, 'z'", "z", ""},
          {nullptr, "get 1", "x|", ""}}},
        {"the screen closed: nothing, then a global of the name, then the field again",
         {{[](ZelFieldSites* t) { t->open_array_window("alpha"); }, "get 2", "a2|", ""},
          {[](ZelFieldSites* t) { t->close_window(); }, "get 2", "(null)", "Bad field or variable reference"},
          {[](ZelFieldSites*) { EXPECT_EQ(sm_zelcall("make_global"), 0); }, "get 2", "g2|", ""},
          {[](ZelFieldSites* t) { t->open_array_window("alpha"); }, "get 2", "a2|", ""},
          {nullptr, "get 2", "a2|", ""}}},
        {"an occurrence past the field's end goes on to the global of the name",
         {{[](ZelFieldSites*) { EXPECT_EQ(sm_zelcall("make_global"), 0); },
           "get 4", "g4|", ""},
          {[](ZelFieldSites* t) { t->open_array_window("alpha"); }, "get 3", "a3|", ""},
          {nullptr, "get 4", "g4|", ""},
          {nullptr, "get 3", "a3|", ""},
          {nullptr, "put 4, 'w'", "w", ""},
          {nullptr, "get 4", "w|", ""},
          {nullptr, "get 6", "(null)", "Bad field or variable reference"}}},
        {"a local data block's entry of the name under a screen without it",
         {{[](ZelFieldSites* t) {
               t->load_block_with("name");
               t->open_array_window("other", "other");
           },
           "get 1", "|", ""},
          {[](ZelFieldSites* t) { t->close_window(); }, "put 1, 'L'", "L", ""},
          {nullptr, "get 1", "L|", ""},
          {[](ZelFieldSites* t) { t->open_array_window("alpha"); }, "get 1", "a1|", ""},
          // A closing window leaves its fields' texts in the block's entries
          // of their names.
          {[](ZelFieldSites* t) { t->close_window(); }, "get 1", "a1|", ""},
          {nullptr, "put 1, 'M'", "M", ""}}},
        {"occurrences of a scrolling array shown, held in its store, and not stored yet",
         {{[](ZelFieldSites* t) { t->open_scrolling_window(); }, "get 1", "s1|", ""},
          {nullptr, "get 3", "s3|", ""},
          {nullptr, "get 5", "|", ""},
          {nullptr, "put 5, 'w'", "w", ""},
          {[](ZelFieldSites*) { EXPECT_EQ(ZelFieldSites::field_text(5), "w"); }, "get 5", "w|", ""},
          {nullptr, "get 4", "|", ""},
          {nullptr, "put 3, '  x y'", "x y", ""},
          {nullptr, "get 3", "x y|", ""},
          {nullptr, "put 2, ''", "", ""},
          {nullptr, "get 2", "|", ""},
          {nullptr, "get 7", "(null)", "Bad field or variable reference"}}},
        {"entries of local data blocks: a block put off and on, lookups off, a second block searched first",
         {{[](ZelFieldSites* t) { t->load_block_with("name"); }, "put 1, 'B'", "B", ""},
          {nullptr, "get 1", "B|", ""},
          {[](ZelFieldSites*) { ASSERT_EQ(sm_ldb_state_set("blk", LDB_ACTIVE, 0), 0); }, "get 1", "(null)",
           "Bad field or variable reference"},
          {[](ZelFieldSites*) { ASSERT_EQ(sm_ldb_state_set("blk", LDB_ACTIVE, 1), 0); }, "get 1", "B|", ""},
          {[](ZelFieldSites*) { sm_dd_able(0); }, "get 1", "(null)", "Bad field or variable reference"},
          {[](ZelFieldSites*) { sm_dd_able(1); }, "get 1", "B|", ""},
          {nullptr, "get 2", "(null)", "Bad field or variable reference"},
          {[](ZelFieldSites* t) { t->load_second_block(); }, "get 1", "|", ""},
          {nullptr, "put 1, 'C'", "C", ""},
          {[](ZelFieldSites* t) { t->unload_second_block(); }, "get 1", "B|", ""},
          {[](ZelFieldSites* t) { t->open_array_window("alpha"); }, "get 1", "a1|", ""}}},
        {"local arrays of the name, and a procedure called between their reads that reads the field",
         {{[](ZelFieldSites* t) { t->open_array_window("alpha"); }, "arrays 3", "x1a1,x2a2,x3a3,y1", ""},
          {nullptr, "arrays 2", "x1a1,x2a2,y1", ""},
          // A local of one occurrence: past it the name reaches the field.
          {nullptr, "one_local", "loc,a2,a3,a2", ""},
          {nullptr, "one_local", "loc,a2,a3,a2", ""},
          {[](ZelFieldSites* t) { t->close_window(); }, "one_local", "(null)", "Bad field or variable reference"}}},
        {"a local of the name declared halfway through a loop",
         {{[](ZelFieldSites* t) { t->open_array_window("alpha"); }, "loop 4", "a1,v1,v2,v3,", ""},
          {[](ZelFieldSites*) { EXPECT_EQ(ZelFieldSites::field_text(1), "v1"); }, "get 1", "v1|", ""},
          {nullptr, "loop 1", "v1,", ""},
          {nullptr, "get 1", "v1|", ""}}},
        {"a module loaded again with a module variable of the name",
         {{[](ZelFieldSites* t) {
               t->open_array_window("alpha");
               const std::string path = t->write_file(kModulePath, "string proc mget(k)\n  return name[k] ## \"|\"\n");
               ASSERT_EQ(sm_zelpublic(path.c_str()), 0);
           },
           "mget 2", "a2|", ""},
          {[](ZelFieldSites* t) {
               const std::string path = t->write_file(kModulePath,
                                                      "vars name[3]\n"
                                                      "string proc mget(k)\n"
                                                      "  name[2] = \"m2\"\n"
                                                      "  return name[k] ## \"|\"\n");
               ASSERT_EQ(sm_zelunload(path.c_str()), 0);
               ASSERT_EQ(sm_zelpublic(path.c_str()), 0);
           },
           "mget 2", "m2|", ""},
          {nullptr, "get 2", "a2|", ""}}},
    };
    return cases;
}

TEST_F(ZelFieldSites, EveryRunReachesWhatTheNameStandsForThen) {
    for (const SiteCase& c : site_cases()) {
        SCOPED_TRACE(c.what);
        publish(kProgram, "sites");
        run_steps(this, c.steps);
        reset();
    }
}

}  // namespace
