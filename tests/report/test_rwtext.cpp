// The text driver and device capability files: golden files of a two-page
// document, the output filter, and the capability entries.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "foundation/oshooks.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwfiles.h"
#include "report/rwmetafile.h"
#include "report/rwrequest.h"
#include "report/rwservice.h"
#include "rw_output_support.h"
#include "sm_install.h"
#include "support/objwriter.h"
#include "support/tempdir.h"

namespace {

using ost_test::BeBytes;
using ost_test::ObjWriter;
using ost_test::read_file;
using ost_test::TempDir;
using rw_test::box_item;
using rw_test::emit;
using rw_test::end_band;
using rw_test::expect_golden;
using rw_test::TempFolder;
using rw_test::text_item;

// Filled by the hook below and emptied before each test; tests with several cases empty it again
// for each case, so that an old message cannot satisfy a later check.
std::vector<std::string> g_text_messages;
int capture_text_message(const char* text, int) {
    // A null text is kept as an empty entry, because a std::string must not be built from a null
    // pointer.
    g_text_messages.push_back(text != nullptr ? text : "");
    return 1;
}

// Collects the messages instead of showing them, and puts the shared state of the process back
// after each test: the message hook, the report error and the installed control functions.
class RwTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The drivers have to be known before a test opens a device, since the tests name them by
        // text such as "text" and "rwmetafile".
        rw_drivers_init();
        g_text_messages.clear();
        saved_ = msg_set_intercept(capture_text_message);
        rw_error_reset();
    }
    void TearDown() override {
        msg_set_intercept(saved_);
        rw_error_reset();
        int none = 0;
        // Installs an empty list, so that the output filter of one test does not stay in force for
        // the next.
        sm_install(IK_CONTROL_FUNCS, nullptr, &none);
    }
    // Looks for a part of a message, so a text before or after the expected words does no harm.
    static bool said(const char* text) {
        for (const std::string& m : g_text_messages) {
            if (m.find(text) != std::string::npos) return true;
        }
        return false;
    }
    MsgInterceptHook saved_ = nullptr;
};

// Capability entries, built with the object-file writer.
struct Capabilities {
    // The entries one after the other, in the order of the calls. The order counts: for some tags
    // a later entry overrides an earlier one.
    BeBytes body;
    // A text entry is the tag byte, a 16-bit length and the characters without a closing zero:
    // text(1, "<INIT>") takes 1 + 2 + 6 = 9 bytes.
    Capabilities& text(int tag, const std::string& value) {
        body.u8(static_cast<unsigned>(tag)).u16(static_cast<unsigned>(value.size())).text(value);
        return *this;
    }
    // A number entry has its 16-bit value where a text entry has the length, and nothing in the
    // entry tells which form it is. A reader must know that from the tag, so it cannot step over a
    // tag it does not know.
    Capabilities& number(int tag, unsigned value) {
        body.u8(static_cast<unsigned>(tag)).u16(value);
        return *this;
    }
    // Puts all entries into one record and returns the path of the file. The default version is
    // the lowest that the tests show to be accepted; 1536 is refused.
    std::string write(const TempDir& dir, const std::string& name, unsigned version = 1537) const {
        ObjWriter w;
        w.header(version, 14).record(1, 0, 0, body).end();
        return w.write(dir, name);
    }
};

// Short visible marks take the place of real control codes, so the golden files show where a style
// starts and stops. Tag 7 sets a left margin of two characters, which is why the expected lines
// begin with two blanks.
Capabilities printer_strings() {
    Capabilities c;
    c.text(1, "<INIT>").text(2, "<RESET>").number(7, 2).text(100, "<B>").text(101, "</B>").text(104, "<U>").text(105, "</U>");
    return c;
}

// The synthetic two-page document.
void write_document(RwHandle device) {
    // The positions are in twips within the current page: the bands end at 240 and 480, and after
    // the page end the next band starts again from the top. The capability file gives its lengths
    // in characters and lines, so the page is converted before the first item.
    RwDevice* d = rw_device_get(device);
    rw_page_settings_to_twips(&d->page, 144, 240);   // as the output stream does
    emit(device, text_item("Hello", 0, 1));          // bold
    emit(device, text_item("World", 300, 1));        // starts left of where Hello ended
    emit(device, text_item("xy", 100, 0));           // wholly covered: not written
    end_band(device, 240);
    emit(device, box_item(3, 0, 400));
    emit(device, box_item(6, 500, 100));
    emit(device, box_item(9, 700, 100));
    end_band(device, 480);
    // Both pages are closed, the last one too, so the golden files also fix what is written at the
    // end of the document.
    rw_device_end_page(device);
    emit(device, text_item("Under", 100, 0x10));     // underlined
    end_band(device, 240);
    rw_device_end_page(device);
}

// One document is printed with different device settings; the settings alone account for the
// differences between the golden files.
struct GoldenCase {
    const char* what;
    const char* golden;
    // Held by value: a chained call such as printer_strings().number(6, 0) returns a reference to
    // a temporary that is gone after the full expression.
    Capabilities caps;
};

