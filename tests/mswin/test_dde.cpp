// DDE through the driver: client links of fields (hot, warm, cold), the
// sm_dde_ functions, the server whose topics are screens and whose items are
// fields, and received text written into a field's occurrences. The partner
// is a DDE instance of the test process.
#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "interaction/selgroup.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdde.h"
#include "mswin/mwddeclient.h"
#include "mswin/mwddeserver.h"
#include "mswin/mwfield.h"
#include "mswin/mwole.h"
#include "pi/picolors.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piedit.h"
#include "pi/piflush.h"
#include "pi/pihooks.h"
#include "pi/piqueue.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "platform/profile.h"
#include "screens/ldb.h"
#include "screens/msgline.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "sm_alloc.h"
#include "sm_dde.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_ldb.h"
#include "sm_window.h"
#include "support/ddepartner.h"
#include "support/tempdir.h"
#include "test_openform.h"

namespace {

using ost_test::DdePartner;
using ost_test::ScreenBuilder;

std::vector<std::string>& shown() {
    static std::vector<std::string> messages;
    return messages;
}

int note_message(const char* text, int) {
    shown().push_back(text != nullptr ? text : "");
    return 1;
}

char* s(const char* text) { return const_cast<char*>(text); }

class DriverDde : public OpenFormTest {
protected:
    void SetUp() override {
        OpenFormTest::SetUp();
        msg_no_display = 0;  // the message line is looked at; messages are intercepted
        if (!scr_image_ready()) scr_image_buffers_alloc();
        shown().clear();
        previous_intercept_ = msg_set_intercept(note_message);
        partner_ = std::make_unique<DdePartner>("Partner", "Sheet");
        partner_->items["R1"] = "1\t2\t3";
        partner_->items["R2"] = "solo";
    }
    void TearDown() override {
        partner_.reset();
        sm_iset(I_INXFORM, 0);
        msg_set_intercept(previous_intercept_);
        OpenFormTest::TearDown();
    }
    // Screen "ddescreen": A of 3 occurrences, B, C.
    ScreenRecord* open_screen(ScreenBuilder builder = base()) {
        ScreenRecord* screen = push(std::move(builder));
        open(screen);
        return screen;
    }
    static ScreenBuilder base() {
        return ScreenBuilder("ddescreen").field("A", 1, 1, 10).array(3).field("B", 5, 1, 10).field("C", 7, 1, 10);
    }
    static std::string value(const char* field, int occurrence = 1) {
        char buffer[256] = {};
        sm_i_getfield(buffer, field, occurrence);
        return buffer;
    }
    static int node_count() {
        int n = 0;
        for (DdeLinkNode* node = mw_dde_state()->link_nodes; node != nullptr; node = node->next) ++n;
        return n;
    }
    static int item_count(const DdeLinkNode* node) {
        int n = 0;
        for (const DdeLinkItem* item = node->items; item != nullptr; item = item->next) ++n;
        return n;
    }
    static std::string application() { return mw_context().application_name; }

    std::unique_ptr<DdePartner> partner_;
    MsgInterceptHook previous_intercept_ = nullptr;
};

// ---- The client ----------------------------------------------------------------------------

TEST_F(DriverDde, AHotLinkFillsTheOccurrencesAndFollowsTheServersChanges) {
    open_screen();
    EXPECT_EQ(sm_dde_client_connect_hot(s("Partner"), s("Sheet"), s("R1"), s("A")), 1);
    EXPECT_EQ(value("A", 1), "1");
    EXPECT_EQ(value("A", 2), "2");
    EXPECT_EQ(value("A", 3), "3");
    EXPECT_EQ(partner_->advise_starts, std::vector<std::string>{"R1"});
    partner_->change("R1", "4\t5");
    EXPECT_EQ(value("A", 1), "4");
    EXPECT_EQ(value("A", 2), "5");
    EXPECT_EQ(value("A", 3), "3");
}

TEST_F(DriverDde, AColdLinkFillsOnceAndIgnoresLaterData) {
    open_screen();
    EXPECT_EQ(sm_dde_client_connect_cold(s("Partner"), s("Sheet"), s("R1"), s("A")), 1);
    EXPECT_EQ(value("A", 1), "1");
    EXPECT_TRUE(partner_->advise_starts.empty());
    partner_->change("R1", "9");
    EXPECT_EQ(value("A", 1), "1");
}

TEST_F(DriverDde, AWarmLinkShowsANoticeInsteadOfTheData) {
    open_screen();
    EXPECT_EQ(sm_dde_client_connect_warm(s("Partner"), s("Sheet"), s("R2"), s("B")), 1);
    EXPECT_EQ(value("B"), "solo");
    EXPECT_EQ(partner_->advise_starts, std::vector<std::string>{"R2"});
    partner_->change("R2", "other");
    EXPECT_EQ(value("B"), "solo");  // a warm link brings no data
    int attribute = 0;
    const char* line = msgl_current(&attribute);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "New data available for ddescreen on B");
    EXPECT_EQ(sm_dde_client_request(s("Partner"), s("Sheet"), s("R2"), s("B")), 1);
    EXPECT_EQ(value("B"), "other");
    EXPECT_EQ(msgl_current(&attribute), nullptr);  // the request cleared the notice
}

// The notice selects the selection item of the field after the one named;
// after the last field nothing is selected.
TEST_F(DriverDde, TheWarmNoticeSelectsTheItemAfterTheField) {
    open_screen(ScreenBuilder("groups").field("G", 1, 1, 3).field("H", 2, 1, 3).group("choice", GP_SINGLE | GP_ZERO_OR_ONE, {1, 2}));
    int g_item = 0;
    int h_item = 0;
    const char* group = sm_n_ftog("G", &g_item);
    ASSERT_NE(group, nullptr);
    const std::string choice = group;
    ASSERT_NE(sm_n_ftog("H", &h_item), nullptr);
    mw_dde_warm_notify("dir\\groups", "H");
    int attribute = 0;
    EXPECT_STREQ(msgl_current(&attribute), "New data available for groups on H");
    EXPECT_EQ(sm_isselected(choice.c_str(), g_item), 0);
    EXPECT_EQ(sm_isselected(choice.c_str(), h_item), 0);
    mw_dde_warm_notify("dir\\groups", "G");
    EXPECT_EQ(sm_isselected(choice.c_str(), g_item), 0);
    EXPECT_EQ(sm_isselected(choice.c_str(), h_item), 1);
    const std::string long_name(300, 'n');
    mw_dde_warm_notify(long_name.c_str(), "H");  // no fixed buffer to pass
    EXPECT_EQ(std::string(msgl_current(&attribute)).size() > 300, true);
}

TEST_F(DriverDde, ADisconnectEndsTheConversationAndAWarmNoticeSetsTheNotifierAgain) {
    open_screen();
    ASSERT_EQ(sm_dde_client_connect_warm(s("Partner"), s("Sheet"), s("R1"), s("A")), 1);
    partner_->change("R1", "x");
    EXPECT_EQ(mw_dde_state()->notifier, &mw_dde_warm_notify);
    EXPECT_EQ(sm_dde_client_disconnect(s("Partner"), s("Sheet"), s("R1"), s("A")), 1);
    EXPECT_EQ(partner_->disconnects, 1);
    EXPECT_EQ(mw_dde_state()->notifier, nullptr);
    EXPECT_EQ(mw_dde_state()->link_nodes, nullptr);
    ASSERT_EQ(sm_dde_client_connect_warm(s("Partner"), s("Sheet"), s("R1"), s("A")), 1);
    partner_->change("R1", "y");
    EXPECT_EQ(mw_dde_state()->notifier, &mw_dde_warm_notify);
}

