// Report command strings: splitting, the option table, RWOPTIONS and the run
// request.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "report/rwcommand.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwrequest.h"
#include "screens/screenrec.h"
#include "support/screenbuilder.h"
#include "test_rw_support.h"

namespace {

// The tests share one request and one word list, which parse() fills and the assertions then read.
// RWOPTIONS and the worst error outlive a test, so they are cleared on both sides of it; the saved
// options are cleared on the way out.
class RwCommandTest : public rw_test::RwTest {
protected:
    void SetUp() override {
        RwTest::SetUp();
        rw_drivers_init();
        rw_error_reset();
        ::unsetenv("RWOPTIONS");
    }
    void TearDown() override {
        rw_request_free(&request_);
        rw_error_reset();
        ::unsetenv("RWOPTIONS");
        rw_options_saved_set(nullptr);
        RwTest::TearDown();
    }
    // Splits the text, then parses the words into request_. The request of the previous call is
    // freed first, so a test may parse several commands in turn, but a string taken from request_
    // must not be used after the next call. The words stay in words_ for tests that check the
    // split as well.
    int parse(const char* text, int split_flags = 0, int names_report = 1) {
        rw_request_free(&request_);
        words_.clear();
        EXPECT_EQ(rw_command_split(text, split_flags, &words_), 0);
        return rw_command_parse(words_, &request_, names_report);
    }
    // A std::string cannot be built from a null pointer, so an unset string of the request
    // compares as "(null)" and a failed check stays readable.
    static std::string str(const char* text) { return text != nullptr ? text : "(null)"; }
    // The message number is the low 16 bits of the worst error since the last reset; 0 means that
    // no message was reported.
    static int reported() { return static_cast<int>(rw_error_worst() & 0xffff); }

    std::vector<std::string> words_;
    RwRunRequest request_{};
};

struct ParseCase {
    const char* what;
    const char* command;
    // 0 when the command is accepted, 1 when a single option cannot be used (unknown, value
    // missing, not a number), 2 when the options contradict each other or the command is empty.
    int result;
    int error;   // message reported, 0 none
};

// Of the refused commands here, only the one with the unknown option reports a message; the others
// are told by their result alone.
const ParseCase kParseCases[] = {
    {"full command", "sales!monthly (2024, 'Q1') driver=pdf output=q1.pdf", 0, 0},
    {"report@file", "monthly@sales", 0, 0},
    {"value in separate words", "rpt lines = 66", 0, 0},
    {"value missing", "rpt lines=", 1, 0},
    {"names ignore case", "rpt PRINT", 0, 0},
    {"option needs a value", "rpt printer", 1, 0},
    {"unknown option", "rpt printx", 1, 13},
    {"portrait and landscape", "rpt portrait landscape", 2, 0},
    {"simplex and vertical", "rpt simplex duplex_vertical", 2, 0},
    {"two duplex modes", "rpt duplex_horizontal duplex_vertical", 2, 0},
    {"web run to a metafile", "rpt _url output=a.rwm driver=rwmetafile", 0, 0},
    {"web run names a device", "rpt _url device=x", 2, 0},
    {"web run to another driver", "rpt _url output=a.txt driver=text", 2, 0},
    {"service run without driver", "rpt _svc output=a.rwm", 2, 0},
    {"service run names a printer", "rpt _svc printer=lp", 2, 0},
    {"warnings both ways", "rpt showwarnings nowarnings", 2, 0},
    {"overwrite and append", "rpt overwrite append", 2, 0},
    {"fixed and variable length", "rpt fixedlength varlength", 2, 0},
    {"integer that is no number", "rpt lines=many", 1, 0},
    {"empty command", "", 2, 0},
};

TEST_F(RwCommandTest, ResultsOfTheEdgeCases) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.what);
        // The worst error is kept until it is reset. Without this, message 13 of the unknown
        // option would still be seen by the cases after it, which expect 0.
        rw_error_reset();
        EXPECT_EQ(parse(c.command), c.result);
        EXPECT_EQ(reported(), c.error);
        if (c.result != 0) {
            EXPECT_EQ(request_.page.driver_settings, nullptr);   // freed with the request
        }
    }
}