TEST_F(RwTextTest, TwoPageDocumentsMatchTheGoldenFiles) {
    const GoldenCase cases[] = {
        {"pages end with a form feed", "text_formfeed.txt", printer_strings()},
        {"a feed-lines setting of 0 fills the page with blank lines", "text_feedlines.txt",
         printer_strings().number(6, 0)},
        {"full lines are padded to the right margin", "text_fulllines.txt", printer_strings().number(8, 0)},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string caps = c.caps.write(dir, "printer.cap");
        const std::string out = dir.file("out.txt");
        // The arguments in use here are the driver, the output file and, last, the capability
        // file. The result is a handle, with 0 for a failed open.
        const RwHandle device = rw_device_open_named("text", out.c_str(), nullptr, 0, nullptr, nullptr, caps.c_str());
        ASSERT_NE(device, 0u);
        write_document(device);
        // The file is read after the close, when all buffered output and the reset string have
        // been written.
        rw_device_close(device);
        expect_golden(c.golden, read_file(out));
    }
}

// What the filter received, each entry as the phase, a colon and the text.
std::vector<std::string> g_filtered;
// Records the call and writes nothing, so the output file shows whether the driver has written
// anything by itself.
int filter(int phase, const char* text) {
    g_filtered.push_back(std::to_string(phase) + ":" + text);
    return 1;
}

TEST_F(RwTextTest, AnInstalledFilterReceivesEveryPhase) {
    // The function is cast by way of void (*)(), the form that compilers accept without a warning
    // when function types differ.
    InstalledFunction controls[] = {
        {"outfilter", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(filter)), 0, 0, 0, 0},
    };
    int count = 1;
    // Must come before the open, which looks the function up by the name in tag 10 and fails if it
    // is not installed.
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    g_filtered.clear();
    TempDir dir;
    const std::string caps = printer_strings().text(10, "outfilter").write(dir, "filter.cap");
    const std::string out = dir.file("out.txt");
    const RwHandle device = rw_device_open_named("text", out.c_str(), nullptr, 0, nullptr, nullptr, caps.c_str());
    ASSERT_NE(device, 0u);
    rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
    emit(device, text_item("Hi", 0, 0));
    end_band(device, 240);
    rw_device_close(device);
    // Stops the test here if there are too few calls, since front(), [1] and back() below need
    // these elements.
    ASSERT_GE(g_filtered.size(), 3u);
    // Phase 1 brings the init string, phase 3 a finished line and phase 2 the reset string at the
    // end. The line arrives whole, with the two blanks of the margin and its line feed.
    EXPECT_EQ(g_filtered.front(), "1:<INIT>");
    EXPECT_EQ(g_filtered[1], "3:  Hi\n");
    EXPECT_EQ(g_filtered.back(), "2:<RESET>");
    EXPECT_TRUE(read_file(out).empty());   // the filter wrote everything itself
}

// A line buffer larger than the usual 516 bytes (tag 11) flushes whole.
TEST_F(RwTextTest, ALargerLineBufferFlushesItsWholeLine) {
    TempDir dir;
    const std::string caps = Capabilities().number(11, 2000).write(dir, "wide.cap");
    const std::string out = dir.file("out.txt");
    const RwHandle device = rw_device_open_named("text", out.c_str(), nullptr, 0, nullptr, nullptr, caps.c_str());
    ASSERT_NE(device, 0u);
    ASSERT_EQ(rw_device_query(device, RW_DQ_BUFFER_SIZE, nullptr), 2000);
    rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
    // 1500 characters are more than the usual buffer holds and fewer than the 2000 asked for. The
    // letters repeat with a period of 26, so a lost or doubled piece would show.
    std::string wide;
    for (int i = 0; i < 1500; ++i) wide.push_back(static_cast<char>('a' + i % 26));
    emit(device, text_item(wide.c_str(), 0, 0));
    end_band(device, 240);
    rw_device_close(device);
    const std::vector<uint8_t> got = read_file(out);
    // The capability file has no init string and no margin and the page is not ended, so the file
    // holds the line and nothing else.
    EXPECT_EQ(std::string(got.begin(), got.end()), wide + "\n");
}

TEST_F(RwTextTest, AFilterThatIsNotInstalledFailsTheOpen) {
    TempDir dir;
    const std::string caps = printer_strings().text(10, "nosuchfilter").write(dir, "filter.cap");
    const std::string out = dir.file("out.txt");
    // The missing function is noticed at the open and not at the first line: the handle is 0, so
    // there is no device to close.
    EXPECT_EQ(rw_device_open_named("text", out.c_str(), nullptr, 0, nullptr, nullptr, caps.c_str()), 0u);
    EXPECT_TRUE(said("Function not installed."));
}

TEST_F(RwTextTest, NoOutputFileAndNoSpoolFailsWithMessage3) {
    // Neither an output file, a spool destination nor a capability file is given, so no place for
    // the output can be found.
    EXPECT_EQ(rw_device_open_named("text", nullptr, nullptr, 0, nullptr, nullptr, nullptr), 0u);
    EXPECT_TRUE(said("No output file, SPOOL device capability, or output PROCEDURE given."));
}

// The names of the files in a directory.
std::vector<std::string> files_in(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
    // A directory is listed in no fixed order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(RwTextTest, ASpoolDestinationReceivesTheOutputAtClose) {
    TempDir dir;
    // The destination lies in one folder and the temporary files go to another, so the count of
    // files in the second one covers the spool file alone.
    TempFolder temp;
    const std::string destination = dir.file("printer.port");
    const RwHandle device = rw_device_open_named("text", nullptr, destination.c_str(), 1, nullptr, nullptr, nullptr);
    ASSERT_NE(device, 0u);
    // The spool file exists from the open on. The output goes there first and reaches the
    // destination at the close.
    EXPECT_EQ(files_in(temp.dir().path()).size(), 1u);   // the spool file
    emit(device, text_item("Spooled", 0, 0));
    end_band(device, 240);
    rw_device_close(device);
    const std::vector<uint8_t> got = read_file(destination);
    EXPECT_EQ(std::string(got.begin(), got.end()), "Spooled\n");
    // The spool file belongs to the device: the caller gets no name for it and has nothing to
    // clean up.
    EXPECT_TRUE(files_in(temp.dir().path()).empty());   // removed after the copy
}

}  // namespace

