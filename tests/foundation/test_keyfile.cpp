// Key files: the record layout with its settings record, key-label sets and
// their labels, damaged files and the shipped xterm key file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/keyfile.h"
#include "foundation/kvfile.h"
#include "sm_keys.h"
#include "sm_setup.h"
#include "support/objwriter.h"
#include "support/tempdir.h"
#include "test_setup_cfgc.h"

namespace {

using cfg_test::write_with;
using ost_test::BeBytes;
using ost_test::ObjWriter;
using ost_test::TempDir;
using Bytes = std::vector<uint8_t>;

// Passes the true length of the image, so the reader can notice a record that runs past its end.
// It answers 0 when loaded and -1 when refused.
int load(const Bytes& image) { return keyinit_memory(image.data(), static_cast<long>(image.size())); }

// Follows the chain from its head, so the newest set comes first and a file's last set is at index
// 0.
std::vector<const KeyLabelSet*> sets() {
    std::vector<const KeyLabelSet*> out;
    for (const KeyLabelSet* s = key_label_sets(); s != nullptr; s = s->next) out.push_back(s);
    return out;
}

// One entry as {sequence, key, label or "<none>"}.
struct Entry {
    // Holds exactly the bytes of the sequence, by length, so control bytes compare correctly.
    std::string sequence;
    int key;
    std::string label;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> entries_of(const KeyLabelSet* set) {
    std::vector<Entry> out;
    for (const KeyEntry& e : set->entries)
        out.push_back({std::string(reinterpret_cast<const char*>(e.sequence), static_cast<size_t>(e.length)), e.key,
                       e.label != nullptr ? e.label : "<none>"});
    return out;
}

// Used by the test library when a comparison fails. PrintToString writes control bytes such as ESC
// as escapes, so they do not reach the terminal.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << ::testing::PrintToString(e.sequence) << ", " << e.key << ", " << e.label << "}";
}

// A set with one name record and the given entries (sequence length 3).
ObjWriter& named_set(ObjWriter& w, const std::string& name, const std::vector<std::pair<int, std::string>>& keys,
                     const std::vector<std::pair<int, std::string>>& labels) {
    // The name record comes first because it opens the set; the entry and label records after it
    // go into that set.
    w.record(13, 0, 0, BeBytes().text0(name));
    BeBytes items;
    // Each item takes five bytes, two for the key and three for the sequence, filled up with
    // zeros. No sequence may be longer than 3, as the unsigned subtraction would wrap around.
    for (const auto& [key, seq] : keys) items.u16(static_cast<unsigned>(key)).text(seq).zeros(3 - seq.size());
    w.record(11, 3, static_cast<unsigned>(keys.size()), items);
    if (!labels.empty()) {
        BeBytes pairs;
        BeBytes area;
        for (const auto& [key, text] : labels) {
            // The offset is the size of the text area before this label is added. "A-Enter",
            // "A-F1" and "A-Exit" get 0, 8 and 13, as each text also takes a byte for its NUL.
            pairs.s16(key).s16(static_cast<int>(area.size()));
            area.text0(text);
        }
        // The text area follows the last pair, and the offsets count from its start, not from the
        // start of the record.
        w.record(12, 0, static_cast<unsigned>(labels.size()), pairs.bytes(area.data()));
    }
    return w;
}

class KeyFileTest : public ::testing::Test {
protected:
    // The sets are global, so they are freed before and after each test. Otherwise labels and set
    // counts from one test would show up in the next.
    void SetUp() override { key_labels_free(); }
    void TearDown() override { key_labels_free(); }
    TempDir dir_;
};

TEST_F(KeyFileTest, WriterMatchesTheRecordLayout) {
    KeyFileContent content;
    content.timeout = 5;
    // The unnamed set gets no name record, and a set without labels gets no label record. The
    // field width is that of the set's longest sequence: 3 for ESC [ A, so "\r" is followed by two
    // zeros, but 1 in the second set.
    content.sets.push_back({"", {{"\x1b[A", UARR}, {"\r", XMIT}}, {{XMIT, "Enter"}}});
    content.sets.push_back({"wordwrap", {{"\r", WNL}}, {}});
    const std::string path = write_with(dir_, "k.bin", [&](KvFile* f) { return keyfile_write(f, content); });
    ObjWriter want;
    want.header(0x0502, KEY_FILE_KIND)
        .record(14, 0, 1, BeBytes().u16(1).u16(5))
        .record(11, 3, 2, BeBytes().u16(UARR).text("\x1b[A").u16(XMIT).text("\r").zeros(2))
        .record(12, 0, 1, BeBytes().s16(XMIT).s16(0).text0("Enter"))
        .record(13, 0, 0, BeBytes().text0("wordwrap"))
        .record(11, 1, 1, BeBytes().u16(WNL).text("\r"))
        .end();
    EXPECT_EQ(ost_test::read_file(path), want.bytes());
}

// Goes from the text source through the tool to a key file and then through the loader, so both
// sides have to agree on the layout.
TEST_F(KeyFileTest, ToolRoundTripGivesBackEveryEntry) {
    const auto run = cfg_test::run_cfgc(dir_, "keys",
                                        "timeout 7\n"
                                        "XMIT \"\\r\" \"\\EOM\"   label \"Enter\"\n"
                                        "PF1 \"\\EOP\" label \"F1\"\n"
                                        "Ctrl-x \"\\x18\"\n"
                                        "300 \"\\x01\\x02\"\n"
                                        "set wordwrap\n"
                                        "WNL \"\\r\" label \"New line\"\n"
                                        "set other\n"
                                        "EXIT \"\\E\"\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(sm_n_keyinit(run.output.c_str()), 0);
    EXPECT_EQ(key_sequence_timeout(), 7);
    const auto all = sets();
    ASSERT_EQ(all.size(), 3u);  // newest first
    EXPECT_EQ(all[0]->name, "other");
    EXPECT_EQ(entries_of(all[0]), (std::vector<Entry>{{"\x1b", EXIT, "<none>"}}));
    EXPECT_EQ(all[1]->name, "wordwrap");
    EXPECT_EQ(entries_of(all[1]), (std::vector<Entry>{{"\r", WNL, "New line"}}));
    EXPECT_FALSE(all[2]->named);
    // Entries keep the order of the source. A key with two sequences gives two entries, "Ctrl-x"
    // becomes key 24, and plain numbers such as 300 are taken as they are.
    EXPECT_EQ(entries_of(all[2]), (std::vector<Entry>{{"\r", XMIT, "Enter"},
                                                      {"\x1bOM", XMIT, "<none>"},  // the first entry carries it
                                                      {"\x1bOP", PF1, "F1"},
                                                      {"\x18", 24, "<none>"},
                                                      {"\x01\x02", 300, "<none>"}}));
    EXPECT_TRUE(all[0]->flags & KEYSET_ENABLED);
    EXPECT_FALSE(all[1]->flags & KEYSET_ENABLED);  // the input loop enables it where it applies
    EXPECT_TRUE(all[2]->flags & KEYSET_ENABLED);
}

TEST_F(KeyFileTest, LabelsComeFromTheNewestEnabledSet) {
    ObjWriter w;
    w.header(0x0502, KEY_FILE_KIND);
    named_set(w, "A", {{XMIT, "a1"}, {PF1, "a2"}, {EXIT, "a3"}}, {{XMIT, "A-Enter"}, {PF1, "A-F1"}, {EXIT, "A-Exit"}});
    named_set(w, "B", {{XMIT, "b1"}, {EXIT, "b2"}}, {{XMIT, "B-Enter"}});
    ASSERT_EQ(load(w.end().bytes()), 0);
    EXPECT_STREQ(sm_keylabel(XMIT), "B-Enter");
    EXPECT_STREQ(sm_keylabel(PF1), "A-F1");
    EXPECT_STREQ(sm_keylabel(EXIT), "EXIT");  // B's entry has no label: the built-in name
    EXPECT_STREQ(sm_keylabel(HELP), "HELP");  // no entry at all
    // The answer is the earlier state of the set, 1 for enabled and 0 for disabled, or -1 for an
    // unknown name. With B disabled the lookup goes on to A, which has labels for both keys.
    EXPECT_EQ(key_label_set_enable("B", 0), 1);
    EXPECT_STREQ(sm_keylabel(XMIT), "A-Enter");
    EXPECT_STREQ(sm_keylabel(EXIT), "A-Exit");
    EXPECT_EQ(key_label_set_enable("B", 0), 0);
    EXPECT_EQ(key_label_set_enable("B", 1), 0);
    EXPECT_EQ(key_label_set_enable("nosuch", 1), -1);
}

TEST_F(KeyFileTest, WordWrapAndOptionMenuSetsLoadDisabled) {
    ObjWriter w;
    w.header(0x0502, KEY_FILE_KIND);
    named_set(w, "wordwrap", {{WNL, "\r"}}, {{WNL, "Enter"}});
    named_set(w, "optionmenu", {{OPTDN, "x"}}, {{OPTDN, "Down"}});
    ASSERT_EQ(load(w.end().bytes()), 0);
    // The label in the file is not used while its set is disabled, so the built-in name appears
    // until the set is enabled.
    EXPECT_STREQ(sm_keylabel(WNL), "WNL");
    EXPECT_EQ(key_label_set_enable("wordwrap", 1), 0);
    EXPECT_STREQ(sm_keylabel(WNL), "Enter");
    // The optionmenu set was never enabled here, so its entry for OPTDN is not found.
    EXPECT_EQ(key_label_find(OPTDN), nullptr);
}

TEST_F(KeyFileTest, PlainLayoutReadsWithoutSettings) {
    // Types 11 to 13 only, an unknown type 20, a label for a key without an
    // entry and a second label for one that has a label already.
    const Bytes image = ObjWriter()
                            .header(0x0502, KEY_FILE_KIND)
                            .record(11, 0, 1, BeBytes().u16(XMIT).text("\r").zeros(5))
                            .record(20, 0, 1, BeBytes().u32(7))
                            .record(12, 0, 3, BeBytes().s16(HELP).s16(0).s16(XMIT).s16(5).s16(XMIT).s16(0).text0("Help").text0("Enter"))
                            .end()
                            .bytes();
    // The sequence field is six bytes wide here, and the five zeros are not counted as part of the
    // sequence. Label offset 5 points behind "Help" and its NUL at "Enter"; the second label for
    // XMIT is ignored.
    ASSERT_EQ(load(image), 0);
    EXPECT_EQ(key_sequence_timeout(), 0);
    ASSERT_EQ(sets().size(), 1u);
    EXPECT_EQ(entries_of(sets()[0]), (std::vector<Entry>{{"\r", XMIT, "Enter"}}));
}

TEST_F(KeyFileTest, RecordsWithoutBodyReadAsEmpty) {
    // Each known record type with a 6-byte header and nothing after it: a set
    // named "", no entries, no labels, no settings. (Under the sanitizers a
    // null body pointer handed to the C library would stop the test.)
    const Bytes image = ObjWriter()
                            .header(0x0502, KEY_FILE_KIND)
                            .record(13, 0, 0)
                            .record(11, 3, 0)
                            .record(12, 0, 0)
                            .record(14, 0, 0)
                            .record(13, 0, 0)
                            .end()
                            .bytes();
    ASSERT_EQ(load(image), 0);
    // Each name record opens a new set, even when the name is the same as before. An empty name
    // still counts as a name, so named is true, unlike in a set that has no name record.
    ASSERT_EQ(sets().size(), 2u);
    for (const KeyLabelSet* set : sets()) {
        EXPECT_TRUE(set->named);
        EXPECT_EQ(set->name, "");
        EXPECT_TRUE(set->entries.empty());
    }
    EXPECT_EQ(key_sequence_timeout(), 0);
    // Counts that need a body are still damage.
    EXPECT_EQ(load(ObjWriter().header(0x0502, KEY_FILE_KIND).record(12, 0, 1).end().bytes()), -1);
    EXPECT_EQ(load(ObjWriter().header(0x0502, KEY_FILE_KIND).record(11, 3, 1).end().bytes()), -1);
}

struct KeyDamage {
    const char* what;
    Bytes bytes;
};

std::vector<KeyDamage> key_damage() {
    const Bytes good = ObjWriter()
                           .header(0x0502, KEY_FILE_KIND)
                           .record(11, 3, 1, BeBytes().u16(XMIT).text("abc"))
                           .end()
                           .bytes();
    // The record under test follows a good one, so a set with an entry already exists when the
    // damage is met. This shows that a refused file also gives up what it had loaded so far.
    auto with = [](unsigned type, unsigned subtype, unsigned count, const Bytes& body) {
        return ObjWriter()
            .header(0x0502, KEY_FILE_KIND)
            .record(11, 3, 1, BeBytes().u16(XMIT).text("abc"))
            .record(type, subtype, count, body)
            .end()
            .bytes();
    };
    // Sizes behind some cases: four entries of five bytes need 20 but the body has 5, and offset 9
    // lies past the six bytes of "Enter" and its NUL. The end record takes six bytes, so cutting 6
    // removes just that, while cutting 8 also takes two bytes of the sequence.
    return {
        {"another kind", ObjWriter().header(0x0502, 8).end().bytes()},
        {"entry count too large", with(11, 3, 4, BeBytes().u16(EXIT).text("xyz"))},
        {"sequence length above 8", with(11, 9, 1, BeBytes().u16(EXIT).text("123456789"))},
        {"label offset past the text area", with(12, 0, 1, BeBytes().s16(XMIT).s16(9).text0("Enter"))},
        {"label offset negative", with(12, 0, 1, BeBytes().s16(XMIT).s16(-2).text0("Enter"))},
        {"label without its NUL", with(12, 0, 1, BeBytes().s16(XMIT).s16(0).text("Enter"))},
        {"label count too large", with(12, 0, 7, BeBytes().s16(XMIT).s16(0).text0("E"))},
        {"settings count too large", with(14, 0, 3, BeBytes().u16(1).u16(4))},
        {"truncated inside a record", Bytes(good.begin(), good.end() - 8)},
        {"no end record", Bytes(good.begin(), good.end() - 6)},
        {"record longer than the file",
         ObjWriter().header(0x0502, KEY_FILE_KIND).raw_short_header(11, 3, 900, 1).raw({1, 4, 'a', 'b', 'c'}).bytes()},
    };
}

TEST_F(KeyFileTest, DamagedFilesAreRefusedAndNoSetKept) {
    for (const auto& c : key_damage()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.bytes), -1);
        // No set may remain after a refusal, so the label falls back to the built-in name.
        EXPECT_EQ(key_label_sets(), nullptr);
        EXPECT_STREQ(sm_keylabel(XMIT), "XMIT");
    }
    EXPECT_EQ(sm_n_keyinit(dir_.file("missing.bin").c_str()), -1);
}