TEST_F(DriverDde, ExecuteAndPokeGoOverTheConnectedConversations) {
    open_screen();
    EXPECT_EQ(sm_dde_execute(s("Partner"), s("Sheet"), s("[go]")), 0);  // nothing connected yet
    ASSERT_EQ(sm_dde_client_connect_cold(s("Partner"), s("Sheet"), s("R1"), s("A")), 1);
    EXPECT_EQ(sm_dde_execute(s("Partner"), s("Sheet"), s("[go]")), 1);
    EXPECT_EQ(sm_dde_poke(s("Partner"), s("Sheet"), s("R9"), s("v")), 1);
    EXPECT_EQ(sm_dde_execute(s("Partner"), nullptr, s("[any topic]")), 1);
    EXPECT_EQ(sm_dde_execute(s("Other"), s("Sheet"), s("[none]")), 0);
    EXPECT_EQ(sm_dde_poke(s("Partner"), s("Sheet"), s("R9"), nullptr), 0);
    EXPECT_EQ(partner_->executes, (std::vector<std::string>{"[go]", "[any topic]"}));
    ASSERT_EQ(partner_->pokes.size(), 1u);
    EXPECT_EQ(partner_->pokes[0], (std::pair<std::string, std::string>{"R9", "v"}));
}

TEST_F(DriverDde, InsideAFormOperationEveryClientFunctionAnswers0AndSendsNothing) {
    open_screen();
    sm_iset(I_INXFORM, 1);
    EXPECT_EQ(sm_dde_client_connect_hot(s("Partner"), s("Sheet"), s("R1"), s("A")), 0);
    EXPECT_EQ(sm_dde_client_connect_cold(s("Partner"), s("Sheet"), s("R1"), s("A")), 0);
    EXPECT_EQ(sm_dde_client_request(s("Partner"), s("Sheet"), s("R1"), s("A")), 0);
    EXPECT_EQ(sm_dde_client_disconnect(s("Partner"), s("Sheet"), s("R1"), s("A")), 0);
    EXPECT_EQ(sm_dde_client_paste_link_hot(s("A")), 0);
    sm_iset(I_INXFORM, 0);
    EXPECT_EQ(partner_->connects, 0);
    EXPECT_EQ(value("A"), "");
}

TEST_F(DriverDde, TwoFieldsOfOneServerAndTopicShareOneNodeUntilTheLastGoes) {
    open_screen();
    ASSERT_EQ(sm_dde_client_connect_hot(s("Partner"), s("Sheet"), s("R1"), s("A")), 1);
    ASSERT_EQ(sm_dde_client_connect_hot(s("Partner"), s("Sheet"), s("R2"), s("B")), 1);
    ASSERT_EQ(node_count(), 1);
    EXPECT_EQ(item_count(mw_dde_state()->link_nodes), 2);
    EXPECT_EQ(partner_->connects, 1);
    // The same field and item again adds no entry.
    ASSERT_EQ(sm_dde_client_connect_hot(s("Partner"), s("Sheet"), s("R2"), s("B")), 1);
    EXPECT_EQ(item_count(mw_dde_state()->link_nodes), 2);
    EXPECT_EQ(sm_dde_client_disconnect(s("Partner"), s("Sheet"), s("R1"), s("A")), 1);
    EXPECT_EQ(partner_->disconnects, 0);
    EXPECT_EQ(node_count(), 1);
    EXPECT_EQ(sm_dde_client_disconnect(s("Partner"), s("Sheet"), s("R2"), s("B")), 1);
    EXPECT_EQ(partner_->disconnects, 1);
    EXPECT_EQ(node_count(), 0);
}

TEST_F(DriverDde, FieldNamesMatchWithCaseAndTheScreenNameWithout) {
    open_screen();
    EXPECT_EQ(sm_dde_client_connect_cold(s("Partner"), s("Sheet"), s("R1"), s("a")), 0);
    EXPECT_EQ(partner_->connects, 0);
    EXPECT_EQ(sm_dde_client_connect_cold(s("PARTNER"), s("sheet"), s("R1"), s("A")), 1);
}

TEST_F(DriverDde, TwoWindowsOfOneScreenEachGetTheLink) {
    ScreenRecord* lower = open_screen();
    ScreenRecord* upper = open_screen();
    ASSERT_NE(lower, upper);
    EXPECT_EQ(sm_dde_client_connect_cold(s("Partner"), s("Sheet"), s("R2"), s("B")), 1);
    int linked = 0;
    for (ScreenRecord* screen : {lower, upper}) {
        FieldDriverRecord* record = mw_field_record(pi_elem_display(scr_element_of(screen, 4)));
        ASSERT_NE(record, nullptr);
        if (record->dde.conversations != nullptr) ++linked;
    }
    EXPECT_EQ(linked, 2);
    ASSERT_NE(mw_dde_state()->link_nodes, nullptr);
    EXPECT_EQ(item_count(mw_dde_state()->link_nodes), 2);
}

TEST_F(DriverDde, ARequestWithoutALiveLinkIsAnUnknownTransaction) {
    open_screen();
    EXPECT_EQ(sm_dde_client_request(s("Partner"), s("Sheet"), s("R1"), s("A")), 0);
    EXPECT_EQ(shown(), std::vector<std::string>{"Unknown transaction type!"});
    ASSERT_EQ(sm_dde_client_connect_cold(s("Partner"), s("Sheet"), s("R2"), s("A")), 1);
    partner_->items["R2"] = "again";
    EXPECT_EQ(sm_dde_client_request(s("Partner"), s("Sheet"), s("R2"), s("A")), 1);
    EXPECT_EQ(value("A"), "again");
}

TEST_F(DriverDde, AnUnknownLinkKindIsReportedAndConnectsNothing) {
    open_screen();
    MwDdeLink link;
    link.application = sm_strdup("Partner");
    link.topic = sm_strdup("Sheet");
    link.item = sm_strdup("R1");
    link.kind = 3;
    EXPECT_EQ(wc_dde_connect_list(&link, "A", xi_screen_current()), nullptr);
    EXPECT_EQ(shown(), std::vector<std::string>{"Unknown type of DDE link"});
    EXPECT_EQ(partner_->connects, 0);
    for (char* text : {link.application, link.topic, link.item}) sm_ffree(text);
}

// ---- Received text into a field ------------------------------------------------------------

struct IntoFieldCase {
    const char* what;
    std::string bytes;
    const char* field;
    std::vector<std::string> expected;  // the occurrences after
};

TEST_F(DriverDde, ReceivedTextIsSplitIntoTheOccurrences) {
    const IntoFieldCase cases[] = {
        {"tab, CR LF, final NUL", std::string("A\tB\r\n\0", 6), "D", {"A", "B", "", "old4"}},
        {"a blank line between CR LF", std::string("A\r\n\r\nB\0", 7), "D", {"A", "", "B", "old4"}},
        {"two tabs", std::string("A\t\tB\0", 5), "D", {"A", "B", "old3", "old4"}},
        {"one occurrence", std::string("A\tB", 3), "E", {"A"}},
    };
    open_screen(ScreenBuilder("fill").field("D", 1, 1, 10).array(4).field("E", 6, 1, 10));
    for (const IntoFieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 1; k <= 4; ++k) sm_i_putfield("D", k, ("old" + std::to_string(k)).c_str());
        sm_i_putfield("E", 1, "old");
        mw_dde_data_to_field(c.bytes.data(), static_cast<DWORD>(c.bytes.size()), c.field, xi_screen_current());
        for (size_t k = 0; k < c.expected.size(); ++k) EXPECT_EQ(value(c.field, static_cast<int>(k) + 1), c.expected[k]);
    }
    sm_dde_client_off();
    sm_i_putfield("E", 1, "kept");
    mw_dde_data_to_field("new", 4, "E", xi_screen_current());
    EXPECT_EQ(value("E"), "kept");
    sm_dde_client_on();
    mw_dde_data_to_field("", 0, "E", xi_screen_current());
    EXPECT_EQ(value("E"), "kept");
}

