// Object search: memory-resident objects, then the open libraries, then the
// directories (current, initialisation path, SMPATH), each with the name as
// given and with the default extension; and the helpers around it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/msgtable.h"
#include "foundation/objsearch.h"
#include "foundation/oshooks.h"
#include "foundation/oskvcopy.h"
#include "sm_option.h"
#include "support/objwriter.h"
#include "support/tempdir.h"

using ost_test::ObjWriter;
using ost_test::TempDir;

namespace {

// Where a test object lies.
enum Place { MEM, LIB_A, LIB_B, CWD, INIT, SMPATH1, SMPATH2 };

// Stands in for an open library. Members are keyed by their exact name, extension included, and
// hold the whole object file image.
struct FakeLibrary {
    int user_flags = 0;
    std::map<std::string, std::vector<uint8_t>> members;
};

// The places the search hooks answer from, and a trace of what was asked.
struct World {
    // All of this is static because the hooks are plain functions without a context argument, so
    // shared state is the only way a test can steer them. SetUp puts it back to a known state
    // before each test.
    static inline std::map<std::string, std::vector<uint8_t>> memory;
    static inline FakeLibrary libraries[2];
    static inline std::vector<std::string> trace;
    static inline int report_flags = 0;
    static inline std::string init_path, setup_path;
    static inline bool member_open_fails = false;
    static inline bool report_hook = false;
};

// The request is logged before the lookup, so the trace shows misses as well as hits. The returned
// file is built from the bytes held in the map.
KvFile* fake_memory_open(const char* name) {
    World::trace.push_back(std::string("mem:") + name);
    auto it = World::memory.find(name);
    if (it == World::memory.end()) return nullptr;
    return kv_memfile_open_data(it->second.data(), static_cast<long>(it->second.size()));
}

// The iterator is only an index into World::libraries. It is allocated by fake_iter_new and
// released by fake_iter_free.
struct FakeIterator {
    int next = 0;
};

void* fake_iter_new() { return new FakeIterator; }
// Hands out the two libraries in array order, so LIB_A is asked before LIB_B, then null to end the
// walk. The KvLibrary pointer is really the address of a FakeLibrary; only lib() turns it back, so
// no real library code may be given it.
KvLibrary* fake_iter_next(void* it) {
    auto* i = static_cast<FakeIterator*>(it);
    if (i->next >= 2) return nullptr;
    return reinterpret_cast<KvLibrary*>(&World::libraries[i->next++]);
}
void fake_iter_free(void* it) { delete static_cast<FakeIterator*>(it); }
FakeLibrary* lib(KvLibrary* l) { return reinterpret_cast<FakeLibrary*>(l); }
// Answers -1 for a missing member, otherwise the byte at offset 8, so a member image needs at
// least nine bytes. Each question is logged as libA or libB, which is what the order tests
// compare.
int fake_member_kind(KvLibrary* l, const char* name) {
    World::trace.push_back(std::string(lib(l) == &World::libraries[0] ? "libA:" : "libB:") + name);
    auto it = lib(l)->members.find(name);
    return it == lib(l)->members.end() ? -1 : it->second[8];  // the kind byte of the file header
}
int fake_user_flags(KvLibrary* l) { return lib(l)->user_flags; }
// Not logged in the trace. The lookup uses at(), which throws for an unknown name, so a member may
// only be opened after fake_member_kind has found it. The failure switch is tested first and
// imitates a member that is listed but cannot be opened.
KvFile* fake_member_open(KvLibrary* l, const char* name) {
    if (World::member_open_fails) return nullptr;
    auto& bytes = lib(l)->members.at(name);
    return kv_memfile_open_data(bytes.data(), static_cast<long>(bytes.size()));
}

// An object of a kind whose file header's extra value tells where it lies.
std::vector<uint8_t> object(int kind, int marker) { return ObjWriter().header(0x0100, static_cast<unsigned>(kind), 0, static_cast<unsigned>(marker)).end().bytes(); }

// Fixture that swaps the global search hooks for the fakes above and lays out a fresh set of
// directories. Hooks, options and the working directory are process-wide, so SetUp saves the old
// values and TearDown puts them back. Tests fill the places with place() and read the result with
// found().
class ObjectSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // Copies are taken before anything is overwritten, because the accessors return references
        // to the live hook tables.
        saved_search_ = kv_search_hooks();
        saved_objects_ = kv_object_hooks();
        auto& h = kv_search_hooks();
        h.memory_object_open = fake_memory_open;
        h.library_iter_new = fake_iter_new;
        h.library_iter_next = fake_iter_next;
        h.library_iter_free = fake_iter_free;
        h.library_member_kind = fake_member_kind;
        h.library_user_flags = fake_user_flags;
        h.library_member_open = fake_member_open;
        h.report_state_flags = [] { return World::report_flags; };
        // The pointer returned here and by the next hook points into a World string and is fetched
        // anew on each call, so a test may assign a different path before a search.
        h.init_search_path = [] { return World::init_path.c_str(); };
        h.setup_search_path = [] { return World::setup_path.c_str(); };
        kv_object_hooks().report_hook_installed = [] { return World::report_hook; };
        World::memory.clear();
        for (auto& l : World::libraries) l = FakeLibrary();
        World::trace.clear();
        World::report_flags = 0;
        // sm_option sets the new value and gives back the old one, which TearDown needs. Forcing
        // both options makes the results independent of earlier tests.
        saved_ixo5_ = sm_option(IXO5_COMPATIBLE, 0);
        saved_fcase_ = sm_option(FCASE, 1);
        World::member_open_fails = false;
        World::report_hook = false;
        // The directories are emptied and made again, not just created, because one test runs
        // SetUp many times over the same TempDir and files of an earlier case would otherwise be
        // found.
        for (const char* d : {"cwd", "init", "p1", "p2", "p3"}) {
            std::filesystem::remove_all(dir.file(d));
            std::filesystem::create_directory(dir.file(d));
        }
        World::init_path = dir.file("init");
        // The list is deliberately untidy: blanks around entries, a tab, both ';' and '|' as
        // separators, and an entry of blanks only between two bars. The entries that count are p1,
        // p2 and p3, and the case that finds an object in p3 shows that the blank one does not
        // stop the search.
        World::setup_path = std::string(" ").append(dir.file("p1")).append(" ;").append(dir.file("p2"));
        World::setup_path.append("\t|  |").append(dir.file("p3"));
        // The old directory has to be read before the change, as TearDown returns to it.
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.file("cwd"));
    }
    void TearDown() override {
        // Leaving the test directory comes first, so that the process is not standing in cwd when
        // that directory is removed.
        std::filesystem::current_path(old_cwd_);
        kv_search_hooks() = saved_search_;
        kv_object_hooks() = saved_objects_;
        sm_option(IXO5_COMPATIBLE, saved_ixo5_);
        sm_option(FCASE, saved_fcase_);
    }

    // Puts an object where the search can meet it. The name is used exactly as given, so a case
    // that wants the extension must spell it out. SMPATH2 is directory p3, the last entry of the
    // list, and not p2, which stays empty unless a test writes there itself.
    void place(Place where, const std::string& name, const std::vector<uint8_t>& bytes) {
        switch (where) {
            case MEM: World::memory[name] = bytes; break;
            case LIB_A: World::libraries[0].members[name] = bytes; break;
            case LIB_B: World::libraries[1].members[name] = bytes; break;
            case CWD: dir.write("cwd/" + name, bytes); break;
            case INIT: dir.write("init/" + name, bytes); break;
            case SMPATH1: dir.write("p1/" + name, bytes); break;
            case SMPATH2: dir.write("p3/" + name, bytes); break;
        }
    }

    // The marker of the object found and its logical name; marker 0 when none.
    static std::pair<int, std::string> found(KvFile* f) {
        // Marker 0 is kept for "not found", so objects that a test expects to find need another
        // marker. A file that opens but has an unreadable header gives -1, which keeps the two
        // failures apart.
        if (f == nullptr) return {0, ""};
        EXPECT_EQ(kv_file_seek(f, 0, 1), 0);
        KvFileHeader h;
        int marker = kv_file_header_read(f, &h) == 0 ? static_cast<int>(h.extra) : -1;
        char name[KV_NAME_MAX];
        // Copied into a string before the file is closed, so the result does not depend on the
        // file.
        std::string logical = kv_file_name(f, 2, name);
        kv_file_close(f, 0);
        return {marker, logical};
    }

    // Declared first and therefore destroyed last. It lives for the whole test, across repeated
    // SetUp calls.
    TempDir dir;
    KvSearchHooks saved_search_;
    KvObjectHooks saved_objects_;
    std::filesystem::path old_cwd_;
    int saved_ixo5_ = 0;
    int saved_fcase_ = 1;
};