// Someone else who may write the temporary folder, acting between the
// runtime's reservation of a temporary name and the report writer's use of
// it: while a target is set, the file the system has just made at a new
// temporary name is swapped for a link to the target.
namespace {
// Empty means that the function below passes its calls straight on. It is set just around one
// open, so other temporary files are left as they are.
std::string g_link_planted_to;
}  // namespace

extern "C" int mkostemp(char* name_template, int flags) {
    using Real = int (*)(char*, int);
    // A function of this name in the program is found before the C library's, so calls made by the
    // runtime arrive here too. RTLD_NEXT gives the definition that comes after this one, which
    // does the work; without it the call would end up here again.
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "mkostemp"));
    const int fd = real(name_template, flags);
    // Swaps the name after a successful creation, and the link then points to the target.
    if (fd >= 0 && !g_link_planted_to.empty()) {
        ::unlink(name_template);
        // The failure is recorded without leaving the function, so the caller still gets its
        // descriptor.
        if (::symlink(g_link_planted_to.c_str(), name_template) != 0) ADD_FAILURE() << "plant a link";
    }
    // The descriptor still belongs to the file that was made first, which no longer has a name. A
    // writer that uses it is not affected by the link; one that opens the name again would be.
    return fd;
}

namespace {

// The spool file is made by the report writer itself: a link planted at the
// runtime's temporary name is removed, never written through, and the file
// it names (one of the user's) keeps its contents.
TEST_F(RwTextTest, ASpoolFileIsNeverWrittenThroughALinkPlantedAtItsName) {
    TempDir dir;
    TempFolder temp;
    const std::string kept = dir.write("kept.txt", std::string_view("the user's own"));
    const std::string destination = dir.file("printer.port");
    // Set for the length of the open, in which the spool name is reserved, and cleared before
    // anything else can ask for a temporary file.
    g_link_planted_to = kept;
    const RwHandle device = rw_device_open_named("text", nullptr, destination.c_str(), 1, nullptr, nullptr, nullptr);
    g_link_planted_to.clear();
    ASSERT_NE(device, 0u);
    emit(device, text_item("Spooled", 0, 0));
    end_band(device, 240);
    rw_device_close(device);
    // The file behind the link is checked first, then the destination: the output must arrive
    // there in spite of the link.
    const std::vector<uint8_t> left = read_file(kept);
    EXPECT_EQ(std::string(left.begin(), left.end()), "the user's own");
    const std::vector<uint8_t> got = read_file(destination);
    EXPECT_EQ(std::string(got.begin(), got.end()), "Spooled\n");
    // An empty folder means that the planted link has gone as well as the spool file.
    EXPECT_TRUE(files_in(temp.dir().path()).empty());
}

TEST_F(RwTextTest, TemporaryFilesAreCreatedUnderTheirFinalNames) {
    TempFolder temp;
    // The call makes the file as well as the name, so a second call cannot be given the same one.
    char* first = rw_temp_create(".rwm");
    char* second = rw_temp_create(".rwm");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STRNE(first, second);
    // Both exist, empty, under their names with the extension; nothing else
    // is left behind.
    const std::vector<std::string> names = files_in(temp.dir().path());
    // Exactly two files: a helper file without the extension would show up here as a third. The
    // extension has four characters, so the check below takes the last four of each name.
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names) EXPECT_EQ(name.substr(name.size() - 4), ".rwm");
    EXPECT_TRUE(read_file(first).empty());
    std::remove(first);
    std::remove(second);
    // The returned names belong to the caller and are freed with rw_free; that does not remove the
    // files, which is done before.
    rw_free(first);
    rw_free(second);
}

// ---- Capability files -------------------------------------------------------------------

struct CapCase {
    const char* what;
    Capabilities caps;
    // Goes into the header of the file; the case decides it, while the other tests use the default
    // of write().
    unsigned version;
    bool opens;
    const char* message;   // shown when it does not open
};

TEST_F(RwTextTest, CapabilityFiles) {
    const CapCase cases[] = {
        {"version 1536 is too old", printer_strings(), 1536, false, "Input file is wrong version."},
        {"version 1537 is accepted", printer_strings(), 1537, true, nullptr},
        {"an unknown tag is corrupt", Capabilities().number(99, 1), 1537, false, "The binary report file is corrupt."},
    };
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, or the message of an earlier refused file would satisfy the check
        // of a later one.
        g_text_messages.clear();
        TempDir dir;
        const std::string caps = c.caps.write(dir, "device.cap", c.version);
        const RwHandle device =
            rw_device_open_named("rwmetafile", dir.file("out.rwm").c_str(), nullptr, 0, nullptr, nullptr, caps.c_str());
        EXPECT_EQ(device != 0, c.opens);
        // A file that opens has no message to look for, so the pointer is null and the check is
        // left out.
        if (c.message != nullptr) {
            EXPECT_TRUE(said(c.message));
        }
        // Reached for refused files too, with the handle 0.
        rw_device_close(device);
    }
}