// ---- The server ----------------------------------------------------------------------------

TEST_F(DriverDde, APartnerRequestsAFieldAsTextAndAsATable) {
    open_screen(base().value(1, "x"));
    sm_i_putfield("A", 1, "x");
    sm_i_putfield("A", 2, "yy");
    sm_i_putfield("A", 3, "");
    HCONV conv = partner_->connect(application(), "ddescreen");
    ASSERT_NE(conv, nullptr) << application();
    EXPECT_EQ(partner_->request(conv, "A"), std::string("x\r\nyy\r\n\r\n\0", 10));
    const std::string table = partner_->request(conv, "A", RegisterClipboardFormatA("XLTABLE"));
    const std::string expected("\x10\0\x04\0\x03\0\x01\0\x02\0\x06\0\x01x\x02yy\0", 18);
    EXPECT_EQ(table, expected);
}

TEST_F(DriverDde, ARequestBringsAnOpenTopicToTheTopAndNamesWhatIsMissing) {
    ScreenRecord* lower = open_screen();
    ScreenRecord* upper = open_screen(ScreenBuilder("other").field("Z", 1, 1, 5));
    HCONV conv = partner_->connect(application(), "other");
    ASSERT_NE(conv, nullptr);
    // The topic of the conversation is "other"; a request names its topic
    // through the conversation, so a second conversation asks "ddescreen".
    HCONV lower_conv = partner_->connect(application(), "DDESCREEN");
    ASSERT_NE(lower_conv, nullptr);
    EXPECT_EQ(xi_screen_current(), lower);
    EXPECT_EQ(partner_->request(conv, "Z"), std::string("\r\n\0", 3));
    EXPECT_NE(xi_screen_current(), lower);
    EXPECT_EQ(partner_->request(lower_conv, "nothing"), "");
    EXPECT_EQ(xi_screen_current(), lower);
    EXPECT_EQ(shown(), std::vector<std::string>{"Invalid field information for this item!"});
    xi_window_select(upper);  // the stack as the fixture built it
}

TEST_F(DriverDde, TheServerRefusesWhatItCannotServe) {
    open_screen();
    HCONV conv = partner_->connect(application(), "ddescreen");
    ASSERT_NE(conv, nullptr);
    EXPECT_FALSE(partner_->advise(conv, "B", CF_DIB));
    EXPECT_TRUE(partner_->advise(conv, "B", RegisterClipboardFormatA("XLTABLE")));
    // The driver's own client never reaches its own server.
    EXPECT_EQ(sm_dde_client_connect_cold(s(application().c_str()), s("ddescreen"), s("B"), s("A")), 0);
    sm_dde_server_off();
    EXPECT_EQ(partner_->connect(application(), "ddescreen"), nullptr);
    EXPECT_EQ(partner_->request(conv, "B"), std::string("\r\n\0", 3));  // open ones go on
    sm_dde_server_on();
    EXPECT_NE(partner_->connect(application(), "ddescreen"), nullptr);
}

TEST_F(DriverDde, OnceAClientLinkWasMadeOnlyScreensOnTheStackAreServed) {
    open_screen();
    ASSERT_EQ(sm_dde_client_connect_cold(s("Partner"), s("Sheet"), s("R1"), s("A")), 1);
    EXPECT_EQ(mw_dde_state()->linking, 1);
    EXPECT_EQ(partner_->connect(application(), "&ddescreen"), nullptr);
    EXPECT_EQ(partner_->connect(application(), "notopen"), nullptr);
    EXPECT_NE(partner_->connect(application(), "ddescreen"), nullptr);
}

TEST_F(DriverDde, APokeWritesTheFieldOfTheWindowNamedByTheWholeTopic) {
    open_screen();
    HCONV plain = partner_->connect(application(), "ddescreen");
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(partner_->poke(plain, "A", std::string("p\tq\0", 4)));
    EXPECT_EQ(value("A", 1), "p");
    EXPECT_EQ(value("A", 2), "q");
    HCONV prefixed = partner_->connect(application(), "&ddescreen");
    if (prefixed != nullptr) {
        EXPECT_FALSE(partner_->poke(prefixed, "A", std::string("r\0", 2)));
        EXPECT_EQ(value("A", 1), "p");
    }
}

TEST_F(DriverDde, AnAdviseLoopHearsEveryChangeOfTheField) {
    ScreenRecord* screen = open_screen();
    HCONV conv = partner_->connect(application(), "ddescreen");
    ASSERT_NE(conv, nullptr);
    ASSERT_TRUE(partner_->advise(conv, "B"));
    EXPECT_EQ(mw_dde_topic_watched("ddescreen"), 1);
    EXPECT_EQ(mw_dde_topic_watched("other"), 0);
    sm_i_putfield("B", 1, "typed");
    mw_dde_post_advise(screen, 4);
    ASSERT_FALSE(partner_->advised.empty());
    EXPECT_EQ(partner_->advised.back(), std::string("typed\r\n\0", 8));
}

// A topic stays watched while its conversation keeps an advise item: each
// stop takes the item of that name away, and the conversation's end takes
// them all.
TEST_F(DriverDde, ATopicIsWatchedWhileAnAdviseItemOfItsConversationLasts) {
    open_screen();
    HCONV conv = partner_->connect(application(), "ddescreen");
    ASSERT_NE(conv, nullptr);
    auto stop = [&](const char* item) {
        HSZ name = partner_->hsz(item);
        DWORD result = 0;
        return DdeClientTransaction(nullptr, 0, conv, name, CF_TEXT, XTYP_ADVSTOP, 1000, &result) != nullptr;
    };
    struct Step {
        const char* what;
        std::function<bool()> act;
        int watched;
    };
    const Step steps[] = {
        {"nothing advised", [] { return true; }, 0},
        {"B advised", [&] { return partner_->advise(conv, "B"); }, 1},
        {"C advised", [&] { return partner_->advise(conv, "C"); }, 1},
        {"B stopped", [&] { return stop("B"); }, 1},
        // The window layer's DDE may refuse a stop without an advise loop.
        {"an item never advised stopped", [&] { return stop("A") || true; }, 1},
        {"C stopped", [&] { return stop("C"); }, 0},
        {"B advised again", [&] { return partner_->advise(conv, "B"); }, 1},
        {"the conversation ended", [&] { return DdeDisconnect(conv) != 0; }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_TRUE(step.act());
        EXPECT_EQ(mw_dde_topic_watched("ddescreen"), step.watched);
        EXPECT_EQ(mw_dde_topic_watched("DDESCREEN"), step.watched) << "names compare without case";
    }
}

// Connections the server refuses, whatever the screen.
TEST_F(DriverDde, TheServerRefusesOtherServicesAndConnectsInsideAFormOperation) {
    open_screen();
    EXPECT_EQ(partner_->connect("NotThisProgram", "ddescreen"), nullptr);
    sm_iset(I_INXFORM, 1);
    EXPECT_EQ(partner_->connect(application(), "ddescreen"), nullptr);
    sm_iset(I_INXFORM, 0);
    HCONV conv = partner_->connect(application(), "ddescreen");
    ASSERT_NE(conv, nullptr);
    ASSERT_TRUE(partner_->advise(conv, "B"));
    sm_iset(I_INXFORM, 1);
    EXPECT_EQ(mw_dde_topic_watched("ddescreen"), 1);
    sm_iset(I_INXFORM, 0);
}

TEST_F(DriverDde, AnExecuteBecomesATextEvent) {
    open_screen();
    HCONV conv = partner_->connect(application(), "ddescreen");
    ASSERT_NE(conv, nullptr);
    pi_inputq_clear();
    EXPECT_TRUE(partner_->execute(conv, "^jm_goform"));
    EXPECT_GT(pi_inputq_count(), 0);
}

}  // namespace

