// The PostScript driver: the fixture report as a golden file that
// ghostscript renders page by page, and the cases of the document's form.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/colorfile.h"
#include "foundation/libscreen.h"
#include "foundation/msgdisplay.h"
#include "foundation/osfile.h"
#include "props/attrlist.h"
#include "props/objid.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwservice.h"
#include "rw_fixture_report.h"
#include "rw_output_support.h"
#include "screens/screenrec.h"
#include "sm_lib.h"
#include "sm_rw.h"
#include "support/newlibrary.h"
#include "support/reportbuilder.h"
#include "support/tempdir.h"
#include "test_rw_support.h"

namespace {

using ost_test::TempDir;
using rw_test::box_item;
using rw_test::emit;
using rw_test::emit_text;
using rw_test::end_band;
using rw_test::text_item;

// Checks the PostScript that the driver writes, by searching it for expected fragments, comparing
// it with a golden file and letting Ghostscript interpret it. Documents carry their creation date,
// so the fixture replaces the clock with this constant and the time zone with UTC, and puts both
// back afterwards. Tests at device level open a device, emit items, end the band and close the
// device before reading the file, since closing writes the rest of the document. Process-wide
// state such as font tables, an open library or the file size limit is changed inside single tests
// and undone there. The final test takes the longer way, from a saved screen through a report
// command to the output file.
long long ps_fixed_clock() { return 1236261999; }   // 2009-03-05 14:06:39 UTC

class RwPostScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        rw_drivers_init();
        rw_error_reset();
        saved_clock_ = sys_clock_set(ps_fixed_clock);
        const char* tz = std::getenv("TZ");
        // An unset TZ is kept apart from an empty one, because TearDown must remove the variable
        // in the first case and set it in the second.
        had_tz_ = tz != nullptr;
        // The value is copied, since the setenv below may invalidate the pointer that getenv
        // returned.
        if (had_tz_) saved_tz_ = tz;
        setenv("TZ", "UTC", 1);
        // The C library keeps its own idea of the zone, and tzset makes it read the changed
        // variable. TearDown needs the same call after restoring it.
        tzset();
    }
    void TearDown() override {
        sys_clock_set(saved_clock_);
        if (had_tz_) {
            setenv("TZ", saved_tz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        rw_error_reset();
    }
    // A device of the PostScript driver writing to a new file.
    RwHandle open(const std::string& file, PageSettings* page = nullptr) {
        const RwHandle device = rw_device_open_named("postscript", file.c_str(), nullptr, 0, page, nullptr, nullptr);
        // An ASSERT cannot be used in a function that returns a value. A failed open is therefore
        // recorded here and returned as 0, and the caller has to stop by itself.
        EXPECT_NE(device, 0);
        if (device != 0) rw_device_get(device)->truncate = 1;
        return device;
    }
    // The device is closed first because the last buffer is flushed only then. The handle must not
    // be used after this call.
    std::string close_and_read(RwHandle device, const std::string& file) {
        rw_device_close(device);
        const std::vector<uint8_t> bytes = ost_test::read_file(file);
        return std::string(bytes.begin(), bytes.end());
    }
    TempDir dir_;
    SysClock saved_clock_ = nullptr;
    bool had_tz_ = false;
    std::string saved_tz_;
};

int count_occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    // The search goes on one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(RwPostScriptTest, FixtureReportGoldenAndGhostscriptRendersEveryPage) {
    const std::string file = dir_.file("fixture.ps");
    const RwHandle device = open(file);
    ASSERT_NE(device, 0);
    rw_device_set_title(device, "Sales (fixture)");
    rw_test::write_fixture_report(device);
    const std::string ps = close_and_read(device, file);
    rw_test::expect_golden("fixture_report.ps", std::vector<uint8_t>(ps.begin(), ps.end()));
    // The fixed clock stands at 14:06:39, and the date comment gives the hour on a 12-hour clock,
    // hence 02.
    EXPECT_NE(ps.find("%%CreationDate: 03/05/2009 02:06:39"), std::string::npos);
    // The colon and blank keep the trailer's "%%Pages:" line out of the count.
    EXPECT_EQ(count_occurrences(ps, "%%Page: "), 2);
    EXPECT_EQ(count_occurrences(ps, " image\n"), 2);   // the picture on every page
    EXPECT_NE(ps.find("/Courier-Bold 12 nmvto"), std::string::npos);
    EXPECT_NE(ps.find("(Region North) 1 1 /Courier-Bold"), std::string::npos);   // underlined

    // Ghostscript renders each page into an image of its own, without error.
    if (std::system("gs --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ghostscript is not installed";
    // Ghostscript replaces %d with the page number, counting from 1. Finding page1 and page2 but
    // no page3 below therefore shows that exactly two pages came out.
    const std::string pages = dir_.file("page%d.pgm");
    const std::string log = dir_.file("gs.log");
    // NOPAUSE and BATCH keep Ghostscript from waiting for a key between pages and for commands at
    // the end, which would hang the test. At 36 dots per inch the images stay small.
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r36 -sOutputFile=" + pages + " " +
                                file + " >" + log + " 2>&1";
    const int status = std::system(command.c_str());
    const std::vector<uint8_t> said = ost_test::read_file(log);
    const std::string output(said.begin(), said.end());
    EXPECT_EQ(status, 0) << output;
    // Checked besides the exit status, so that an error Ghostscript merely prints fails the test
    // as well.
    EXPECT_EQ(output.find("Error"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(dir_.file("page1.pgm")));
    EXPECT_TRUE(std::filesystem::exists(dir_.file("page2.pgm")));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("page3.pgm")));
}

// Texts are the runtime's code page 1252: the fonts are used re-encoded with
// it, so that Ghostscript reads the characters as they were typed.
TEST_F(RwPostScriptTest, TextsAreInTheRuntimesCodePage) {
    // Without Ghostscript nothing here can be checked, so the test is skipped at the start; the
    // golden test skips only after its own text checks.
    if (std::system("gs --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ghostscript is not installed";
    const std::string file = dir_.file("codepage.ps");
    const RwHandle device = open(file);
    ASSERT_NE(device, 0);
    // The literal is split after \x80 because a hex escape takes all hex digits that follow, and
    // the 5 would become part of it. In code page 1252 the bytes C4, E8 and 80 are A with
    // diaeresis, e with grave and the euro sign.
    emit_text(device, "\xc4pfel Cr\xe8me \x80" "5", 0, 0);
    end_band(device, 240);
    // Bytes 93 and 94 are curly quotes in code page 1252 but control characters in Latin-1, so
    // this line tells the two encodings apart. It also uses a second font, which needs the
    // re-encoding as well.
    emit_text(device, "it's \x93quoted\x94", 0, 0, RW_PLACE_AS_IS, "Helvetica");
    end_band(device, 240);
    close_and_read(device, file);
    const std::string text = dir_.file("codepage.txt");
    const std::string command =
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=" + text + " " + file + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<uint8_t> read = ost_test::read_file(text);
    const std::string shown(read.begin(), read.end());
    // The txtwrite device gives UTF-8, so the single byte 80 of the input is expected back as the
    // three bytes of U+20AC.
    EXPECT_NE(shown.find("\u00c4pfel Cr\u00e8me \u20ac5"), std::string::npos) << shown;
    EXPECT_NE(shown.find("it's \u201cquoted\u201d"), std::string::npos) << shown;
}

// What a one-page document holds for one item, or for none.
struct PsCase {
    // Shown as the trace of a failing case.
    const char* what;
    int orientation;                               // page orientation
    void (*items)(RwHandle device);                // null: no page at all
    std::vector<std::string> want;                 // texts the document holds, in this order
    std::vector<std::string> absent;               // texts it must not hold
};

void paren_text(RwHandle device) {
    // The C literal stands for three characters: an opening parenthesis, a backslash and a closing
    // parenthesis. PostScript strings need a backslash before each of them, which makes six
    // between the string's own parentheses.
    emit_text(device, "(\\)", 0, 0);
    end_band(device, 240);
}

void blank_font(RwHandle device) {
    emit_text(device, "x", 0, 0, RW_PLACE_AS_IS, "Times New Roman");
    end_band(device, 240);
}

// Covers three ways to have nothing to draw: no width, no height and no picture at all. Each item
// must give its own dummypic, so the case lists that text three times.
void empty_picture(RwHandle device) {
    RwPicture* picture = rw_test::fixture_picture();
    picture->width = 0;
    emit(device, rw_test::picture_item("p.gif", picture, 0, 400, 100));
    RwPicture* flat = rw_test::fixture_picture();
    flat->height = 0;
    emit(device, rw_test::picture_item("q.gif", flat, 0, 400, 100));
    emit(device, rw_test::picture_item("none.gif", nullptr, 0, 400, 100));
    end_band(device, 240);
}

// Serves the cases that look at the page set-up or the trailer, where the item itself does not
// matter.
void one_text(RwHandle device) {
    emit_text(device, "x", 0, 0);
    end_band(device, 240);
}

TEST_F(RwPostScriptTest, Cases) {
    // Lengths in the expected texts are points, 72 to the inch: 792 is 11 inches and 18.00 a
    // quarter inch. The margin's y is negative because PostScript's y axis points up. In landscape
    // the origin moves before the axes turn, so the margin translation applies to the turned page.
    const PsCase cases[] = {
        {"a text of (, \\ and ) is written as six characters", 0, paren_text, {"(\\(\\\\\\)) 0 1 /Courier 12 nmvto\n"}, {}},
        {"a font name with blanks is written with hyphens", 0, blank_font, {" /Times-New-Roman 12 nmvto\n"}, {}},
        {"landscape translates and rotates before the margin translation",
         1,
         one_text,
         {"1 1 scale\n792 0 translate\n90 rotate\n18.00 -18.00 translate\n"},
         {}},
        {"portrait has only the margin translation", 0, one_text, {"1 1 scale\n18.00 -18.00 translate\n"}, {"rotate"}},
        {"a picture of width or height 0 or none draws dummypic",
         0,
         empty_picture,
         {"scale\ndummypic\n\ngrestore\n", "scale\ndummypic\n\ngrestore\n", "scale\ndummypic\n\ngrestore\n"},
         {"rwpixmapbuf"}},
        {"a report with no page writes no trailer", 0, nullptr, {}, {"%%Trailer", "%!PS", "showpage"}},
        {"a page ends with the trailer", 0, one_text, {"jline\n", "%%Trailer\n%%Pages: 1\n%%EOF\n"}, {}},
    };
    for (const PsCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir_.file("case.ps");
        // All cases share one file name. Without the removal, the case without a page could read
        // the document of the case before it.
        std::remove(file.c_str());
        PageSettings page;
        rw_page_settings_clear(&page);
        page.orientation = c.orientation;
        const RwHandle device = open(file, &page);
        ASSERT_NE(device, 0);
        // With no items the device is closed straight after opening, which is the report without a
        // page.
        if (c.items != nullptr) {
            rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
            c.items(device);
        }
        const std::string ps = close_and_read(device, file);
        // Each search starts behind the previous match. This checks the order of the texts, and a
        // text listed three times must occur three times.
        size_t at = 0;
        for (const std::string& want : c.want) {
            const size_t found = ps.find(want, at);
            // Must stop the test, because the next line would compute a meaningless position from
            // npos.
            ASSERT_NE(found, std::string::npos) << want << "\n" << ps;
            at = found + want.size();
        }
        for (const std::string& absent : c.absent) EXPECT_EQ(ps.find(absent), std::string::npos) << absent;
        if (c.items == nullptr) {
            EXPECT_TRUE(ps.empty()) << ps;
        }
    }
}

// Without font tables the driver adds the style to the name; with the shipped
// font file the postscript family's faces are already bold or italic and the
// name is the face's own.
TEST_F(RwPostScriptTest, BoldAndItalicRunsNameTheirFaces) {
    struct Case {
        // As the rows show, 0x1 asks for bold, 0x4 for italic and 0x5 for both, while 0x10 and 0x2
        // leave the face name as it is.
        int flags;
        const char* font;
        const char* want;           // no font tables
        const char* want_shipped;   // the shipped font file
    };
    // The two expectations differ for bold italic Courier alone: the driver's own suffix is
    // BoldItalic, whereas the face in the shipped file is called BoldOblique.
    const Case cases[] = {
        {0x1, "Helvetica", " /Helvetica-Bold 12 ", " /Helvetica-Bold 12 "},
        {0x4, "Times", " /Times-Italic 12 ", " /Times-Italic 12 "},
        {0x5, "Courier", " /Courier-BoldItalic 12 ", " /Courier-BoldOblique 12 "},
        {0x10, "Courier", " /Courier 12 ", " /Courier 12 "},
        {0x2, "Courier", " /Courier 12 ", " /Courier 12 "},   // a weight field other than 1 asks for nothing
    };
    const char* base = std::getenv("OST_BASE_DIR");
    // Stops here if the variable is missing, since a std::string must not be built from a null
    // pointer.
    ASSERT_NE(base, nullptr);
    const std::string shipped = std::string(base) + "/config/colours.bin";
    // The pass without tables has to come first, because tables once read stay loaded for the
    // passes after it.
    for (const bool tables : {false, true}) {
        if (tables) {
            ASSERT_EQ(clr_font_file_read(shipped.c_str()), 0);
        }
        for (const Case& c : cases) {
            const char* want = tables ? c.want_shipped : c.want;
            SCOPED_TRACE(want);
            const std::string file = dir_.file("face.ps");
            const RwHandle device = open(file);
            ASSERT_NE(device, 0);
            rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
            emit_text(device, "x", 0, c.flags, RW_PLACE_AS_IS, c.font);
            end_band(device, 240);
            const std::string ps = close_and_read(device, file);
            EXPECT_NE(ps.find(want), std::string::npos) << ps.substr(ps.find("%%EndProlog"));
            // Catches a style suffix added to a name that already carries it.
            EXPECT_EQ(ps.find("-Bold-Bold"), std::string::npos);
        }
    }
    // The tables belong to the process, not to a device; left loaded, they would change the face
    // names that later tests expect.
    clr_font_tables_free();
}

TEST_F(RwPostScriptTest, AnOutputFileThatCannotBeCreatedFailsTheOpen) {
    rw_test::MessageCapture messages;
    const std::string file = dir_.file("no/such/dir/out.ps");
    // Calls the driver's open directly, because the fixture's open() would count the expected 0 as
    // a failure.
    EXPECT_EQ(rw_device_open_named("postscript", file.c_str(), nullptr, 0, nullptr, nullptr, nullptr), 0);
}

// The application's prolog file "rwprolog.ps", a member of its libraries,
// is copied line for line after the built-in procedures, before the end of
// the prolog; its temporary copy does not stay.
TEST_F(RwPostScriptTest, ThePrologFileOfTheLibrariesFollowsTheProcedures) {
    // Gives temporary files a folder of their own for this test, so that the final check can
    // require it to be empty.
    const rw_test::TempFolder temporary;
    const int library = ost_test::open_new_library(dir_.file("prolog.lib"));
    ASSERT_GT(library, 0);
    std::string prolog = "% the application's prolog\n/myproc { pop } def\n";
    prolog += std::string(100, 'x') + "\n";   // a line longer than one read
    const std::string source = dir_.write("rwprolog.ps", std::string_view(prolog));
    // The member name is what matters here: it must be "rwprolog.ps", in a library that is open
    // when the document is written.
    ASSERT_EQ(lib_member_import_file(library, "rwprolog.ps", source.c_str(), -1), 0);
    const std::string file = dir_.file("prolog.ps");
    const RwHandle device = open(file);
    rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
    emit_text(device, "x", 0, 0);
    end_band(device, 240);
    const std::string ps = close_and_read(device, file);
    sm_l_close(library);
    // Joining the last built-in procedure, the whole prolog and %%EndProlog into one search text
    // proves the place and the exact copy together, including that the 100-character line was not
    // broken.
    EXPECT_NE(ps.find("/readstring { currentfile exch readhexstring pop } bind def\n" + prolog + "%%EndProlog\n"),
              std::string::npos)
        << ps.substr(0, ps.find("%%Page:"));
    EXPECT_TRUE(std::filesystem::is_empty(temporary.dir().path()));
}

// A disk that fills up while the end of the document is written (the last
// buffer, flushed when the file is closed) fails the close: the report is
// the run's error, not a document that seems complete.
TEST_F(RwPostScriptTest, ADocumentWhoseEndCannotBeWrittenFailsTheClose) {
    // Returns the device still open, so the caller can change the conditions under which the end
    // of the document is written.
    const auto write_one_page = [&](const std::string& file) {
        const RwHandle device = open(file);
        rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
        emit_text(device, "x", 0, 0);
        end_band(device, 240);
        return device;
    };
    const std::string whole = dir_.file("whole.ps");
    // A first, complete run gives the document's size, from which the limit for the second run is
    // derived.
    const std::string ps = close_and_read(write_one_page(whole), whole);
    ASSERT_NE(ps.find("%%EOF\n"), std::string::npos);
    const std::string cut = dir_.file("cut.ps");
    const RwHandle device = write_one_page(cut);
    // Files may grow to all but the end of the document.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the file size limit raises SIGXFSZ, which by default ends the process. Ignored, it
    // lets the write fail with an error that the driver can report.
    void (*saved_signal)(int) = std::signal(SIGXFSZ, SIG_IGN);
    // Starts from the saved values so that the hard limit stays as it is; an ordinary process that
    // lowered it could not raise it again.
    struct rlimit limit = saved;
    // Four bytes short cuts into the closing "%%EOF" line: a document of 1000 bytes may grow to
    // 996, so what fails is the flush at the close.
    limit.rlim_cur = ps.size() - 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    rw_test::MessageCapture messages;
    rw_device_close(device);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Restored after the limit is lifted, so that no write in between can raise the signal with
    // its default action.
    std::signal(SIGXFSZ, saved_signal);
    EXPECT_TRUE(messages.said("Cannot write the output; the report is incomplete."));
}

// A report run end to end with the "postscript" driver: a graphical report
// screen whose body shows a text and a picture.
class RwPostScriptRunTest : public rw_test::RwTest {};

TEST_F(RwPostScriptRunTest, AReportWithAPictureRunsToPostScript) {
    TempDir dir;
    rw_drivers_init();
    // This fixture is not the one above, so the test clears the report error itself, here and at
    // its end.
    rw_error_reset();
    const int library = ost_test::open_new_library(dir.file("reports.lib"));
    ASSERT_GT(library, 0);
    rw_test::GifShape shape;
    // Four pixels, two rows of two, which the image header checked below repeats as its width and
    // height.
    shape.pixels = {0, 1, 1, 0};
    const std::string picture = dir.write("logo.gif", rw_test::gif_bytes(shape));
    ost_test::ReportBuilder b("psrun", 4, 40);
    b.screen().layout_mode(1);
    b.screen().addin(44, "10");
    b.screen().addin(45, "20");
    b.screen().label(0, 0, "body text");
    b.screen().label(0, 12, "logo");
    // Applies to the object built last, the "logo" label, and turns it into the picture; it has to
    // stay directly behind that label.
    b.screen().addin(28, picture);
    b.screen().label(0, 30, "<<b");
    // Built from the inside out: a report holds a format, the format a detail, and the detail a
    // statement of kind 20, which prints the area "b" marked by the label "<<b".
    b.statement(b.detail(b.format(b.report("r")), 5, 0, ""), 0, 20, "b");
    rw_hooks_install();
    ost_test::ScreenPtr screen = b.build();
    ASSERT_EQ(sm_l_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, screen.get()), library, "psrun"), 0);
    const std::string out = dir.file("run.ps");
    // The command names the saved screen and, after the exclamation mark, the report within it;
    // the options follow.
    const int result = sm_rw_runreport(("psrun!r driver=postscript output=" + out + " overwrite").c_str());
    EXPECT_EQ(result, 0) << sm_rw_error_message();
    const std::vector<uint8_t> bytes = ost_test::read_file(out);
    const std::string ps(bytes.begin(), bytes.end());
    // Searching backwards from position 0 can match only at the start, so this tests the
    // document's first line.
    EXPECT_EQ(ps.rfind("%!PS-Adobe-\n", 0), 0u) << ps;
    EXPECT_NE(ps.find("(body text) 0 1 /"), std::string::npos) << ps;
    // One row of two 8-bit samples needs a buffer of 2 bytes. The matrix has a negative height
    // because the rows are stored from the top down while PostScript's y axis points up.
    EXPECT_NE(ps.find("/rwpixmapbuf 2 string def\n2 2 8 [2 0 0 -2 0 0]\n"), std::string::npos) << ps;
    EXPECT_NE(ps.find("%%Trailer\n%%Pages: 1\n%%EOF\n"), std::string::npos);
    rw_error_reset();
}

}  // namespace
