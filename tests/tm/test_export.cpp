// Export and import of transaction state: the stream's encodings, what a view
// writes in each mode, a round trip that SAVE cannot tell from the original,
// the screen stream, the file "export.dat", and damaged streams.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "props/appprops.h"
#include "props/corevocab.h"
#include "props/objid.h"
#include "screens/bits.h"
#include "sm_field.h"
#include "sm_input.h"
#include "support/tempdir.h"
#include "tm_test_support.h"

namespace tm_test {
namespace {

void to_string_writer(void* context, const char* bytes, int count) {
    static_cast<std::string*>(context)->append(bytes, static_cast<size_t>(count));
}

struct Source {
    std::string data;
    size_t at = 0;
};
int from_source(void* context, char* buffer, int count) {
    auto* s = static_cast<Source*>(context);
    const size_t n = std::min(static_cast<size_t>(count), s->data.size() - s->at);
    std::memcpy(buffer, s->data.data() + s->at, n);
    s->at += n;
    return static_cast<int>(n);
}

class TmExport : public TmHookTest {
protected:
    // The order screen with `rows` fetched orders of customer 7, in update
    // mode, transaction t1.
    void select_rows(int rows, int capacity = 6) {
        OrderScreen options;
        options.ord_rows = capacity;
        screen = push(order_screen(options));
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        model.on(TM_SELECT, TmModelReply().with_rows(1).with_effect([](const TmModelCall&) {
                     sm_n_putfield("cust_id", "7");
                     sm_n_putfield("name", "Ann");
                 }),
                 "cust");
        model.on(TM_SELECT, TmModelReply().with_rows(rows).with_effect([rows](const TmModelCall&) {
                     for (int k = 1; k <= rows; ++k) {
                         sm_i_putfield("order_id", k, std::to_string(100 + k).c_str());
                         sm_i_putfield("qty", k, std::to_string(k).c_str());
                     }
                 }),
                 "ord");
        ASSERT_EQ(sm_tm_command("SELECT"), 0);
        model.clear();
    }
    static std::string export_current(int all = 0) {
        std::string out;
        EXPECT_EQ(sm_tm_export_data(&out, to_string_writer, all), 0);
        return out;
    }
    static int import_text(const std::string& text) {
        Source source{text};
        return sm_tm_import_data(&source, from_source);
    }
    // The part of a transaction stream for one view, "T" to "E".
    static std::string view_part(const std::string& stream, const std::string& view) {
        const size_t start = stream.find("T" + tm_stream_number(static_cast<long long>(view.size())) + view + "\n");
        if (start == std::string::npos) return "";
        const size_t end = stream.find("E\n", start);
        return stream.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
    }
    ScreenRecord* screen = nullptr;
    TmScriptModel model{"tmtest", true};
};

TEST_F(TmExport, NumbersAreAHeaderDigitAndHexadecimalDigits) {
    struct Case {
        long long value;
        const char* want;
    };
    const Case cases[] = {{0, "00"}, {255, "1ff"}, {-1, "81"}, {16, "110"}, {4096, "31000"}, {-4096, "b1000"},
                          {2147483647, "77fffffff"}, {-2147483648LL, "f80000000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(tm_stream_number(c.value), c.want);
    }
}

TEST_F(TmExport, AViewInViewModeWritesItsHeadPartsAndOneSkip) {
    select_rows(3);
    tm_current()->mode = TM_VIEW_MODE;
    const std::string ord = view_part(export_current(), "ord");
    // "O" to "N", then one "u" over the three occurrences and "E".
    ASSERT_EQ(ord.substr(0, 8), "T03ord\nO") << ord;
    ASSERT_GE(ord.size(), 6u);
    EXPECT_EQ(ord.substr(ord.size() - 6), "u03\nE\n") << ord;
    EXPECT_EQ(ord.find("\nd"), std::string::npos) << ord;
    EXPECT_EQ(ord.find("\ni"), std::string::npos) << ord;
    EXPECT_NE(ord.find("\nN08order_id\nN03qty\nu03"), std::string::npos) << ord;
    // With the all flag every row is written.
    const std::string all = view_part(export_current(1), "ord");
    EXPECT_EQ(all.find("\nu"), std::string::npos) << all;
    EXPECT_NE(all.find("d03101\nd011\n"), std::string::npos) << all;
}

// Exported in update mode with a changed, a deleted and a new occurrence,
// the screen closed and opened again and the stream imported: SAVE sends
// what it would have sent before.
TEST_F(TmExport, ARoundTripKeepsWhatSaveSends) {
    select_rows(3);
    ASSERT_EQ(sm_i_putfield("qty", 1, "9"), 0);    // changed
    ASSERT_EQ(sm_i_doccur("qty", 2, 1), 1);        // deleted
    ASSERT_EQ(sm_i_putfield("order_id", 3, "500"), 0);  // new, after the two left
    ASSERT_EQ(sm_i_putfield("qty", 3, "5"), 0);
    std::string stream;
    ASSERT_EQ(sm_tm_export_screen_data(&stream, to_string_writer, 0), 0);
    const std::string fields = std::string(sm_i_fptr("qty", 1)) + sm_i_fptr("order_id", 2) + sm_i_fptr("order_id", 3);

    // What SAVE hands the model for each changed occurrence: the event, the
    // occurrence, its type and the before image of its key.
    const auto save = [this]() {
        std::vector<std::string> deliveries;
        for (int event : {TM_DELETE, TM_UPDATE, TM_INSERT})
            model.on(event, TmModelReply().with_effect([&deliveries](const TmModelCall& call) {
                         const char* key = sm_i_get_bi_data("order_id", call.occ);
                         deliveries.push_back(std::string(sm_tm_event_name(call.event)) + " " + call.view + " " +
                                              std::to_string(call.occ) + " " + std::to_string(sm_tm_inquire(TM_OCC_TYPE)) +
                                              " " + (key != nullptr ? key : "-"));
                     }),
                     "ord");
        EXPECT_EQ(sm_tm_command("SAVE"), 0);
        return deliveries;
    };
    const std::vector<std::string> before = save();
    tm_reset_all();
    tm_command_reset();
    screens.pop();

    OrderScreen options;
    options.ord_rows = 6;
    screen = push(order_screen(options));
    Source source{stream};
    ASSERT_EQ(sm_tm_import_screen_data(&source, from_source), 0);
    EXPECT_EQ(sm_tm_pinquire(TM_TRAN_NAME), std::string("t1"));
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
    EXPECT_EQ(std::string(sm_i_fptr("qty", 1)) + sm_i_fptr("order_id", 2) + sm_i_fptr("order_id", 3), fields);
    const std::vector<std::string> after = save();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(after, before);
}

// A screen whose view lost a column since the export: that column's texts
// are read and dropped, the others land where they belong.
TEST_F(TmExport, AViewThatLostAColumnKeepsTheOthersAligned) {
    select_rows(3);
    ASSERT_EQ(sm_i_putfield("qty", 2, "20"), 0);
    ASSERT_EQ(sm_i_putfield("order_id", 2, "222"), 0);
    const std::string stream = export_current();
    tm_reset_all();
    tm_command_reset();
    screens.pop();

    OrderScreen options;
    options.ord_rows = 6;
    options.ord_qty = false;
    screen = push(order_screen(options));
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    tm_current()->mode = TM_UPDATE_MODE;
    ASSERT_EQ(import_text(stream), 0);
    EXPECT_EQ(std::string(sm_i_fptr("order_id", 1)) + " " + sm_i_fptr("order_id", 2) + " " + sm_i_fptr("order_id", 3),
              "101 222 103");
    TmTableView* ord = tm_tv_lookup("ord");
    ASSERT_NE(ord, nullptr);
    ASSERT_EQ(ord->change_list.size(), 1u);
    const TmChange& change = ord->change_list.front();
    EXPECT_EQ(change.occurrence, 2);
    ASSERT_EQ(change.select_values.size(), 1u);
    EXPECT_EQ(change.select_values[0].field, "order_id");
    EXPECT_EQ(change.select_values[0].text, "102");
}

TEST_F(TmExport, TheScreenStreamRestoresTwoTransactionsAndTheCurrentOne) {
    screen = push(order_screen());
    ASSERT_EQ(sm_tm_scr_func(K_ENTRY), 0);  // the screen's own, "0_orders"
    ASSERT_EQ(sm_tm_command("START second"), 0);
    ASSERT_EQ(sm_tm_command("NEW"), 0);
    std::string stream;
    ASSERT_EQ(sm_tm_export_screen_data(&stream, to_string_writer, 0), 0);
    // The screen's own transaction with the empty name, "second" in new
    // mode, and "second" as the current one.
    EXPECT_EQ(stream[0], 'Z');
    EXPECT_NE(stream.find("Z0106second\n"), std::string::npos) << stream;
    ASSERT_GE(stream.size(), 10u);
    EXPECT_EQ(stream.substr(stream.size() - 10), "z06second\n");
    ASSERT_EQ(sm_tm_scr_func(K_EXIT), 0);
    ASSERT_EQ(tm_transactions(), nullptr);
    ASSERT_EQ(sm_tm_scr_func(K_ENTRY), 0);
    Source source{stream};
    ASSERT_EQ(sm_tm_import_screen_data(&source, from_source), 0);
    std::vector<std::string> names;
    for (TmTransaction* t = tm_transactions(); t != nullptr; t = t->next) names.push_back(t->name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"0_orders", "second"}));
    EXPECT_EQ(sm_tm_pinquire(TM_TRAN_NAME), std::string("second"));
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_NEW_MODE);
}