// ---- Paste link and the link table ---------------------------------------------------------------

namespace {

// The driver started with an initialisation file whose "Ostrivans Dde"
// section remembers a link of field A of screen "restore".
class DriverDdeLinks : public DriverDde {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ini_ = dir_.write(ini_name(), ini_text());
        ASSERT_EQ(mswin_test_start(ini_.c_str()), 0);
        pi_colors_fetch();
        previous_no_display_ = msg_no_display;
        msg_no_display = 0;
        if (!scr_image_ready()) scr_image_buffers_alloc();
        pi_inputq_clear();
        shown().clear();
        previous_intercept_ = msg_set_intercept(note_message);
        partner_ = std::make_unique<DdePartner>("Partner", "Sheet");
        partner_->items["R1"] = "1\t2\t3";
    }
    virtual const char* ini_name() const { return "dde.ini"; }
    virtual std::string ini_text() const {
        return "[Ostrivans Dde]\n"
               "restore!A=Partner|Sheet!R1\n"
               "DdeServer=Yes\n"
               "broken!A=Partner|SheetR1\n"
               "long!A=Partner|Sheet!" + std::string(120, 'x') + "\n";
    }
    std::string profile(const char* key) {
        char buffer[256] = {};
        profile_get_string("Ostrivans Dde", key, "", buffer, sizeof buffer, ini_.c_str(), nullptr);
        return buffer;
    }
    static void link_record_on_clipboard(const std::string& bytes) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
        GlobalUnlock(memory);
        SetClipboardData(RegisterClipboardFormatA("Link"), memory);
        CloseClipboard();
    }
    ost_test::TempDir dir_;
    std::string ini_;
};

TEST_F(DriverDdeLinks, TheLinkTableHoldsTheLinksSortedWithoutTheServerKeys) {
    const auto& table = mw_dde_state()->link_table;
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].first, "broken!A");
    EXPECT_EQ(table[1].first, "long!A");
    EXPECT_EQ(table[2].first, "restore!A");
}

TEST_F(DriverDdeLinks, CreatingTheFieldsWidgetRestoresItsRememberedLink) {
    open_screen(ScreenBuilder("restore").field("A", 1, 1, 10).array(3));
    EXPECT_EQ(value("A", 1), "1");
    EXPECT_EQ(value("A", 3), "3");
    partner_->change("R1", "7");
    EXPECT_EQ(value("A", 1), "7");  // the link outlived the widget's creation
}

TEST_F(DriverDdeLinks, AValueWithoutItsPartsOrTooLongRestoresNothing) {
    for (const char* name : {"broken", "long"}) {
        SCOPED_TRACE(name);
        open_screen(ScreenBuilder(name).field("A", 1, 1, 10).array(3));
        EXPECT_EQ(value("A", 1), "");
    }
    EXPECT_EQ(partner_->connects, 0);
}

TEST_F(DriverDdeLinks, APasteLinkConnectsFillsAndIsRemembered) {
    open_screen(ScreenBuilder("dir\\pasted").field("A", 1, 1, 10).array(3));
    link_record_on_clipboard(std::string("Partner\0Sheet\0R1\0\0", 18));
    EXPECT_EQ(sm_dde_client_paste_link_hot(s("A")), 1);
    EXPECT_EQ(value("A", 2), "2");
    EXPECT_EQ(profile("pasted!A"), "Partner|Sheet!R1");
    partner_->change("R1", "8");
    EXPECT_EQ(value("A", 1), "8");
}

TEST_F(DriverDdeLinks, APasteLinkWithATooLongTopicIsRefused) {
    open_screen(ScreenBuilder("refused").field("A", 1, 1, 10).array(3));
    link_record_on_clipboard("Partner" + std::string(1, '\0') + std::string(64, 't') + std::string("\0R1\0\0", 5));
    EXPECT_EQ(sm_dde_client_paste_link_cold(s("A")), 0);
    PiEditSelection block;
    block.display = pi_elem_display(scr_element_of(xi_screen_current(), 1));
    EXPECT_EQ(wc_dde_paste_link(xi_screen_current(), "A", &block, 0), -15);
    EXPECT_EQ(partner_->connects, 0);
    EXPECT_EQ(profile("refused!A"), "");
}

// Only the widget of a field's first occurrence makes its link: the partner
// hears one connection for a field of three occurrences.
TEST_F(DriverDdeLinks, OnlyTheFirstOccurrenceOfAFieldConnectsItsLink) {
    ScreenRecord* screen = open_screen(ScreenBuilder("restore").field("A", 1, 1, 10).array(3));
    EXPECT_EQ(value("A", 2), "2");
    EXPECT_EQ(partner_->connects, 1);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        FieldDriverRecord* record = mw_field_record(pi_elem_display(scr_element_of(screen, n)));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->dde.conversations != nullptr, n == 1);
    }
}

}  // namespace

namespace {

// A transaction that failed earlier leaves the instance's last error behind;
// a later link to the same server and topic must not take it for its own and
// drop the conversations the other fields' links live on.
TEST_F(DriverDde, AnEarlierFailedRequestDoesNotBreakTheNextLinkOfTheTopic) {
    open_screen();
    ASSERT_EQ(sm_dde_client_connect_hot(s("Partner"), s("Sheet"), s("R1"), s("A")), 1);
    // The partner has no item "R9": its request fails.
    EXPECT_EQ(sm_dde_client_connect_cold(s("Partner"), s("Sheet"), s("R9"), s("C")), 1);
    EXPECT_EQ(sm_dde_client_connect_hot(s("Partner"), s("Sheet"), s("R2"), s("B")), 1);
    EXPECT_EQ(value("B"), "solo");
    EXPECT_EQ(partner_->disconnects, 0);
    partner_->change("R1", "7");
    EXPECT_EQ(value("A", 1), "7");  // the first link still follows its server
}

}  // namespace

namespace {

// After connecting, a paste link asks every server once more, without
// waiting: the answer arrives at the next idle and is written into the field
// while cold data is awaited, which it then no longer is.
TEST_F(DriverDdeLinks, APasteLinksAsynchronousRequestIsDeliveredAtTheNextIdle) {
    open_screen(ScreenBuilder("later").field("A", 1, 1, 10).array(3));
    link_record_on_clipboard(std::string("Partner\0Sheet\0R1\0\0", 18));
    ASSERT_EQ(sm_dde_client_paste_link_cold(s("A")), 1);
    EXPECT_EQ(value("A", 1), "1");
    sm_i_putfield("A", 1, "local");
    EXPECT_EQ(mw_context().dde_words[MW_DDE_COLD_AWAITED], 1);
    winsys::run_until_idle();
    EXPECT_EQ(value("A", 1), "1");
    EXPECT_EQ(mw_context().dde_words[MW_DDE_COLD_AWAITED], 0);
    partner_->change("R1", "9");  // a cold link hears no change
    EXPECT_EQ(value("A", 1), "1");
}

}  // namespace