// Each capability entry through the device query that answers it; queries
// of values no entry sets give the device's defaults.
struct EntryCase {
    const char* what;
    Capabilities caps;
    // The query number. For the box strings it is RW_DQ_BOX_FIRST plus the tag less 200, so tag
    // 211 answers at + 11; the lengths use the same step from RW_DQ_BOX_LENGTH_FIRST.
    int query;
    int want;              // the result of an integer query; ignored for a text query
    const char* text;      // a text query's answer, null for an integer query
};

TEST_F(RwTextTest, CapabilityEntriesAnswerTheirQueries) {
    // For tags 26 and 27 the number in the entry plays no part: 9 and 0 both switch, and the later
    // of the two wins. A length query counts the characters of the string it belongs to, 3 for
    // "<I>". Cases without an entry show the defaults that a device has before its file is read.
    const EntryCase cases[] = {
        {"tag 1 init string", Capabilities().text(1, "<I>"), RW_DQ_INIT, 0, "<I>"},
        {"its length", Capabilities().text(1, "<I>"), RW_DQ_INIT_LENGTH, 3, nullptr},
        {"tag 2 reset string", Capabilities().text(2, "<RS>"), RW_DQ_RESET, 0, "<RS>"},
        {"its length", Capabilities().text(2, "<RS>"), RW_DQ_RESET_LENGTH, 4, nullptr},
        {"tag 3 spool", Capabilities().text(3, "lp -d x"), RW_DQ_SPOOL, 0, "lp -d x"},
        {"tag 10 procedure", Capabilities().text(10, "outproc"), RW_DQ_PROCEDURE, 0, "outproc"},
        {"no procedure", Capabilities(), RW_DQ_PROCEDURE, 0, nullptr},
        {"tag 20 font name", Capabilities().text(20, "Mono"), RW_DQ_FONT_NAME, 0, "Mono"},
        {"the default font name", Capabilities(), RW_DQ_FONT_NAME, 0, "Courier New"},
        {"tag 25 printer", Capabilities().text(25, "lp0"), RW_DQ_PRINTER, 0, "lp0"},
        {"tag 26 landscape", Capabilities().number(26, 9), RW_DQ_ORIENTATION, 1, nullptr},
        {"tag 27 portrait after 26", Capabilities().number(26, 0).number(27, 9), RW_DQ_ORIENTATION, 0, nullptr},
        {"tag 106 first extra string", Capabilities().text(106, "e1"), RW_DQ_EXTRA1, 0, "e1"},
        {"its length", Capabilities().text(106, "e1"), RW_DQ_EXTRA1_LENGTH, 2, nullptr},
        {"tag 107 second extra string", Capabilities().text(107, "ex2"), RW_DQ_EXTRA2, 0, "ex2"},
        {"its length", Capabilities().text(107, "ex2"), RW_DQ_EXTRA2_LENGTH, 3, nullptr},
        {"tag 200 first box string of the first set", Capabilities().text(200, "+"), RW_DQ_BOX_FIRST, 0, "+"},
        {"tag 205 last of the first set", Capabilities().text(205, "=="), RW_DQ_BOX_FIRST + 5, 0, "=="},
        {"its length", Capabilities().text(205, "=="), RW_DQ_BOX_LENGTH_FIRST + 5, 2, nullptr},
        {"tag 206 first of the second set", Capabilities().text(206, "#"), RW_DQ_BOX_FIRST + 6, 0, "#"},
        {"tag 211 last of the second set", Capabilities().text(211, "~~~"), RW_DQ_BOX_FIRST + 11, 0, "~~~"},
        {"its length", Capabilities().text(211, "~~~"), RW_DQ_BOX_LENGTH_FIRST + 11, 3, nullptr},
        {"default box strings: a bar", Capabilities(), RW_DQ_BOX_FIRST, 0, "|"},
        {"default box strings: the sixth a dash", Capabilities(), RW_DQ_BOX_FIRST + 5, 0, "-"},
        {"default box strings of the second set", Capabilities(), RW_DQ_BOX_FIRST + 11, 0, "-"},
        {"default box lengths 1", Capabilities(), RW_DQ_BOX_LENGTH_FIRST + 7, 1, nullptr},
        {"tag 232 turns cell layout off", Capabilities().number(232, 0), RW_DQ_CELL_LAYOUT, 0, nullptr},
        {"the text driver lays reports out in cells", Capabilities(), RW_DQ_CELL_LAYOUT, 1, nullptr},
        {"the text driver is continuous", Capabilities(), RW_DQ_CONTINUOUS, 1, nullptr},
        {"a device without the append switch replaces its file", Capabilities(), RW_DQ_TRUNCATE, 1, nullptr},
        {"duplex not set", Capabilities(), RW_DQ_DUPLEX, -1, nullptr},
        {"its own output, one user", Capabilities(), RW_DQ_OWN_OUTPUT, 1, nullptr},
        {"a buffer of 256 bytes at least", Capabilities(), RW_DQ_BUFFER_SIZE, 256, nullptr},
        {"an unknown query", Capabilities(), 77, 0, nullptr},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string caps = c.caps.write(dir, "entry.cap");
        const std::string out = dir.file("out.txt");
        // Through a run request, so that a spool destination of the file
        // stays beside the output file; the metafile driver calls no
        // procedure.
        RwRunRequest request{};
        rw_page_settings_clear(&request.page);
        // Cell layout and continuous output are answered for the text driver. All other cases use
        // the metafile driver, because the text driver would refuse to open with tag 10 naming a
        // function that is not installed.
        request.driver = c.query == RW_DQ_CELL_LAYOUT || c.query == RW_DQ_CONTINUOUS ? "text" : "rwmetafile";
        request.output_file = out.c_str();
        request.device_file = caps.c_str();
        const RwHandle device = rw_device_open(0, &request);
        ASSERT_NE(device, 0u);
        // The pointer starts with a value of its own, so that a query which leaves it untouched is
        // told apart from one that sets it to null.
        if (c.query == RW_DQ_PROCEDURE && c.text == nullptr) {
            const char* got = "unset";
            EXPECT_EQ(rw_device_query(device, c.query, &got), 0);
            EXPECT_EQ(got, nullptr);
        } else if (c.text != nullptr) {
            // A text query returns 0 and gives its answer through the pointer; the null start
            // makes the compare fail if nothing is written.
            const char* got = nullptr;
            EXPECT_EQ(rw_device_query(device, c.query, &got), 0);
            EXPECT_STREQ(got, c.text);
        } else {
            // An integer query gives its answer as the result and needs no pointer. A query number
            // that is not known answers 0.
            EXPECT_EQ(rw_device_query(device, c.query, nullptr), c.want);
        }
        rw_device_close(device);
    }
}