// One object to put down before a search. The kind goes into its header and decides whether the
// search accepts it; the marker only identifies it afterwards.
struct Placement {
    Place where;
    const char* name;
    int kind;
    int marker;
};

// One row of the table below. A want_marker of 0 means the search must find nothing. The last
// three fields default to 0, so rows give them only where they matter; lib_b_flags applies to the
// second library alone.
struct SearchCase {
    const char* what;
    const char* name;
    int type;
    std::vector<Placement> placements;
    int want_marker;
    const char* want_logical;
    int lib_b_flags = 0;
    int report_flags = 0;
    int ixo5 = 0;
};

// The markers follow the place: 1 memory, 2 and 3 the libraries, 4 current directory, 5
// initialisation path, 6 and 7 SMPATH. Memory and libraries are tried with both names before any
// directory, so main.scr in memory (1) beats main in the current directory (4). Directories work
// the other way round: both names are tried in one directory before the next, so init/menu.mnu (5)
// beats p1/menu (6).
const SearchCase kSearchCases[] = {
    {"memory first", "main", 0, {{MEM, "main", 0, 1}, {LIB_A, "main", 0, 2}, {CWD, "main", 0, 4}}, 1, "main"},
    {"memory of the wrong kind is passed over", "main", 0, {{MEM, "main", 12, 1}, {LIB_A, "main", 0, 2}}, 2, "main"},
    {"libraries in list order", "main", 0, {{LIB_A, "main", 0, 2}, {LIB_B, "main", 0, 3}}, 2, "main"},
    {"library member of the wrong kind", "main", 0, {{LIB_A, "main", 11, 2}, {LIB_B, "main", 0, 3}}, 3, "main"},
    {"library before directories", "main", 0, {{LIB_B, "main", 0, 3}, {CWD, "main", 0, 4}}, 3, "main"},
    {"skipped library while the report writer is idle", "main", 0, {{LIB_B, "main", 0, 3}, {CWD, "main", 0, 4}}, 4, "main", 2},
    {"skipped library used while it runs", "main", 0, {{LIB_B, "main", 0, 3}, {CWD, "main", 0, 4}}, 3, "main", 2, 1},
    {"the name as given in every place before the extension",
     "main", 0, {{MEM, "main.scr", 0, 1}, {LIB_B, "main", 0, 3}}, 3, "main"},
    {"the extension in memory before the directories",
     "main", 0, {{MEM, "main.scr", 0, 1}, {CWD, "main", 0, 4}}, 1, "main.scr"},
    {"IXO5 compatible: the extension first", "main", 0, {{MEM, "main", 0, 1}, {LIB_A, "main.scr", 0, 2}}, 2, "main.scr", 0, 0, 1},
    {"current directory first", "menu", 12, {{CWD, "menu.mnu", 12, 4}, {INIT, "menu", 12, 5}}, 4, "menu.mnu"},
    {"then the initialisation path", "menu", 12, {{INIT, "menu", 12, 5}, {SMPATH1, "menu", 12, 6}}, 5, "menu"},
    {"then SMPATH, entries trimmed", "menu", 12, {{SMPATH1, "menu.mnu", 12, 6}, {SMPATH2, "menu", 12, 7}}, 6, "menu.mnu"},
    {"later SMPATH entries", "menu.mnu", 12, {{SMPATH2, "menu.mnu", 12, 7}}, 7, "menu.mnu"},
    {"both passes in one directory before the next", "menu", 12, {{INIT, "menu.mnu", 12, 5}, {SMPATH1, "menu", 12, 6}}, 5, "menu.mnu"},
    {"wrong kind on disk is passed over", "menu", 12, {{CWD, "menu", 0, 4}, {INIT, "menu", 12, 5}}, 5, "menu"},
    {"data objects", "data", -2, {{CWD, "data", 0, 4}, {INIT, "data", 5, 5}}, 5, "data"},
    {"reports as screens only with the report hook", "rep", 0, {{CWD, "rep", 13, 4}}, 0, ""},
    {"nothing anywhere", "none", 0, {}, 0, ""},
};