TEST_F(KeyFileTest, ImageOfUnknownLengthReadsToItsEndRecord) {
    const Bytes image = ObjWriter()
                            .header(0x0502, KEY_FILE_KIND)
                            .record(11, 1, 1, BeBytes().u16(XMIT).text("\r"))
                            .record(12, 0, 1, BeBytes().s16(XMIT).s16(0).text0("Go"))
                            .end()
                            .bytes();
    // Without a length only the end record tells the reader where to stop, so an image passed this
    // way must have one.
    EXPECT_EQ(keyinit_memory(image.data()), 0);
    EXPECT_STREQ(sm_keylabel(XMIT), "Go");
}

TEST_F(KeyFileTest, SetsMadeByOtherCode) {
    KeyLabelSet* set = key_label_set_new("driver");
    ASSERT_NE(set, nullptr);
    const uint8_t seq[] = {0x1b, 'x'};
    // A set made in code is enabled from the start, as the answer 1 from the later disable call
    // shows. A length of 9 is refused because a sequence has at most 8 bytes.
    EXPECT_EQ(key_label_set_add(set, seq, 2, PF2, "Second"), 0);
    EXPECT_EQ(key_label_set_add(set, seq, 9, PF3, nullptr), -1);
    EXPECT_STREQ(sm_keylabel(PF2), "Second");
    EXPECT_EQ(key_label_set_enable("driver", 0), 1);
    EXPECT_STREQ(sm_keylabel(PF2), "PF2");
}