// The entries that give page lengths, in their units, and the text
// driver's settings.
TEST_F(RwTextTest, CapabilityEntriesOfThePage) {
    TempDir dir;
    // Tags 4, 5 and 7 give the height in lines, and the width and left margin in characters. Tag 6
    // sets the feed lines, tag 8 the full lines and tag 23 the line height.
    const std::string caps =
        Capabilities().number(4, 66).number(5, 80).number(7, 2).number(6, 3).number(8, 0).number(23, 200).write(dir, "page.cap");
    const RwHandle device =
        rw_device_open_named("text", dir.file("out.txt").c_str(), nullptr, 0, nullptr, nullptr, caps.c_str());
    ASSERT_NE(device, 0u);
    PageSettings* page = nullptr;
    ASSERT_EQ(rw_device_query(device, RW_DQ_PAGE, &page), 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->line_height, 200);
    // The query gives a pointer to the device's own page. The conversion works on a copy, so that
    // the device keeps its unconverted lengths.
    PageSettings converted = *page;
    // The copy must not share the settings object, which belongs to the device.
    converted.driver_settings = nullptr;
    rw_page_settings_to_twips(&converted, 144, 240);
    // 66 lines become 66 * 240 = 15840, and not 66 * 200: the conversion goes by the cell size
    // passed to it and not by the line height from tag 23.
    EXPECT_EQ(converted.height, 66 * 240);
    EXPECT_EQ(converted.width, 80 * 144);
    EXPECT_EQ(converted.left, 2 * 144);
    // What driver_settings points to depends on the driver, so this cast holds just for a page of
    // the text driver.
    const auto* settings = static_cast<const RwDriverSettings*>(page->driver_settings);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->feed_lines, 3);
    // The entry was number(8, 0): the presence of tag 8 turns full lines on, whatever its value.
    EXPECT_EQ(settings->full_lines, 1);
    rw_device_close(device);
    // Tag 9 turns off what tag 8 turned on, again whatever the number.
    const std::string off = Capabilities().number(8, 0).number(9, 0).write(dir, "off.cap");
    const RwHandle second =
        rw_device_open_named("text", dir.file("out2.txt").c_str(), nullptr, 0, nullptr, nullptr, off.c_str());
    ASSERT_NE(second, 0u);
    // The pointer is fetched anew, as the page it named before belonged to the device that has
    // been closed.
    rw_device_query(second, RW_DQ_PAGE, &page);
    EXPECT_EQ(static_cast<const RwDriverSettings*>(page->driver_settings)->full_lines, 0);
    rw_device_close(second);
}