// Runs every row in one test, rebuilding the fixture for each so that no object or flag carries
// over.
TEST_F(ObjectSearch, FindsEachCaseWhereTheOrderSays) {
    for (const auto& c : kSearchCases) {
        SCOPED_TRACE(c.what);
        // TearDown must come before SetUp. The framework has already run SetUp once, and a second
        // one on top would save the fakes and the test directory as the originals to be restored.
        TearDown();
        SetUp();
        for (const auto& p : c.placements) place(p.where, p.name, object(p.kind, p.marker));
        // Flags are set after SetUp because it clears them.
        World::libraries[1].user_flags = c.lib_b_flags;
        World::report_flags = c.report_flags;
        sm_option(IXO5_COMPATIBLE, c.ixo5);
        auto [marker, logical] = found(kv_object_open(c.name, c.type, 0));
        EXPECT_EQ(marker, c.want_marker);
        // With nothing found there is no logical name worth comparing.
        if (c.want_marker != 0) {
            EXPECT_EQ(logical, c.want_logical);
        }
    }
}

// Nothing is placed, so each search fails and the trace holds every question put to memory and the
// libraries. Directory lookups leave no entry in it.
TEST_F(ObjectSearch, PassesAndPlacesAreTriedInOrder) {
    struct Case {
        const char* what;
        const char* name;
        int type;
        int ixo5;
        std::vector<std::string> want;
    };
    // For type 0 and "main" the full trace has six entries: memory, libA and libB with one name,
    // then the same three with the other. IXO5 swaps the two halves for type 0 but leaves type 12
    // alone. A name that already has the extension, or type -1, gives a single pass of three.
    const Case cases[] = {
        {"two passes", "main", 0, 0, {"mem:main", "libA:main", "libB:main", "mem:main.scr", "libA:main.scr", "libB:main.scr"}},
        {"swapped", "main", 0, 1, {"mem:main.scr", "libA:main.scr", "libB:main.scr", "mem:main", "libA:main", "libB:main"}},
        {"swap is for screens only", "m", 12, 1, {"mem:m", "libA:m", "libB:m", "mem:m.mnu", "libA:m.mnu", "libB:m.mnu"}},
        {"extension already there", "menu.mnu", 12, 0, {"mem:menu.mnu", "libA:menu.mnu", "libB:menu.mnu"}},
        {"any type: one pass", "thing", -1, 0, {"mem:thing", "libA:thing", "libB:thing"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World::trace.clear();
        sm_option(IXO5_COMPATIBLE, c.ixo5);
        EXPECT_EQ(kv_object_open(c.name, c.type, 0), nullptr);
        EXPECT_EQ(World::trace, c.want);
    }
}

// Two bytes are too few for an object header, yet type -1 accepts the file. Reading 'h' first
// shows that the search left the position at the start.
TEST_F(ObjectSearch, AnyTypeTakesTheFirstFileWithoutReadingIt) {
    dir.write("init/notes", std::vector<uint8_t>{'h', 'i'});
    KvFile* f = kv_object_open("notes", -1, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(kv_file_getc(f), 'h');
    kv_file_close(f, 0);
}

// Three broken files lie ahead of the good one in search order: both names in the current
// directory, then the initialisation path. Marker 6 proves that each was passed over and that none
// of them ended the search.
TEST_F(ObjectSearch, DamagedCandidatesAreNotFound) {
    dir.write("cwd/s", ObjWriter().header(1, 0).truncated(8));
    dir.write("cwd/s.scr", ObjWriter().raw_file_header(300).bytes());
    dir.write("init/s", std::vector<uint8_t>{'K', 'V', 0, 2, 0, 0});
    place(SMPATH1, "s", object(0, 6));
    auto [marker, logical] = found(kv_object_open("s", 0, 0));
    EXPECT_EQ(marker, 6);
}

// The library reports a member of the right kind, which settles where the object comes from. When
// opening it then fails, the search does not fall back to the good copy in the current directory.
TEST_F(ObjectSearch, LibraryMemberThatCannotBeOpenedEndsTheSearch) {
    place(LIB_A, "main", object(0, 2));
    place(CWD, "main", object(0, 4));
    World::member_open_fails = true;
    EXPECT_EQ(kv_object_open("main", 0, 0), nullptr);
}

TEST_F(ObjectSearch, EmptyNamesFindNothing) {
    EXPECT_EQ(kv_object_open(nullptr, 0, 0), nullptr);
    EXPECT_EQ(kv_object_open("", 0, 0), nullptr);
    EXPECT_EQ(kv_file_find_open(nullptr, 0, 0), nullptr);
    EXPECT_EQ(kv_file_find_open("", 0, 0), nullptr);
    // The empty trace shows that such names are turned away before any hook is asked.
    EXPECT_TRUE(World::trace.empty());
}

// Assigning a default table drops every fake, the two path hooks included. The current directory
// is still searched, and with both names, since only main.scr exists there.
TEST_F(ObjectSearch, WithoutHooksOnlyDirectoriesAreSearched) {
    kv_search_hooks() = KvSearchHooks();
    place(CWD, "main.scr", object(0, 4));
    auto [marker, logical] = found(kv_object_open("main", 0, 0));
    EXPECT_EQ(marker, 4);
    EXPECT_EQ(logical, "main.scr");
}

// The reader's own return value, 42, comes back to the caller, and the context pointer is passed
// through to it. A name that is not found gives -1, which differs from the reader's own failure
// code of -5.
TEST_F(ObjectSearch, WithObjectFileRunsTheReaderAndCloses) {
    place(INIT, "setup.bin", object(9, 5));
    auto reader = [](KvFile* f, void* context) {
        KvFileHeader h;
        if (kv_file_header_read(f, &h) != 0) return -5;
        *static_cast<int*>(context) = static_cast<int>(h.extra);
        return 42;
    };
    int marker = 0;
    EXPECT_EQ(kv_with_object_file(reader, "setup", 9, &marker), 42);
    EXPECT_EQ(marker, 5);
    EXPECT_EQ(kv_with_object_file(reader, "absent", 9, &marker), -1);
    std::vector<uint8_t> image = object(9, 8);
    // kv_with_memory_file takes no length, so the buffer is padded with zeros to 65520 bytes, the
    // limit the next test expects when no end record turns up.
    image.resize(65520);
    EXPECT_EQ(kv_with_memory_file(reader, image.data(), &marker), 42);
    EXPECT_EQ(marker, 8);
}

// An image handed over without its length is read as far as its end record and
// no further: whatever a reader does (here: asks the size and reads all of it),
// it stays inside the image. Each image is an exact-size heap block, so that a
// read past its end is caught.
TEST_F(ObjectSearch, ImageOfUnknownLengthEndsAtItsEndRecord) {
    const std::vector<uint8_t> plain = ObjWriter().header(1, 9).record(20, 0, 1, ost_test::BeBytes().text("abc")).end().bytes();
    std::vector<uint8_t> trailing = plain;
    // Filler after the end record; the expected size stays that of the plain image.
    trailing.insert(trailing.end(), 40, 0xEE);
    const std::vector<uint8_t> long_form =
        ObjWriter().header(1, 9).long_record(21, 0, 0, ost_test::BeBytes().zeros(30)).end().bytes();
    // The 70000-byte record pushes the end record past the 65520-byte limit, so the scan cannot
    // reach it and the size is the limit itself.
    const std::vector<uint8_t> big =
        ObjWriter().header(1, 9).long_record(21, 0, 0, ost_test::BeBytes().zeros(70000)).end().bytes();
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        long want_size;
    };
    // The last two images carry an impossible record length, so the scan stops once it has covered
    // that record's header. Both begin with the same header record, so 18 against 24 shows the
    // long-form header to be 6 bytes longer than the short one.
    const Case cases[] = {
        {"header, a record and the end record", plain, static_cast<long>(plain.size())},
        {"bytes after the end record are not part of it", trailing, static_cast<long>(plain.size())},
        {"long-form record", long_form, static_cast<long>(long_form.size())},
        {"no end record within the room: the room", big, 65520},
        {"header record only, then the end record", ObjWriter().header(1, 9).end().bytes(), 18},
        {"not an object file: its first header only", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, 6},
        {"record shorter than its header: through that header",
         ObjWriter().header(1, 9).raw_short_header(20, 0, 3).end().bytes(), 18},
        {"long-form length of 12: through that header",
         ObjWriter().header(1, 9).raw_long_header(20, 0, 0, 12).end().bytes(), 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image = c.image;  // exact size
        struct Seen {
            long size = -1;
            std::vector<uint8_t> bytes;
        } seen;
        // Does what a greedy reader would: asks for the size and reads that much in one go. It
        // returns 0 only if every byte promised was delivered.
        auto reader = [](KvFile* f, void* context) {
            auto* s = static_cast<Seen*>(context);
            s->size = kv_file_size(f);
            if (s->size <= 0) return -1;
            s->bytes.resize(static_cast<size_t>(s->size));
            return kv_file_read(f, s->bytes.data(), s->size) == s->size ? 0 : -1;
        };
        EXPECT_EQ(kv_with_memory_file(reader, image.data(), &seen), 0);
        EXPECT_EQ(seen.size, c.want_size);
        // Compares just the bytes that were read, so anything in the image after the end record is
        // left out.
        EXPECT_TRUE(std::equal(seen.bytes.begin(), seen.bytes.end(), image.begin()));
    }
}

// A path list entry too long to make a name with is cut, and the entries after
// it are still searched.
TEST_F(ObjectSearch, OverlongPathEntryIsCutAndTheNextOneSearched) {
    // The 5000-character entry comes first, so p2 is reached only if the search carries on after
    // cutting it. Marker 8 is the object in p2; marker 7 would mean that p3 had been searched
    // although it is no longer listed.
    World::setup_path = std::string(5000, 'x').append(";").append(dir.file("p2"));
    place(SMPATH2, "far", object(0, 7));  // p3 is not in the list now
    dir.write("p2/far", object(0, 8));
    EXPECT_EQ(found(kv_object_open("far", 0, 0)).first, 8);
    // Now the initialisation path is overlong as well, and the search through kv_file_find_open
    // must still get past both entries to p2.
    World::init_path = std::string(300, '/');
    EXPECT_EQ(found(kv_file_find_open("far", 0, 0)).first, 8);
}

// Pass 0 gives the name as it stands and pass 1 adds the extension for the type. With IXO5 on, the
// two are exchanged for type 0 but not for type 6. The dot in "a.b/menu" belongs to the directory
// and does not count as an extension, while "x.mnu" already has its own and is not extended twice.
TEST_F(ObjectSearch, NameVariants) {
    struct Case {
        const char* name;
        int type, pass, ixo5;
        const char* want;
    };
    const Case cases[] = {
        {"main", 0, 0, 0, "main"},       {"main", 0, 1, 0, "main.scr"},     {"main", 0, 0, 1, "main.scr"},
        {"main", 0, 1, 1, "main"},       {"a.b/menu", 12, 1, 0, "a.b/menu.mnu"}, {"x.mnu", 12, 1, 0, "x.mnu"},
        {"lib", 6, 1, 1, "lib.lib"},     {"f", 254, 1, 0, "f.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " type " << c.type << " pass " << c.pass << " ixo5 " << c.ixo5);
        sm_option(IXO5_COMPATIBLE, c.ixo5);
        char out[64];
        ASSERT_EQ(kv_object_name_variant(out, sizeof out, c.name, c.pass, c.type), 0);
        EXPECT_STREQ(out, c.want);
    }
    // "main.scr" needs nine bytes with its terminator, so a six-byte buffer must give -1 rather
    // than a cut name.
    char tiny[6];
    EXPECT_EQ(kv_object_name_variant(tiny, sizeof tiny, "main", 1, 0), -1);
}

// Reserved means that the file exists when the call returns, which is why a second call yields a
// different name. Type 12 supplies the .mnu ending.
TEST_F(ObjectSearch, TemporaryObjectNamesAreReserved) {
    char a[300], b[300];
    ASSERT_EQ(kv_temp_object_name(a, sizeof a, 12), 0);
    ASSERT_EQ(kv_temp_object_name(b, sizeof b, 12), 0);
    EXPECT_STRNE(a, b);
    const std::string sa(a);
    EXPECT_EQ(sa.substr(sa.size() - 4), ".mnu");
    EXPECT_NE(sa.find("Osr"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(a));
    // The bare name the temporary service reserved was given back.
    EXPECT_FALSE(std::filesystem::exists(sa.substr(0, sa.size() - 4)));
    // The reserved files stay on disk after the call, so the test has to delete them.
    std::filesystem::remove(a);
    std::filesystem::remove(b);
}

// A library "driver" that only checks it got a readable copy.
KvLibrary* fake_library_open(KvFile* f) {
    // The file itself is returned in the guise of a library pointer. The tests cast it back to
    // look at the file and to close it.
    KvFileHeader h;
    if (kv_file_size(f) == 0) return reinterpret_cast<KvLibrary*>(f);  // a new, empty library
    if (kv_file_header_read(f, &h) != 0 || h.kind != 6) return nullptr;
    return reinterpret_cast<KvLibrary*>(f);
}

// Covers both ways to a library in memory: loading a copy of one found by the search, and opening
// bytes the caller already holds. The name "app" reaches p1/app.lib through the default extension.
TEST_F(ObjectSearch, LibrariesInMemory) {
    kv_search_hooks().library_open_file = fake_library_open;
    place(SMPATH1, "app.lib", object(6, 6));
    KvLibrary* copy = kv_library_load_copy("app");
    ASSERT_NE(copy, nullptr);
    KvFile* file = reinterpret_cast<KvFile*>(copy);
    // The file found is on disk, so a memory backend with write mode set proves that the library
    // got a writable copy and not the file itself.
    EXPECT_EQ(kv_file_backend(file), KV_BACKEND_MEMORY);
    EXPECT_EQ(kv_file_mode(file) & KV_MODE_WRITE, KV_MODE_WRITE);
    kv_file_close(file, 1);

    // A null name asks for a new library. The fake driver accepts it because the file it receives
    // has size 0.
    KvLibrary* empty = kv_library_load_copy(nullptr);
    ASSERT_NE(empty, nullptr);
    kv_file_close(reinterpret_cast<KvFile*>(empty), 1);

    EXPECT_EQ(kv_library_load_copy("missing"), nullptr);
    place(CWD, "screen.lib", object(0, 4));
    EXPECT_EQ(kv_library_load_copy("screen"), nullptr);  // not a library: not found

    std::vector<uint8_t> image = object(6, 1);
    KvLibrary* in_memory = kv_library_open_memory(image.data(), static_cast<long>(image.size()));
    ASSERT_NE(in_memory, nullptr);
    kv_file_close(reinterpret_cast<KvFile*>(in_memory), 0);
    // An image of kind 0 is refused by the driver, and that refusal reaches the caller as null.
    std::vector<uint8_t> not_a_library = object(0, 1);
    EXPECT_EQ(kv_library_open_memory(not_a_library.data(), static_cast<long>(not_a_library.size())), nullptr);
    // With no driver installed even the good image cannot be opened.
    kv_search_hooks().library_open_file = nullptr;
    EXPECT_EQ(kv_library_open_memory(image.data(), static_cast<long>(image.size())), nullptr);
}

// A service definition opens as a screen, and stops counting as a data object,
// once a transaction-processing middleware hook or its message hook is set.
TEST_F(ObjectSearch, ServiceDefinitionsFollowTheMiddlewareHooks) {
    place(CWD, "svc", object(18, 4));
    // These two hooks are not part of what the fixture saves, so the test keeps and restores them
    // itself.
    const OsMiddlewareHook saved_middleware = os_hooks.middleware;
    const TpMessageHook saved_tp = tp_message_hook;
    const OsMiddlewareHook middleware = [](int, void*) { return 0; };
    const TpMessageHook tp = [](int, int, const char**) { return 0; };
    struct Case {
        const char* what;
        OsMiddlewareHook middleware;
        TpMessageHook tp;
        int as_screen;
        int as_data;
    };
    // Each hook is tried alone, and either one is enough. The object of kind 18 has marker 4, so 4
    // means found and 0 means not found; in each row exactly one of the two searches succeeds.
    const Case cases[] = {
        {"no hook", nullptr, nullptr, 0, 4},
        {"middleware hook", middleware, nullptr, 4, 0},
        {"message hook", nullptr, tp, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        os_hooks.middleware = c.middleware;
        tp_message_hook = c.tp;
        EXPECT_EQ(found(kv_object_open("svc", 0, 0)).first, c.as_screen);
        EXPECT_EQ(found(kv_object_open("svc", -2, 0)).first, c.as_data);
    }
    // The loop uses only EXPECT checks, which do not leave the function on failure, so this
    // restore is still reached.
    os_hooks.middleware = saved_middleware;
    tp_message_hook = saved_tp;
}

}  // namespace