TEST_F(KeyFileTest, ShippedXtermFile) {
    const std::string path = cfg_test::env_dir("OST_BASE_DIR") + "/config/xterm_keys.bin";
    ASSERT_EQ(sm_n_keyinit(path.c_str()), 0);
    EXPECT_EQ(key_sequence_timeout(), 1);
    EXPECT_STREQ(sm_keylabel(PF1), "F1");
    EXPECT_STREQ(sm_keylabel(XMIT), "Enter");
    // Looks a sequence up in the enabled sets, newest first, and needs the full sequence to match.
    // ESC alone therefore finds EXIT although longer sequences begin with it. -1 means that no
    // enabled set has it.
    auto key_of = [](const std::string& seq) {
        for (const KeyLabelSet* s = key_label_sets(); s != nullptr; s = s->next) {
            if (!(s->flags & KEYSET_ENABLED)) continue;
            for (const KeyEntry& e : s->entries)
                if (std::string(reinterpret_cast<const char*>(e.sequence), static_cast<size_t>(e.length)) == seq)
                    return e.key;
        }
        return -1;
    };
    // The terminal sends the up arrow in either of these two forms, depending on its cursor key
    // mode, so the file has to map both.
    EXPECT_EQ(key_of("\x1b[A"), UARR);
    EXPECT_EQ(key_of("\x1bOA"), UARR);
    EXPECT_EQ(key_of("\x1b[24~"), PF12);
    EXPECT_EQ(key_of("\x1b[15;2~"), SPF5);
    EXPECT_EQ(key_of("\x1b"), EXIT);
    // An answer of 0 shows two things: the set is in the file, as a missing one would give -1, and
    // it was loaded disabled.
    EXPECT_EQ(key_label_set_enable("wordwrap", 0), 0);
    EXPECT_EQ(key_label_set_enable("optionmenu", 0), 0);
}

}  // namespace