TEST_F(RwTextTest, CapabilityEntries) {
    TempDir dir;
    // Each call writes the same capability file and the same output file again, so a device has to
    // be closed before the next one is opened.
    const auto open = [&](const Capabilities& caps) {
        const std::string path = caps.write(dir, "entries.cap");
        return rw_device_open_named("rwmetafile", dir.file("out.rwm").c_str(), nullptr, 0, nullptr, nullptr,
                                    path.c_str());
    };
    {
        SCOPED_TRACE("tag 11 with 100 keeps 256 bytes; 1000 makes a new buffer");
        RwHandle device = open(Capabilities().number(11, 100));
        // 100 lies below the smallest buffer of 256 bytes, so it changes nothing.
        EXPECT_EQ(rw_device_query(device, RW_DQ_BUFFER_SIZE, nullptr), 256);
        rw_device_close(device);
        device = open(Capabilities().number(11, 1000));
        EXPECT_EQ(rw_device_query(device, RW_DQ_BUFFER_SIZE, nullptr), 1000);
        rw_device_close(device);
    }
    {
        SCOPED_TRACE("tag 22 decides the character width before or after tag 24");
        RwHandle device = open(Capabilities().number(22, 100).number(24, 10));
        // Tag 24 sets the line height, 10 becoming 200 twips. The width it would bring gives way
        // to the 100 of tag 22 in either order.
        EXPECT_EQ(rw_device_get(device)->page.char_width, 100);
        EXPECT_EQ(rw_device_get(device)->page.line_height, 200);
        rw_device_close(device);
        device = open(Capabilities().number(24, 10).number(22, 100));
        EXPECT_EQ(rw_device_get(device)->page.char_width, 100);
        rw_device_close(device);
    }
    {
        SCOPED_TRACE("an empty string clears; later entries override earlier ones");
        RwHandle device = open(Capabilities().text(1, "first").text(1, "").text(2, "one").text(2, "two"));
        // The second entry for tag 1 is empty and takes "first" away, so the length is 0. For tag
        // 2 the second text simply replaces the first.
        EXPECT_EQ(rw_device_query(device, RW_DQ_INIT_LENGTH, nullptr), 0);
        const char* reset = nullptr;
        rw_device_query(device, RW_DQ_RESET, &reset);
        EXPECT_STREQ(reset, "two");
        rw_device_close(device);
    }
    {
        SCOPED_TRACE("tag 21 switches the driver and remakes its settings object");
        RwHandle device = open(Capabilities().number(8, 0).text(21, "rwmetafile"));
        // Compares the entries themselves: the device must point at the registered driver and not
        // at a copy.
        EXPECT_EQ(rw_device_get(device)->entry, rw_driver_find("rwmetafile"));
        EXPECT_EQ(rw_device_get(device)->page.driver_settings, nullptr);   // the metafile driver makes none
        rw_device_close(device);
    }
    {
        SCOPED_TRACE("a file stored as .bin is found by its name without it");
        // The file is written with the extension and then asked for as "named".
        Capabilities().text(1, "x").write(dir, "named.bin");
        const RwHandle device = rw_device_open_named("rwmetafile", dir.file("out.rwm").c_str(), nullptr, 0, nullptr,
                                                     nullptr, dir.file("named").c_str());
        EXPECT_NE(device, 0u);
        rw_device_close(device);
    }
    {
        SCOPED_TRACE("a missing file gives message 4");
        g_text_messages.clear();
        EXPECT_EQ(rw_device_open_named("rwmetafile", dir.file("out.rwm").c_str(), nullptr, 0, nullptr, nullptr,
                                       dir.file("missing").c_str()),
                  0u);
        EXPECT_TRUE(said("Cannot open binary file for input."));
    }
}

}  // namespace

// ---- Output files and spooling ------------------------------------------------------------