namespace {

// Text for a field whose name an active local data block also holds, on a
// screen with a window above it, reaches the block too.
TEST_F(DriverDde, ReceivedTextUnderAWindowAboveAlsoReachesTheLocalDataBlock) {
    ost_test::TempDir dir;
    char here[4096] = {};
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    ScreenBuilder("ddeblock").field("B", 1, 1, 10).write(dir, "ddeblock.scr");
    ldb_hooks_install();
    const int handle = sm_ldb_load("ddeblock");
    ASSERT_GT(handle, 0);
    ASSERT_EQ(sm_ldb_h_state_set(handle, LDB_ACTIVE, 1), 0);
    ScreenRecord* lower = open_screen();
    open_screen(ScreenBuilder("above").field("Z", 1, 1, 5));
    mw_dde_data_to_field("new", 4, "B", lower);
    char block_value[64] = {};
    EXPECT_GE(sm_i_ldb_getfield(block_value, "B", 1, "ddeblock"), 0);
    EXPECT_STREQ(block_value, "new");
    sm_fake_wselect(lower);
    EXPECT_EQ(value("B"), "new");
    sm_fake_wselect(nullptr);
    EXPECT_EQ(sm_ldb_h_unload(handle), 0);
    EXPECT_EQ(chdir(here), 0);
}

}  // namespace

namespace {

// A topic after one ampersand opens the screen as a stacked window, a new one
// even when the screen is open already.
TEST_F(DriverDde, AnAmpersandTopicOpensANewStackedWindowOfTheScreen) {
    ost_test::TempDir dir;
    char here[4096] = {};
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    ScreenBuilder("shown").field("S", 1, 1, 5).write(dir, "shown.scr");
    open_screen();
    auto windows_named = [](const char* name) {
        int n = 0;
        for (ScreenRecord* w = xi_window_top(); w != nullptr; w = xi_window_next(w)) {
            const char* shown = xi_screen_name(w);
            if (shown != nullptr && std::strstr(shown, name) != nullptr) ++n;
        }
        return n;
    };
    EXPECT_NE(partner_->connect(application(), "&shown"), nullptr);
    EXPECT_EQ(windows_named("shown"), 1);
    EXPECT_NE(partner_->connect(application(), "&shown"), nullptr);
    EXPECT_EQ(windows_named("shown"), 2);
    while (windows_named("shown") > 0) sm_close_window();
    EXPECT_EQ(chdir(here), 0);
}

}  // namespace

namespace {

// A request whose topic is on no window of the stack names what is missing
// and gives no data.
TEST_F(DriverDde, ARequestForATopicNotOnTheStackIsRefusedWithTheMessage) {
    open_screen();
    HSZ topic = wc_dde_hsz("gone");
    HSZ item = wc_dde_hsz("A");
    EXPECT_EQ(mw_dde_callback(XTYP_REQUEST, CF_TEXT, nullptr, topic, item, nullptr, 0, 0), nullptr);
    EXPECT_EQ(shown(), std::vector<std::string>{"Can not find the requested topic on the form stack!"});
    wc_dde_hsz_free(topic);
    wc_dde_hsz_free(item);
}

}  // namespace

namespace {

// With two windows of the current screen on the stack, a paste link is made
// in the lowest only.
TEST_F(DriverDdeLinks, APasteLinkIsMadeInTheLowestWindowOfTheScreenOnly) {
    ScreenRecord* lower = open_screen(ScreenBuilder("twice").field("A", 1, 1, 10).array(3));
    ScreenRecord* upper = open_screen(ScreenBuilder("twice").field("A", 1, 1, 10).array(3));
    ASSERT_NE(lower, upper);
    link_record_on_clipboard(std::string("Partner\0Sheet\0R1\0\0", 18));
    ASSERT_EQ(sm_dde_client_paste_link_hot(s("A")), 1);
    auto linked = [](ScreenRecord* screen) {
        FieldDriverRecord* record = mw_field_record(pi_elem_display(scr_element_of(screen, 1)));
        return record != nullptr && record->dde.conversations != nullptr;
    };
    EXPECT_TRUE(linked(lower));
    EXPECT_FALSE(linked(upper));
}

}  // namespace

namespace {

// Closing a form frees its widgets, and each linked field's link goes with
// its widget: the last one ends the conversations.
TEST_F(DriverDde, ClosingTheFormRemovesItsFieldsLinks) {
    open_screen();
    ASSERT_EQ(sm_dde_client_connect_hot(s("Partner"), s("Sheet"), s("R1"), s("A")), 1);
    ASSERT_EQ(sm_dde_client_connect_hot(s("Partner"), s("Sheet"), s("R2"), s("B")), 1);
    ASSERT_EQ(forms_.size(), 1u);
    close(forms_.back());
    forms_.pop_back();
    EXPECT_EQ(mw_dde_state()->link_nodes, nullptr);
    EXPECT_EQ(partner_->disconnects, 1);
}

}  // namespace

namespace {

// Every refusal of a paste link answers -15 and connects nothing: an unknown
// kind, no field display, no link record, and names at their limits (an
// application or item of 32 characters, a topic of 64).
TEST_F(DriverDdeLinks, APasteLinkRefusesEachBadRequestWithMinus15) {
    open_screen(ScreenBuilder("refusals").field("A", 1, 1, 10).array(3));
    const std::string nul(1, '\0');
    const std::string good = "Partner" + nul + "Sheet" + nul + "R1" + nul + nul;
    struct Case {
        const char* what;
        std::string record;  // empty: no link record on the clipboard
        bool display;
        int kind;
    };
    const std::vector<Case> cases = {
        {"kind 3", good, true, 3},
        {"kind -1", good, true, -1},
        {"no display", good, false, 2},
        {"no link record", "", true, 0},
        {"application of 32", std::string(32, 'p') + nul + "Sheet" + nul + "R1" + nul + nul, true, 0},
        {"item of 32", "Partner" + nul + "Sheet" + nul + std::string(32, 'i') + nul + nul, true, 1},
        {"topic of 64", "Partner" + nul + std::string(64, 't') + nul + "R1" + nul + nul, true, 2},
        {"no such server", "Nobody" + nul + "Sheet" + nul + "R1" + nul + nul, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.record.empty()) {
            ASSERT_TRUE(OpenClipboard(nullptr));
            EmptyClipboard();
            CloseClipboard();
        } else {
            link_record_on_clipboard(c.record);
        }
        PiEditSelection block;
        block.display = c.display ? pi_elem_display(scr_element_of(xi_screen_current(), 1)) : nullptr;
        EXPECT_EQ(wc_dde_paste_link(xi_screen_current(), "A", &block, c.kind), -15);
        EXPECT_EQ(partner_->connects, 0);
        EXPECT_EQ(profile("refusals!A"), "");
    }
}

}  // namespace

// ---- The functions as a caller sees them ------------------------------------------------