TEST_F(RwCommandTest, FullCommandFillsTheRequest) {
    ASSERT_EQ(parse("sales!monthly (2024, 'Q1') driver=laser output=q1.prn"), 0);
    EXPECT_EQ(str(request_.file_name), "sales");
    EXPECT_EQ(str(request_.report_name), "monthly");
    EXPECT_EQ(str(request_.arguments), "(2024, 'Q1')");
    // The command keeps the first word whole, with its argument list, and none of the options that
    // follow.
    EXPECT_EQ(str(request_.command), "sales!monthly (2024, 'Q1')");
    EXPECT_EQ(str(request_.driver), "laser");
    EXPECT_EQ(str(request_.output_file), "q1.prn");
    // The option text is rebuilt rather than copied: a blank goes before each option and double
    // quotes go round its value, so driver=laser comes back as driver="laser".
    EXPECT_EQ(str(request_.device_options), " driver=\"laser\" output=\"q1.prn\"");
    EXPECT_EQ(str(request_.layout_options), "");
    // A driver that is not registered takes the text driver's settings.
    ASSERT_NE(request_.page.driver_settings, nullptr);
    EXPECT_EQ(str(static_cast<RwDriverSettings*>(request_.page.driver_settings)->driver), "text");
    EXPECT_EQ(request_.page.orientation, 0);
    // -1 stands for an option that was not given. It is distinct from 0, which some options set,
    // as showwarnings does.
    EXPECT_EQ(request_.page.duplex, -1);
    EXPECT_EQ(request_.page.width, -1);
    EXPECT_EQ(request_.overwrite, -1);
    EXPECT_EQ(request_.warnings, -1);

    // The second command goes into the same request, so this also shows that nothing of the first
    // one is left: the arguments are null again, not an empty string.
    ASSERT_EQ(parse("monthly@sales"), 0);
    EXPECT_EQ(str(request_.file_name), "sales");
    EXPECT_EQ(str(request_.report_name), "monthly");
    EXPECT_EQ(request_.arguments, nullptr);
}

struct RequestCase {
    const char* what;
    const char* command;
    const char* device_options;
    const char* layout_options;
    // Null marks a command that must be refused with result 1; its option texts are then not
    // compared.
    void (*check)(const RwRunRequest& r);
};

// Each option goes to the device text or to the layout text, in the spelling given (PRINT stays in
// capitals). The warnings, service, async, remote and _url words appear in neither and show only
// in the request's fields.
const RequestCase kRequestCases[] = {
    {"lines in three words", "rpt lines = 66", "", " lines=\"66\"",
     [](const RwRunRequest& r) {
         // Sizes are held in thousandths of their unit, so 66 lines become 66000. The unit is a
         // two-bit number inside unit_flags, with a separate position for each measure.
         EXPECT_EQ(r.page.height, 66000);
         EXPECT_EQ((r.page.unit_flags >> RW_UNITS_HEIGHT) & 3, RW_UNIT_CELLS);
         EXPECT_EQ(r.page.width, -1);
     }},
    {"columns with the value after '='", "rpt columns= 132", "", " columns=\"132\"",
     [](const RwRunRequest& r) {
         EXPECT_EQ(r.page.width, 132000);
         EXPECT_EQ((r.page.unit_flags >> RW_UNITS_WIDTH) & 3, RW_UNIT_CELLS);
     }},
    {"flags", "rpt PRINT landscape duplex_horizontal closepage overwrite nowarnings", " PRINT landscape duplex_horizontal",
     " closepage overwrite",
     [](const RwRunRequest& r) {
         EXPECT_EQ(r.print, 1);
         EXPECT_EQ(r.page.orientation, 1);
         // duplex counts the modes: simplex is 1 and duplex_horizontal is 2.
         EXPECT_EQ(r.page.duplex, 2);
         EXPECT_EQ(r.closepage, 1);
         EXPECT_EQ(r.overwrite, 1);
         EXPECT_EQ(r.append, -1);
         // The sense is that of nowarnings: 1 turns warnings off, 0 is showwarnings, and -1 means
         // that neither was given.
         EXPECT_EQ(r.warnings, 1);
     }},
    {"showwarnings", "rpt showwarnings simplex", " simplex", "",
     [](const RwRunRequest& r) {
         EXPECT_EQ(r.warnings, 0);
         EXPECT_EQ(r.page.duplex, 1);
     }},
    {"pages and viewing", "rpt frompage=2 topage=5 view nocancel printtofile", " frompage=\"2\" topage=\"5\" view nocancel printtofile", "",
     [](const RwRunRequest& r) {
         EXPECT_EQ(r.frompage, 2);
         EXPECT_EQ(r.topage, 5);
         EXPECT_EQ(r.view, 1);
         EXPECT_EQ(r.nocancel, 1);
         EXPECT_EQ(r.printtofile, 1);
     }},
    {"paper and margins", "rpt paper_size=\"8.5 x 11 in\" leftmargin=1in topmargin=10mm", "",
     " paper_size=\"8.5 x 11 in\" leftmargin=\"1in\" topmargin=\"10mm\"",
     [](const RwRunRequest& r) {
         // One paper_size sets both measures, and the unit after the second number serves for the
         // first too: 8.5 gives 8500 and 11 gives 11000.
         EXPECT_EQ(r.page.width, 8500);
         EXPECT_EQ(r.page.height, 11000);
         EXPECT_EQ(r.page.left, 1000);
         // The number is not converted to the unit of the other margin: 10mm is 10000 thousandths
         // of a millimetre, beside 1000 for 1in.
         EXPECT_EQ(r.page.top, 10000);
         EXPECT_EQ(r.page.right, -1);
     }},
    {"service makes a remote run", "rpt service=reports async", "", "",
     [](const RwRunRequest& r) {
         EXPECT_EQ(std::string(r.service), "reports");
         EXPECT_EQ(r.remote, 1);
         EXPECT_EQ(r.async, 1);
     }},
    {"a web run is never asynchronous", "rpt _url async remote", "", "",
     [](const RwRunRequest& r) {
         // The word async is accepted and dropped, since the command still parses with result 0.
         EXPECT_EQ(r.async, -1);
         EXPECT_EQ(r.remote, 1);
     }},
    {"feed lines and fixed length reach the settings", "rpt feedlines=3 fixedlength", " feedlines=\"3\" fixedlength", "",
     [](const RwRunRequest& r) {
         const auto* s = static_cast<const RwDriverSettings*>(r.page.driver_settings);
         // A failed ASSERT inside the lambda leaves only the lambda, so the loop still goes on to
         // the next case.
         ASSERT_NE(s, nullptr);
         EXPECT_EQ(s->feed_lines, 3);
         EXPECT_EQ(s->full_lines, 1);
     }},
    {"an empty printer value is the default printer", "rpt printer \"\" spool=lp1", " printer=\"\"", "",
     nullptr},
};