TEST_F(TmExport, TheFileVariantsGoThroughExportDat) {
    select_rows(2);
    ost_test::TempDir dir;
    char* old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(sm_tm_import_data_fp(), -1);  // no file yet
    EXPECT_EQ(sm_tm_export_data_fp(), 0);
    const std::vector<uint8_t> bytes = ost_test::read_file(dir.file("export.dat"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), export_current());
    EXPECT_EQ(sm_tm_export_tv_data_fp("ord"), 0);
    const std::vector<uint8_t> one = ost_test::read_file(dir.file("export.dat"));
    const std::string one_text(one.begin(), one.end());
    EXPECT_EQ(one_text.find("T04cust"), std::string::npos);
    ASSERT_EQ(sm_i_putfield("qty", 1, "77"), 0);
    EXPECT_EQ(sm_tm_import_tv_data_fp("ord"), 0);
    EXPECT_STREQ(sm_i_fptr("qty", 1), "1");
    // Nothing but export.dat is left behind.
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().filename(), "export.dat");
    ASSERT_EQ(chdir(old), 0);
    std::free(old);
}

TEST_F(TmExport, DamagedStreamsGiveMinusOne) {
    select_rows(2);
    const std::string good = export_current();
    ASSERT_EQ(import_text(good), 0);
    struct Case {
        const char* what;
        std::string stream;
    };
    const Case cases[] = {
        {"empty", ""},
        {"truncated in a view", good.substr(0, good.size() / 2)},
        {"truncated before the end", good.substr(0, good.size() - 1)},
        {"an unknown tag", "T04cust\nO0101\nX\nE\nt\n"},
        {"no O record", "T04cust\nN04cust\nE\nt\n"},
        {"a view that does not exist", "T05nopes\nO0101\nE\nt\n"},
        {"a length past the end", "T04cust\nO0101\nN3ffffcust\nE\nt\n"},
        {"a length too large for an int", "T04cust\nO0101\nN8100000000cust\nE\nt\n"},
        {"a number that is not hexadecimal", "T04cust\nOzz01\nE\nt\n"},
        {"a snapshot without a record", "T04cust\nO0101\nk01x\nE\nt\n"},
        {"a row item without columns", "T04cust\nO0101\nd01x\nE\nt\n"},
        {"a negative skip", "T04cust\nO0101\nN07cust_id\nu81\nE\nt\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(import_text(c.stream), -1);
    }
    // Without a reader or a transaction: -1.
    EXPECT_EQ(sm_tm_import_data(nullptr, nullptr), -1);
    tm_set_current(nullptr);
    EXPECT_EQ(import_text(good), -1);
    EXPECT_EQ(sm_tm_export_data(nullptr, to_string_writer, 0), -1);
}


// On the web an export marks the widgets it wrote, and a screen export
// first clears the marks. The file form of a one-view import answers 0 also
// when the file holds another view, and imports nothing then. Occurrences
// skipped in view mode come back marked validated.
TEST_F(TmExport, WebMarksAndSkippedOccurrences) {
    pr_core_register();
    select_rows(3);
    FieldRecord* qty = scr_field_of(screen, tm_fldno("qty", screen));
    FieldRecord* name = scr_field_of(screen, tm_fldno("name", screen));
    const ObjectId qty_id = pr_id_of_record(0, qty);
    const ObjectId name_id = pr_id_of_record(0, name);
    EXPECT_EQ(sm_tm_ap_exported(qty_id), 0);
    pr_app_web_flag(1);
    ost_test::TempDir dir;
    char* old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(sm_tm_export_tv_data_fp("ord"), 0);
    EXPECT_EQ(sm_tm_ap_exported(qty_id), 1);
    EXPECT_EQ(sm_tm_ap_exported(name_id), 0);
    pr_app_web_flag(0);
    std::string screen_stream;
    ASSERT_EQ(sm_tm_export_screen_data(&screen_stream, to_string_writer, 0), 0);
    EXPECT_EQ(sm_tm_ap_exported(qty_id), 0);
    ASSERT_EQ(sm_i_putfield("qty", 1, "55"), 0);
    EXPECT_EQ(sm_tm_import_tv_data_fp("cust"), 0);
    EXPECT_STREQ(sm_i_fptr("qty", 1), "55");
    EXPECT_EQ(sm_tm_import_tv_data_fp("ord"), 0);
    EXPECT_STREQ(sm_i_fptr("qty", 1), "1");
    tm_current()->mode = TM_VIEW_MODE;
    const std::string stream = export_current();
    for (int k = 1; k <= 3; ++k) sm_i_bitop("qty", k, BIT_CLR, N_VALIDED);
    ASSERT_EQ(import_text(stream), 0);
    for (int k = 1; k <= 3; ++k) EXPECT_NE(sm_i_bitop("qty", k, BIT_TST, N_VALIDED), 0) << k;
    ASSERT_EQ(chdir(old), 0);
    std::free(old);
}
}  // namespace
}  // namespace tm_test