namespace {

// Each of the fourteen functions is on the prototyped list under its entry
// text; the four switches discard their result, and the entry calls the
// function itself.
TEST_F(DriverDde, TheFourteenFunctionsAreOnThePrototypedListWithTheirFlags) {
    struct Entry {
        const char* text;
        int flags;
    };
    const Entry entries[] = {
        {"sm_dde_client_connect_cold(s,s,s,s)", IF_PROTOTYPED},
        {"sm_dde_client_connect_hot(s,s,s,s)", IF_PROTOTYPED},
        {"sm_dde_client_connect_warm(s,s,s,s)", IF_PROTOTYPED},
        {"sm_dde_client_disconnect(s,s,s,s)", IF_PROTOTYPED},
        {"sm_dde_client_off()", IF_PROTOTYPED | IF_DISCARD_RESULT},
        {"sm_dde_client_on()", IF_PROTOTYPED | IF_DISCARD_RESULT},
        {"sm_dde_client_paste_link_cold(s)", IF_PROTOTYPED},
        {"sm_dde_client_paste_link_hot(s)", IF_PROTOTYPED},
        {"sm_dde_client_paste_link_warm(s)", IF_PROTOTYPED},
        {"sm_dde_client_request(s,s,s,s)", IF_PROTOTYPED},
        {"sm_dde_execute(s,s,s)", IF_PROTOTYPED},
        {"sm_dde_poke(s,s,s,s)", IF_PROTOTYPED},
        {"sm_dde_server_off()", IF_PROTOTYPED | IF_DISCARD_RESULT},
        {"sm_dde_server_on()", IF_PROTOTYPED | IF_DISCARD_RESULT},
    };
    int count = -1;
    InstalledFunction* list = sm_install(IK_PROTO_FUNCS, nullptr, &count);
    ASSERT_NE(list, nullptr);
    sm_ifunc server_off = nullptr;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.text);
        const InstalledFunction* found = nullptr;
        for (int k = 0; k < count; ++k)
            if (list[k].name != nullptr && std::strcmp(list[k].name, e.text) == 0) found = &list[k];
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->flags, e.flags);
        if (std::strcmp(e.text, "sm_dde_server_off()") == 0) server_off = found->function;
    }
    open_screen();
    ASSERT_NE(server_off, nullptr);
    server_off();
    EXPECT_EQ(partner_->connect(application(), "ddescreen"), nullptr);
    sm_dde_server_on();
    EXPECT_NE(partner_->connect(application(), "ddescreen"), nullptr);
}