TEST_F(RwCommandTest, RequestsOfTheOptions) {
    for (const RequestCase& c : kRequestCases) {
        SCOPED_TRACE(c.what);
        const int result = parse(c.command);
        if (c.check == nullptr) {
            EXPECT_EQ(result, 1);   // a value that is empty is missing
            continue;
        }
        // Stops the test here, because a refused request has nothing for the checks to read.
        ASSERT_EQ(result, 0);
        EXPECT_EQ(str(request_.device_options), c.device_options);
        EXPECT_EQ(str(request_.layout_options), c.layout_options);
        c.check(request_);
    }
}

struct SplitCase {
    const char* what;
    const char* text;
    int flags;
    std::vector<std::string> words;
};

// In the backslash case the text itself is a\:b\"c, as the source doubles each backslash, and the
// word is a:b"c. A comma list drops the empty item between two commas and keeps the quotes of its
// words, while the default split removes quotes from later words.
const SplitCase kSplitCases[] = {
    {"argument list after blanks belongs to the first word", "a!b (1, 2) view", 0, {"a!b (1, 2)", "view"}},
    {"quotes removed from later words", "rpt output='my file.txt' view", 0, {"rpt", "output=my file.txt", "view"}},
    {"backslash escapes", "rpt output=a\\:b\\\"c", 0, {"rpt", "output=a:b\"c"}},
    {"a backslash keeps a quote from opening", "rpt x=\\'a b", 0, {"rpt", "x='a", "b"}},
    {"tabs separate", "rpt\tview\t print", 0, {"rpt", "view", "print"}},
    {"plain list", "view print", RW_SPLIT_PLAIN, {"view", "print"}},
    {"comma lists keep words as written", "a,'b c',,d", RW_SPLIT_PLAIN | RW_SPLIT_COMMA, {"a", "'b c'", "d"}},
    {"nothing", "   ", 0, {}},
    {"a double-quoted first word as the run-report dialog writes it", "\"sales!monthly(a,b)\" nowarnings print", 0,
     {"sales!monthly(a,b)", "nowarnings", "print"}},
    {"single quotes inside keep a blank", "\"'my sales'!yearly\" view", 0, {"'my sales'!yearly", "view"}},
    {"a double-quoted name with a blank stays quoted", "\"my sales\" view", 0, {"\"my sales\"", "view"}},
};

TEST_F(RwCommandTest, SplittingIntoWords) {
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> words;
        ASSERT_EQ(rw_command_split(c.text, c.flags, &words), 0);
        EXPECT_EQ(words, c.words);
    }
    // The vector starts with a word in it to show that a null text succeeds and empties the list
    // rather than leaving it as it was.
    std::vector<std::string> words{"old"};
    EXPECT_EQ(rw_command_split(nullptr, 0, &words), 0);
    EXPECT_TRUE(words.empty());
}