namespace {

TEST_F(RwTextTest, AnExistingFileWithAppendIsAcceptedWithoutAQuestion) {
    TempDir dir;
    const std::string path = dir.write("old.txt", std::string_view("kept"));
    RwRunRequest request{};
    request.append = 1;
    EXPECT_EQ(rw_output_file_check(path.c_str(), &request), 1);
    // The request is left as it was: appending needs no overwrite, and the old content must still
    // be there for the driver to add to.
    EXPECT_EQ(request.overwrite, 0);
    const std::vector<uint8_t> got = read_file(path);
    EXPECT_EQ(std::string(got.begin(), got.end()), "kept");
}

TEST_F(RwTextTest, AMissingFileIsCreatedEmptyBeforeTheDriverOpens) {
    TempDir dir;
    const std::string path = dir.file("new.txt");
    RwRunRequest request{};
    EXPECT_EQ(rw_output_file_check(path.c_str(), &request), 1);
    // Opening for reading makes no file, so success shows that the check itself has created it.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // The folder does not exist, so the file cannot be made; the check reports this before a
    // device is opened.
    EXPECT_FALSE(rw_output_file_check(dir.file("no/such/dir.txt").c_str(), &request));
    EXPECT_TRUE(said("Cannot create file for output."));
}

TEST_F(RwTextTest, AConfirmedReplacementSetsOverwriteAndRemovesTheFile) {
    // Without a display the question takes its default button, Yes.
    const int saved = msg_no_display;
    msg_no_display = 1;
    TempDir dir;
    const std::string path = dir.write("old.txt", std::string_view("old"));
    RwRunRequest request{};
    EXPECT_EQ(rw_output_file_check(path.c_str(), &request), 1);
    EXPECT_EQ(request.overwrite, 1);
    // The old file is already gone after the check; overwrite tells the later open that it may
    // start a new one.
    EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
    msg_no_display = saved;
}

// Stands in for the device hook: operation 10 runs its data as a shell command and gives back the
// command's status, and other operations answer 0.
int run_with_shell(int operation, int, void* data) {
    return operation == 10 ? std::system(static_cast<const char*>(data)) : 0;
}

// Someone who may write the output's folder, acting after the device has
// checked the output file and before its driver writes: while a target is
// set, what is at the output name is swapped for a link to the target.
std::string g_swap_target;
// Wraps the text driver: it asks the device for its output name, swaps the file at the open and
// then hands each operation on unchanged, so apart from the swap it prints like "text".
int swapping_text_driver(RwHandle device, int op, void* arg) {
    const char* output = nullptr;
    rw_device_query(device, RW_DQ_OUTPUT_FILE, &output);
    // The open is the first moment at which the driver acts and comes after the device's check, so
    // the swap falls exactly between the two.
    if (op == RW_DRV_OPEN && !g_swap_target.empty() && output != nullptr) {
        ::unlink(output);
        if (::symlink(g_swap_target.c_str(), output) != 0) ADD_FAILURE() << "plant a link";
    }
    return rw_text_driver(device, op, arg);
}

// A user-named output file is opened once, by the device's check, and the
// driver writes that stream: a link planted at the name after the check is
// never written through, and a link that names nothing is never followed to
// make a file elsewhere (message 5). The user's own file keeps its contents.
TEST_F(RwTextTest, AnOutputFileIsNeverWrittenThroughALinkPlantedAtItsName) {
    // The request below names its driver by text, so the wrapper has to be registered first.
    ASSERT_NE(rw_driver_register("swapping", swapping_text_driver), nullptr);
    struct Case {
        const char* what;
        bool dangling;        // a link to a file that does not exist is at the output name
        bool swap;            // a link to the user's file is planted between the check and the driver
        bool existing;        // an older output is at the name (overwrite)
        bool named;           // the device is opened by name (print to file), without the check
        bool opens;
    };
    const Case cases[] = {
        {"a link planted after the check of a new file", false, true, false, false, true},
        {"a link planted after the check of an existing file", false, true, true, false, true},
        {"a link that names nothing", true, false, false, false, false},
        {"a link that names nothing, device opened by name", true, false, false, true, false},
        {"a plain new file", false, false, false, false, true},
        {"a plain existing file", false, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Messages and the error state are cleared for each case, so that a refusal is judged by
        // its own message.
        g_text_messages.clear();
        rw_error_reset();
        const std::string kept = dir.write("kept.txt", std::string_view("the user's own"));
        const std::string elsewhere = dir.file("elsewhere.txt");
        const std::string out = dir.file("out.txt");
        if (c.dangling) {
            ASSERT_EQ(::symlink(elsewhere.c_str(), out.c_str()), 0);
        }
        if (c.existing) dir.write("out.txt", std::string_view("old output"));
        // An empty target turns the swap off, and the wrapper then acts as the plain text driver.
        g_swap_target = c.swap ? kept : "";
        RwHandle device = 0;
        // A device opened by name does not pass the request's check, so this case shows that the
        // open itself also refuses the link.
        if (c.named) {
            device = rw_device_open_named("text", out.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
        } else {
            RwRunRequest request{};
            rw_page_settings_clear(&request.page);
            request.driver = "swapping";
            request.output_file = out.c_str();
            request.overwrite = c.existing ? 1 : 0;
            device = rw_device_open(0, &request);
        }
        g_swap_target.clear();
        EXPECT_EQ(device != 0, c.opens);
        if (device != 0) {
            emit(device, text_item("Written", 0, 0));
            end_band(device, 240);
            rw_device_close(device);
        } else {
            EXPECT_TRUE(said("Cannot create file for output."));
        }
        const std::vector<uint8_t> left = read_file(kept);
        EXPECT_EQ(std::string(left.begin(), left.end()), "the user's own");
        // The file that the link names must not have been made, whether the open failed or not.
        EXPECT_FALSE(std::filesystem::exists(elsewhere));
        // After a swap the output name leads to the user's file, while the written text went to a
        // file without a name. The content can therefore be checked just in the cases without one.
        if (c.opens && !c.swap) {
            const std::vector<uint8_t> got = read_file(out);
            EXPECT_EQ(std::string(got.begin(), got.end()).substr(0, 7), "Written");
        }
    }
}

// The copy into a spool destination makes a missing destination itself: a
// link there that names nothing is not followed.
TEST_F(RwTextTest, ASpoolCopyMakesNoFileThroughALinkThatNamesNothing) {
    TempDir dir;
    const std::string source = dir.write("spooled.txt", std::string_view("spooled"));
    const std::string elsewhere = dir.file("elsewhere");
    const std::string port = dir.file("port");
    ASSERT_EQ(::symlink(elsewhere.c_str(), port.c_str()), 0);
    // The destination comes first and the source second; 1 means failure and 0 success.
    EXPECT_EQ(rw_copy_file(port.c_str(), source.c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
    // The counterpart: with no link in the way, a missing destination is created and filled.
    const std::string plain = dir.file("plain");
    EXPECT_EQ(rw_copy_file(plain.c_str(), source.c_str()), 0);
    const std::vector<uint8_t> got = read_file(plain);
    EXPECT_EQ(std::string(got.begin(), got.end()), "spooled");
}

TEST_F(RwTextTest, SpoolSendRunsTheCommandWithTheFileNameAsOneWord) {
    TempDir dir;
    const std::string copy = dir.file("copied.txt");
    // The script copies its first argument. If the file name were split or read by the shell, $1
    // would be just a part of it and the copy would not appear.
    const std::string script = dir.write("copy.sh", "#!/bin/sh\ncp \"$1\" '" + copy + "'\n");
    // The quote, the blank and the semicolon each have a meaning to the shell, so the name must be
    // quoted with care to arrive as one word.
    const std::string source = dir.write("it's a; file.txt", std::string_view("data"));
    const OsDeviceHook saved = os_hooks.device;
    // The hook belongs to the whole process and is put back right after the call; the check
    // between the two does not leave the test.
    os_hooks.device = run_with_shell;
    EXPECT_EQ(rw_spool_send(("sh " + script).c_str(), source.c_str(), 0), 0);
    os_hooks.device = saved;
    const std::vector<uint8_t> got = read_file(copy);
    EXPECT_EQ(std::string(got.begin(), got.end()), "data");
}

}  // namespace

namespace {

// The page both devices print on, all lengths set in twips.
PageSettings playback_page() {
    // In cells of 144 by 240 this is 80 characters by 60 lines, with a left margin of 2 characters
    // and a bottom margin of 6 lines. A duplex of -1 means not set.
    PageSettings page;
    rw_page_settings_clear(&page);
    page.orientation = 0;
    page.duplex = -1;
    page.width = 11520;
    page.height = 14400;
    page.left = 288;
    page.right = 0;
    page.top = 0;
    page.bottom = 1440;
    page.char_width = 144;
    page.line_height = 240;
    return page;
}

Capabilities style_strings() {
    // The marks of printer_strings() without tag 7, because the left margin comes from
    // playback_page() here.
    Capabilities c;
    c.text(1, "<INIT>").text(2, "<RESET>").text(100, "<B>").text(101, "</B>").text(104, "<U>").text(105, "</U>");
    return c;
}

// A page filled to the printable length of playback_page(): its last band
// ends on the page end. Then a second page.
void write_full_page(RwHandle device) {
    RwDevice* d = rw_device_get(device);
    rw_page_settings_to_twips(&d->page, 144, 240);
    // The printable length is 14400 - 1440 = 12960 twips, or 54 lines of 240.
    const int length = 14400 - 1440;
    emit(device, text_item("First", 0, 0));
    end_band(device, 240);
    // Moves to 12720, one line above the end, so the next band closes at exactly 12960. A driver
    // that breaks the page when it is full, and then again at the page end, would write one break
    // too many.
    rw_device_set_position(device, 0, length - 240, nullptr);
    emit(device, text_item("Last", 0, 0));
    end_band(device, length);
    rw_device_end_page(device);
    // The text on the second page shows where that page really starts: an extra or a missing break
    // would shift it.
    emit(device, text_item("Next", 0, 0));
    end_band(device, 240);
    rw_device_end_page(device);
}

// Pictures and charts have no characters: they write nothing and take no
// room from the texts of their line, whatever their payload holds.
TEST_F(RwTextTest, PicturesAndChartsWriteNothingAndKeepTheTextsInTheirColumns) {
    TempDir dir;
    const std::string out = dir.file("pictures.txt");
    const RwHandle device = rw_device_open_named("text", out.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(device, 0u);
    rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
    // Payloads whose first word reads as a box kind when taken for a box.
    auto* picture = static_cast<RwPicturePayload*>(rw_alloc(sizeof(RwPicturePayload)));
    // A length of -1 takes the whole string. The payload must own its name, so a literal cannot be
    // put there directly.
    picture->name = rw_strndup("logo.gif", -1);
    // The item is used twice: for the chart just the flags, the position and the payload change,
    // while the size and the scales stay.
    OutputItem item{};
    item.flags = RW_ITEM_PICTURE;
    item.width = 500;
    item.height = 100;
    item.length = 5;
    item.hscale = 144;
    item.vscale = 240;
    item.payload = picture;
    emit(device, item);
    auto* chart = static_cast<RwGraphPayload*>(rw_alloc(sizeof(RwGraphPayload)));
    chart->name = nullptr;
    chart->bytes = 6;   // a box kind 6 would write its corner string
    item.flags = RW_ITEM_CHART;
    // The chart follows directly on the picture, which is 500 wide, so the two cover the line up
    // to the text at 1000.
    item.x = 500;
    item.payload = chart;
    emit(device, item);
    emit(device, text_item("def", 1000, 0));
    end_band(device, 240);
    rw_device_end_page(device);
    rw_device_close(device);
    const std::vector<uint8_t> bytes = read_file(out);
    // Ten blanks stand before the text at 1000, as if the picture and the chart were not there;
    // neither "logo.gif" nor a box character may appear.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "          def\n");
}

TEST_F(RwTextTest, AMetafilePlayedIntoTheTextDriverGivesTheSameBytes) {
    // Each case is written three times: straight to a text device, into a metafile, and from that
    // metafile to a second text device. The first and the last file must be equal.
    struct Case {
        const char* what;
        // Takes a device of either driver, so the same calls produce the direct and the stored
        // output.
        void (*write)(RwHandle);
        Capabilities caps;
    };
    const Case cases[] = {
        {"two short pages", write_document, style_strings()},
        {"a full page ending with a form feed", write_full_page, style_strings()},
        {"a full page ending with blank lines", write_full_page, style_strings().number(6, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string caps = c.caps.write(dir, "printer.cap");

        // Filled anew before each open, so that changes made to it for one device do not reach the
        // next.
        PageSettings page = playback_page();
        const std::string direct = dir.file("direct.txt");
        RwHandle device = rw_device_open_named("text", direct.c_str(), nullptr, 0, &page, nullptr, caps.c_str());
        ASSERT_NE(device, 0u);
        c.write(device);
        rw_device_close(device);

        page = playback_page();
        const std::string stored = dir.file("stored.rwm");
        // The metafile is recorded without the capability file. The style marks can then come into
        // the played text just from the device that plays it.
        device = rw_device_open_named("rwmetafile", stored.c_str(), nullptr, 0, &page, nullptr, nullptr);
        ASSERT_NE(device, 0u);
        c.write(device);
        // The metafile has to be closed before it is opened for reading, so that it is complete.
        rw_device_close(device);

        page = playback_page();
        const std::string played = dir.file("played.txt");
        device = rw_device_open_named("text", played.c_str(), nullptr, 0, &page, nullptr, caps.c_str());
        ASSERT_NE(device, 0u);
        MetafileReader* reader = metafile_open(stored.c_str());
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(rw_device_print_metafile(device, reader, 0, 0), 0);
        metafile_close(reader);
        rw_device_close(device);

        const std::vector<uint8_t> want = read_file(direct);
        const std::vector<uint8_t> got = read_file(played);
        // Two empty files would also be equal, so the direct output must have content for the
        // compare to mean something.
        EXPECT_FALSE(want.empty());
        // Compared as strings, so that a failure prints readable text instead of byte values.
        EXPECT_EQ(std::string(got.begin(), got.end()), std::string(want.begin(), want.end()));
    }
}

}  // namespace