// One row per call: what it answers, and what the partner or the field shows
// afterwards. Each row starts from the open screen with nothing linked.
TEST_F(DriverDde, EachClientCallAnswersAsTheCallerExpects) {
    struct Row {
        const char* what;
        std::function<void(DdePartner&)> before;
        std::function<int()> call;
        int want;
        std::vector<std::string> messages;
        std::function<void(DdePartner&)> after;
    };
    auto connect_a = [](DdePartner&) {
        ASSERT_EQ(sm_dde_client_connect_cold(s("Partner"), s("Sheet"), s("R2"), s("A")), 1);
    };
    auto nothing = [](DdePartner&) {};
    const std::vector<Row> rows = {
        {"disconnect of a field the screen lacks", nothing,
         [] { return sm_dde_client_disconnect(s("Partner"), s("Sheet"), s("R1"), s("Z")); }, 0, {}, nothing},
        {"disconnect of a field without a link", nothing,
         [] { return sm_dde_client_disconnect(s("Partner"), s("Sheet"), s("R1"), s("B")); }, 1, {}, nothing},
        {"connect to a service nobody serves", nothing,
         [] { return sm_dde_client_connect_hot(s("Nobody"), s("Sheet"), s("R1"), s("B")); }, 0, {},
         [](DdePartner& p) { EXPECT_EQ(p.connects, 0); }},
        {"connect on a field the screen lacks", nothing,
         [] { return sm_dde_client_connect_hot(s("Partner"), s("Sheet"), s("R1"), s("Z")); }, 0, {},
         [](DdePartner& p) { EXPECT_EQ(p.connects, 0); }},
        {"request with a null topic takes any topic of the service",
         [&](DdePartner& p) {
             connect_a(p);
             p.items["R2"] = "again";
         },
         [] { return sm_dde_client_request(s("Partner"), nullptr, s("R2"), s("A")); }, 1, {},
         [](DdePartner&) { EXPECT_EQ(value("A"), "again"); }},
        {"request of a service the link does not name",
         [&](DdePartner& p) {
             connect_a(p);
             p.items["R2"] = "again";
         },
         [] { return sm_dde_client_request(s("Other"), s("Sheet"), s("R2"), s("A")); }, 0, {},
         [](DdePartner&) { EXPECT_EQ(value("A"), "solo"); }},
        {"execute without a service", connect_a, [] { return sm_dde_execute(nullptr, s("Sheet"), s("[x]")); }, 0,
         {}, [](DdePartner& p) { EXPECT_TRUE(p.executes.empty()); }},
        {"execute without a command", connect_a, [] { return sm_dde_execute(s("Partner"), s("Sheet"), nullptr); },
         0, {}, [](DdePartner& p) { EXPECT_TRUE(p.executes.empty()); }},
        {"poke without a service", connect_a, [] { return sm_dde_poke(nullptr, s("Sheet"), s("R1"), s("v")); }, 0,
         {}, [](DdePartner& p) { EXPECT_TRUE(p.pokes.empty()); }},
        {"poke with a null topic goes to any topic of the service", connect_a,
         [] { return sm_dde_poke(s("partner"), nullptr, s("R7"), s("w")); }, 1, {},
         [](DdePartner& p) {
             ASSERT_EQ(p.pokes.size(), 1u);
             EXPECT_EQ(p.pokes[0], (std::pair<std::string, std::string>{"R7", "w"}));
         }},
        {"execute of another topic of the service", connect_a,
         [] { return sm_dde_execute(s("Partner"), s("Other"), s("[x]")); }, 0, {},
         [](DdePartner& p) { EXPECT_TRUE(p.executes.empty()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        partner_ = std::make_unique<DdePartner>("Partner", "Sheet");
        partner_->items["R1"] = "1\t2\t3";
        partner_->items["R2"] = "solo";
        open_screen();
        row.before(*partner_);
        shown().clear();
        EXPECT_EQ(row.call(), row.want);
        EXPECT_EQ(shown(), row.messages);
        row.after(*partner_);
        close(forms_.back());
        forms_.pop_back();
        stack_.pop();
        --pushed_;
        partner_.reset();
        for (DdeLinkNode* node = mw_dde_state()->link_nodes; node != nullptr; node = node->next)
            EXPECT_EQ(node->conversations, nullptr) << "a conversation outlived its form";
    }
}

// A disconnect clears the message line as a request does: the warm link's
// notice goes with its link.
TEST_F(DriverDde, ADisconnectClearsTheWarmNotice) {
    open_screen();
    ASSERT_EQ(sm_dde_client_connect_warm(s("Partner"), s("Sheet"), s("R2"), s("B")), 1);
    partner_->change("R2", "other");
    int attribute = 0;
    ASSERT_NE(msgl_current(&attribute), nullptr);
    EXPECT_EQ(sm_dde_client_disconnect(s("Partner"), s("Sheet"), s("R2"), s("B")), 1);
    EXPECT_EQ(msgl_current(&attribute), nullptr);
}

// Client off keeps a hot link's data out of the field but leaves the link;
// client on lets the next change in.
TEST_F(DriverDde, ClientOffKeepsTheLinkButNotItsData) {
    open_screen();
    ASSERT_EQ(sm_dde_client_connect_hot(s("Partner"), s("Sheet"), s("R2"), s("B")), 1);
    sm_dde_client_off();
    partner_->change("R2", "while off");
    EXPECT_EQ(value("B"), "solo");
    EXPECT_EQ(partner_->disconnects, 0);
    sm_dde_client_on();
    partner_->change("R2", "on again");
    EXPECT_EQ(value("B"), "on again");
}

// The link kind of the latest request is kept for the driver: 2 hot, 1 warm,
// 0 cold; a cold connect sets the cold-data word.
TEST_F(DriverDde, EachConnectNotesItsKind) {
    open_screen();
    struct Row {
        const char* what;
        int (*connect)(char*, char*, char*, char*);
        int kind;
    };
    const Row rows[] = {
        {"hot", sm_dde_client_connect_hot, 2},
        {"warm", sm_dde_client_connect_warm, 1},
        {"cold", sm_dde_client_connect_cold, 0},
        {"hot after cold", sm_dde_client_connect_hot, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.connect(s("Partner"), s("Sheet"), s("R2"), s("B")), 1);
        EXPECT_EQ(mw_context().dde_words[MW_DDE_LAST_KIND], row.kind);
    }
    EXPECT_EQ(sm_dde_client_connect_cold(s("Nobody"), s("Sheet"), s("R2"), s("C")), 0);
    EXPECT_EQ(mw_context().dde_words[MW_DDE_LAST_KIND], 0);
}

// A connect that fails clears the linking flag that an earlier link set, so
// the server opens screens for incoming conversations again.
TEST_F(DriverDde, AFailedConnectClearsTheLinkingFlag) {
    open_screen();
    ASSERT_EQ(sm_dde_client_connect_cold(s("Partner"), s("Sheet"), s("R1"), s("A")), 1);
    EXPECT_EQ(mw_dde_state()->linking, 1);
    EXPECT_EQ(sm_dde_client_connect_cold(s("Nobody"), s("Sheet"), s("R1"), s("B")), 0);
    EXPECT_EQ(mw_dde_state()->linking, 0);
}

// A connect that finds no server leaves the node of its service and topic
// without a conversation list: execute and poke find nothing to send over,
// and the next connect, once a server answers, takes the same node.
TEST_F(DriverDde, AFailedConnectLeavesAnEmptyNodeThatTheNextConnectTakes) {
    open_screen();
    const int before = node_count();
    EXPECT_EQ(sm_dde_client_connect_cold(s("Nobody"), s("Sheet"), s("R1"), s("B")), 0);
    ASSERT_EQ(node_count(), before + 1);
    HSZ service = wc_dde_hsz("Nobody");
    HSZ topic = wc_dde_hsz("Sheet");
    DdeLinkNode* node = wc_dde_link_find(service, topic, nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->conversations, nullptr);
    EXPECT_EQ(node->items, nullptr);
    EXPECT_EQ(mw_dde_convlist_lookup("Nobody", "Sheet"), nullptr);
    EXPECT_EQ(sm_dde_execute(s("Nobody"), s("Sheet"), s("[go]")), 0);
    {
        DdePartner late("Nobody", "Sheet");
        late.items["R1"] = "late";
        EXPECT_EQ(sm_dde_client_connect_cold(s("Nobody"), s("Sheet"), s("R1"), s("B")), 1);
        EXPECT_EQ(node_count(), before + 1);
        EXPECT_EQ(wc_dde_link_find(service, topic, nullptr), node);
        EXPECT_NE(node->conversations, nullptr);
        EXPECT_EQ(item_count(node), 1);
        EXPECT_EQ(value("B"), "late");
        EXPECT_EQ(sm_dde_client_disconnect(s("Nobody"), s("Sheet"), s("R1"), s("B")), 1);
    }
    wc_dde_hsz_free(service);
    wc_dde_hsz_free(topic);
}

// Two windows whose screen names differ only in case are windows of the
// current screen: a connect and a request reach the field in both.
TEST_F(DriverDde, WindowsOfTheScreenNamedInAnotherCaseAreReachedToo) {
    ScreenRecord* lower = open_screen();
    ScreenRecord* upper = open_screen(ScreenBuilder("DDEScreen").field("A", 1, 1, 10).array(3).field("B", 5, 1, 10));
    ASSERT_EQ(sm_dde_client_connect_cold(s("Partner"), s("Sheet"), s("R2"), s("B")), 1);
    partner_->items["R2"] = "both";
    EXPECT_EQ(sm_dde_client_request(s("Partner"), s("Sheet"), s("R2"), s("B")), 1);
    for (ScreenRecord* screen : {lower, upper}) {
        sm_fake_wselect(screen);
        EXPECT_EQ(value("B"), "both");
        sm_fake_wselect(nullptr);
    }
}

// A change of a field's shown text tells the advise loops on its screen's
// plain name, except inside a form operation.
TEST_F(DriverDde, AShownChangeReachesTheAdviseLoopOfThePlainScreenName) {
    // The presentation layer's control hook, as its set-up installs it:
    // field changes reach the driver through it.
    const ControlHook previous = xi_set_control_hook(pi_control_dispatch);
    open_screen(ScreenBuilder("dir\\advised").field("B", 1, 1, 10));
    HCONV conv = partner_->connect(application(), "advised");
    ASSERT_NE(conv, nullptr);
    ASSERT_TRUE(partner_->advise(conv, "B"));
    partner_->advised.clear();
    sm_i_putfield("B", 1, "typed");
    sm_flush();
    pi_sync_pass();
    EXPECT_EQ(partner_->advised, std::vector<std::string>{std::string("typed\r\n\0", 8)});
    sm_iset(I_INXFORM, 1);
    sm_i_putfield("B", 1, "quiet");
    sm_flush();
    pi_sync_pass();
    sm_iset(I_INXFORM, 0);
    EXPECT_EQ(partner_->advised.size(), 1u);
    xi_set_control_hook(previous);
}

// Transactions the callback has no handler for answer 0.
TEST_F(DriverDde, TheCallbackAnswers0ToOtherTransactions) {
    for (UINT type : {XTYP_WILDCONNECT, XTYP_REGISTER, XTYP_UNREGISTER, XTYP_ERROR}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(mw_dde_callback(type, 0, nullptr, nullptr, nullptr, nullptr, 0, 0), nullptr);
    }
}

// The shut-down ends every client conversation and the service; a second one
// finds no state, and the functions then find nothing.
TEST_F(DriverDde, TheShutDownEndsTheConversationsAndTheService) {
    open_screen();
    ASSERT_EQ(sm_dde_client_connect_hot(s("Partner"), s("Sheet"), s("R1"), s("A")), 1);
    ASSERT_NE(partner_->connect(application(), "ddescreen"), nullptr);
    EXPECT_EQ(mw_dde_shutdown(), 1);
    EXPECT_EQ(mw_dde_state(), nullptr);
    EXPECT_EQ(partner_->disconnects, 2) << "the client's conversation and the partner's with the server";
    EXPECT_EQ(partner_->connect(application(), "ddescreen"), nullptr);
    EXPECT_EQ(mw_dde_shutdown(), 0);
    EXPECT_EQ(sm_dde_client_connect_cold(s("Partner"), s("Sheet"), s("R1"), s("B")), 0);
    EXPECT_EQ(sm_dde_client_request(s("Partner"), s("Sheet"), s("R1"), s("A")), 0);
    EXPECT_EQ(sm_dde_execute(s("Partner"), s("Sheet"), s("[x]")), 0);
    sm_dde_server_off();
    sm_dde_client_off();
    EXPECT_EQ(partner_->connects, 1);
}

}  // namespace

namespace {

// The client links of fields step by step: the client switched off keeps
// the data out of the fields; a connect that finds no server fails quietly
// and leaves its node for the next connect.
TEST_F(DriverDde, ClientLinksFollowTheSwitchAndAFailedConnectKeepsItsNode) {
    open_screen();
    ASSERT_EQ(sm_dde_client_connect_hot(s("Partner"), s("Sheet"), s("R2"), s("B")), 1);
    EXPECT_EQ(value("B"), "solo");
    sm_dde_client_off();
    partner_->change("R2", "while off");
    EXPECT_EQ(value("B"), "solo");
    sm_dde_client_on();
    partner_->change("R2", "back on");
    EXPECT_EQ(value("B"), "back on");
    // No server of that application: the connect fails, the link's texts
    // are freed, and the new node stays without conversations; the next
    // connect of that application and topic reuses it.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        MwDdeLink link;
        link.application = sm_strdup("Nobody");
        link.topic = sm_strdup("Sheet");
        link.item = sm_strdup("R1");
        link.kind = 2;
        EXPECT_EQ(wc_dde_connect_list(&link, "C", xi_screen_current()), nullptr);
        EXPECT_EQ(link.application, nullptr);
        EXPECT_EQ(link.topic, nullptr);
        EXPECT_EQ(link.item, nullptr);
        EXPECT_EQ(mw_dde_state()->linking, 0);
        EXPECT_EQ(node_count(), 2);
        int without = 0;
        for (DdeLinkNode* n = mw_dde_state()->link_nodes; n != nullptr; n = n->next)
            if (n->conversations == nullptr) ++without;
        EXPECT_EQ(without, 1);
        for (char* text : {link.application, link.topic, link.item}) sm_ffree(text);
    }
    EXPECT_TRUE(shown().empty());  // a failed connect shows nothing
}

// The warm notice names the first field linked to the item, with the
// screen's name; hot and warm fields of one item each take what they asked.
TEST_F(DriverDde, TheWarmNoticeNamesTheFirstFieldOfTheItem) {
    open_screen();
    ASSERT_EQ(sm_dde_client_connect_warm(s("Partner"), s("Sheet"), s("R2"), s("B")), 1);
    static std::vector<std::string> notes;
    notes.clear();
    mw_dde_state()->notifier = [](const char* screen, const char* field) {
        notes.push_back(std::string(screen) + "/" + field);
    };
    partner_->change("R2", "newer");
    EXPECT_EQ(notes, std::vector<std::string>{"ddescreen/B"});
    EXPECT_EQ(value("B"), "solo");
}

}  // namespace

namespace {

// Inside a form operation DDE stands still on both sides: data for a hot
// link stays out of the field, a change is not told to advise loops, and the
// server takes no new conversation.
TEST_F(DriverDde, InsideAFormOperationNothingReachesOrLeavesTheFields) {
    const ControlHook previous = xi_set_control_hook(pi_control_dispatch);
    open_screen();
    ASSERT_EQ(sm_dde_client_connect_hot(s("Partner"), s("Sheet"), s("R2"), s("B")), 1);
    HCONV conv = partner_->connect(application(), "ddescreen");
    ASSERT_NE(conv, nullptr);
    ASSERT_TRUE(partner_->advise(conv, "C"));
    partner_->advised.clear();
    sm_iset(I_INXFORM, 1);
    partner_->change("R2", "inside");
    sm_i_putfield("C", 1, "typed");
    sm_flush();
    pi_sync_pass();
    const HCONV refused = partner_->connect(application(), "ddescreen");
    sm_iset(I_INXFORM, 0);
    EXPECT_EQ(value("B"), "solo");
    EXPECT_TRUE(partner_->advised.empty());
    EXPECT_EQ(refused, nullptr);
    xi_set_control_hook(previous);
}

// The service is the application's name: the initialisation file's name
// without folder and extension, or the frame title when one is set.
class DriverDdeNamed : public DriverDdeLinks {
protected:
    const char* ini_name() const override { return "Stockroom.ini"; }
    std::string ini_text() const override { return title_ ? "[Ostrivans Options]\nFrameTitle=Sales Desk\n" : ""; }
    bool title_ = false;
};

class DriverDdeTitled : public DriverDdeNamed {
protected:
    DriverDdeTitled() { title_ = true; }
};

TEST_F(DriverDdeNamed, TheServiceIsTheInitialisationFilesName) {
    open_screen();
    EXPECT_NE(partner_->connect("Stockroom", "ddescreen"), nullptr);
    EXPECT_EQ(partner_->connect("Sales Desk", "ddescreen"), nullptr);
}

TEST_F(DriverDdeTitled, TheServiceIsTheFrameTitleWhenOneIsSet) {
    open_screen();
    EXPECT_NE(partner_->connect("Sales Desk", "ddescreen"), nullptr);
    EXPECT_EQ(partner_->connect("Stockroom", "ddescreen"), nullptr);
}

// The link table's keys are found without regard to case, built from the
// screen's name after its last backslash; a value needs both "|" and "!";
// a key longer than the table's buffers restores nothing and runs past none.
class DriverDdeLinkKeys : public DriverDde {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ini_ = dir_.write("keys.ini",
                          "[Ostrivans Dde]\n"
                          "MIXED!A=Partner|Sheet!R1\n"
                          "nopipe!A=PartnerSheet!R1\n"
                          "noitem!A=Partner|SheetR1\n" +
                              std::string(140, 'k') + "!A=Partner|Sheet!R1\n");
        ASSERT_EQ(mswin_test_start(ini_.c_str()), 0);
        pi_colors_fetch();
        previous_no_display_ = msg_no_display;
        msg_no_display = 0;
        if (!scr_image_ready()) scr_image_buffers_alloc();
        pi_inputq_clear();
        shown().clear();
        previous_intercept_ = msg_set_intercept(note_message);
        partner_ = std::make_unique<DdePartner>("Partner", "Sheet");
        partner_->items["R1"] = "1\t2\t3";
    }
    ost_test::TempDir dir_;
    std::string ini_;
};

TEST_F(DriverDdeLinkKeys, TheLinkTableIsSearchedWithoutCaseAndNeedsEveryPart) {
    struct Case {
        const char* what;
        std::string screen;
        const char* want;
    };
    const Case cases[] = {
        {"the key in other case, the screen in a folder", "dir\\mixed", "1"},
        {"the screen in a folder named with a slash", "dir/mixed", "1"},
        {"a value without |", "nopipe", ""},
        {"a value without !", "noitem", ""},
        {"a key longer than 127 characters", std::string(140, 'k'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_screen(ScreenBuilder(c.screen.c_str()).field("A", 1, 1, 10).array(3));
        EXPECT_EQ(value("A", 1), c.want);
    }
}

}  // namespace

namespace {

// A text the layer puts into a field's widget (op 1038) is advised to a
// partner that watches the field, unless the screen is being built; putting
// a tab card's label again tells the partner nothing.
TEST_F(DriverDde, AWidgetTextIsAdvisedToThePartnerWatchingTheField) {
    ScreenRecord* screen = open_screen();
    HCONV conv = partner_->connect(application(), "ddescreen");
    ASSERT_NE(conv, nullptr);
    ASSERT_TRUE(partner_->advise(conv, "B"));
    ElementRecord* element = scr_element_of(screen, 4);  // field B: after the three of A
    ASSERT_NE(element, nullptr);
    PiFieldDisplay* display = pi_elem_display(element);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(pi_display_driver_data(2, display, 0), nullptr);
    struct Case {
        const char* what;
        int kind;
        int building;
        bool advised;
    };
    const Case cases[] = {
        {"a text widget", 9, 0, true},
        {"while the screen is being built", 9, 1, false},
        {"a tab card's label", -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sm_i_putfield("B", 1, c.what);
        partner_->advised.clear();
        sm_iset(I_INXFORM, c.building);
        PiWidgetText change{display, c.what, 0, static_cast<int32_t>(std::strlen(c.what)) - 1, 1};
        wc_driver_entry(PI_OP_WIDGET_TEXT, c.kind, &change);
        sm_iset(I_INXFORM, 0);
        EXPECT_EQ(!partner_->advised.empty(), c.advised);
    }
}

}  // namespace