// The split can leave quotes in the first word, so it is the parse that must take them off each
// part of the name, whichever side of '!' or '@' the file stands on.
TEST_F(RwCommandTest, QuotedFileNameWithBlanks) {
    ASSERT_EQ(parse("\"my reports.lib\"!monthly view"), 0);
    EXPECT_EQ(str(request_.file_name), "my reports.lib");
    EXPECT_EQ(str(request_.report_name), "monthly");
    EXPECT_EQ(request_.view, 1);
    ASSERT_EQ(parse("monthly@'my reports.lib' (1)"), 0);
    EXPECT_EQ(str(request_.file_name), "my reports.lib");
    EXPECT_EQ(str(request_.report_name), "monthly");
    EXPECT_EQ(str(request_.arguments), "(1)");
    // A single name is a file when the caller says so (metafile playback).
    ASSERT_EQ(parse("\"old runs/a b.rwm\"", 0, 0), 0);
    EXPECT_EQ(str(request_.file_name), "old runs/a b.rwm");
    EXPECT_EQ(request_.report_name, nullptr);
}

TEST_F(RwCommandTest, OptionsFromTheEnvironmentFollowTheFirstWord) {
    ::setenv("RWOPTIONS", "view landscape", 1);
    ASSERT_EQ(parse("sales!monthly (1) output=a.txt", RW_SPLIT_OPTIONS), 0);
    // The options of the environment stand between the first word and the options of the command
    // itself.
    EXPECT_EQ(words_, (std::vector<std::string>{"sales!monthly (1)", "view", "landscape", "output=a.txt"}));
    EXPECT_EQ(request_.view, 1);
    EXPECT_EQ(request_.page.orientation, 1);
    // Without the flag the environment is not consulted.
    ASSERT_EQ(parse("rpt", 0), 0);
    EXPECT_EQ(request_.view, -1);
    // An enclosing Zel-mode run saved the same value: it is not inserted twice.
    static const char saved[] = "view landscape";
    // The text is static, so it stays valid until TearDown clears the saved value.
    rw_options_saved_set(saved);
    ASSERT_EQ(parse("rpt", RW_SPLIT_OPTIONS), 0);
    EXPECT_EQ(words_, (std::vector<std::string>{"rpt"}));
    ::setenv("RWOPTIONS", "print", 1);
    // The saved value is still set, but it no longer equals RWOPTIONS, so the new options are
    // inserted.
    ASSERT_EQ(parse("rpt", RW_SPLIT_OPTIONS), 0);
    EXPECT_EQ(words_, (std::vector<std::string>{"rpt", "print"}));
}

TEST_F(RwCommandTest, OptionsFromTheItemWinOverTheEnvironment) {
    ::setenv("RWOPTIONS", "print", 1);
    ost_test::StackedScreens stack;
    ost_test::ScreenBuilder b("opts", 5, 40);
    b.field("RWOPTIONS", 1, 1, 30).value(1, "nocancel");
    stack.push(b.build());
    ASSERT_EQ(parse("rpt", RW_SPLIT_OPTIONS | RW_SPLIT_ZEL), 0);
    // The item replaces the environment's options instead of adding to them: print is absent from
    // the words and stays -1 in the request.
    EXPECT_EQ(words_, (std::vector<std::string>{"rpt", "nocancel"}));
    EXPECT_EQ(request_.nocancel, 1);
    EXPECT_EQ(request_.print, -1);
}

TEST_F(RwCommandTest, ZelFormNamesTheOutputFileWithItsSecondWord) {
    ::setenv("RWOPTIONS", "view", 1);
    ASSERT_EQ(parse("sales!monthly out.txt", RW_SPLIT_OPTIONS | RW_SPLIT_ZEL), 0);
    // The second word becomes the value of an inserted -o, and the options of the environment go
    // before it. The request then records it as output="out.txt", as if it had been written that
    // way.
    EXPECT_EQ(words_, (std::vector<std::string>{"sales!monthly", "view", "-o", "out.txt"}));
    EXPECT_EQ(str(request_.output_file), "out.txt");
    EXPECT_EQ(str(request_.device_options), " view output=\"out.txt\"");
    EXPECT_EQ(reported(), 0);
    // A third word is not part of the Zel form: reported and dropped.
    ASSERT_EQ(parse("sales!monthly out.txt extra words", RW_SPLIT_ZEL), 0);
    EXPECT_EQ(reported(), 13);
    EXPECT_EQ(str(request_.output_file), "out.txt");
    // The three words left are the name, -o and out.txt. The command is still accepted although
    // words were dropped.
    EXPECT_EQ(words_.size(), 3u);
}

}  // namespace
