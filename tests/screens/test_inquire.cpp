// Inquiry functions and global parameters: the integers, screen values, field
// and group values, strings and mouse values by code, read and set.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/msgdisplay.h"
#include "interaction/keysource.h"
#include "interaction/mouse.h"
#include "screens/inquire.h"
#include "screens/screenrec.h"
#include "screens/test_display_support.h"
#include "sm_display.h"
#include "sm_scroll.h"
#include "support/screenbuilder.h"

namespace {

using display_test::DisplayTest;
using ost_test::ScreenBuilder;

// A null answer turns into the text "(null)", so the table can tell a missing string from an empty
// one, and std::string is not built from a null pointer.
std::string text_of(const char* p) { return p != nullptr ? std::string(p) : "(null)"; }
std::string num(int v) { return std::to_string(v); }

// One row of a table. Each call gives its answer as text, so that integers, strings and several
// results joined by commas compare in the same way. The lambdas run only when a test's loop
// reaches them, so a row sees the screen as it is then, not as it was when the table was built.
struct InquiryCase {
    // Goes into the failure trace, since the rows share one EXPECT_EQ and its line number would
    // not tell them apart.
    const char* what;
    std::function<std::string()> call;
    const char* want;
};

// The form: "name" on line 3, the array "qty" of three elements from line 5,
// an unnamed check box on line 10; at display line 1, column 2.
const InquiryCase kCases[] = {
    // Global integers.
    {"display lines", [] { return num(sm_inquire(I_NLINES)); }, "24"},
    {"display columns", [] { return num(sm_inquire(I_NCOLMS)); }, "80"},
    {"elements of the current screen", [] { return num(sm_inquire(I_NUMFLDS)); }, "5"},
    {"the current field's number", [] { return num(sm_inquire(I_FLDNO)); }, "1"},
    {"code 16392", [] { return num(sm_inquire(16392)); }, "-1"},
    {"an unknown code", [] { return num(sm_inquire(12345)); }, "-1"},
    {"I_UCRSR starts at 1", [] { return num(sm_inquire(I_UCRSR)); }, "1"},
    {"sm_iset stores and returns the previous value",
     [] {
         // The set returns 0, the value before it, and the inquiry then answers 1. The old value
         // goes back before the result is built, because the later rows run on the same display.
         const int previous = sm_iset(I_NODISP, 1);
         const int now = sm_inquire(I_NODISP);
         sm_iset(I_NODISP, previous);
         return num(previous) + "," + num(now);
     },
     "0,1"},
    {"sm_iset of a code above 11", [] { return num(sm_iset(12, 1)); }, "-1"},
    {"I_INSMODE: a value that is not the flipped mode changes nothing",
     [] {
         // With a mode of 0 or 1 the flipped mode is 1 or 0, so 5 is neither. The call still
         // returns the current mode as the previous value, but the mode stays.
         const int mode = sm_inquire(I_INSMODE);
         const int previous = sm_iset(I_INSMODE, 5);
         return num(previous == mode) + "," + num(sm_inquire(I_INSMODE) == mode);
     },
     "1,1"},
    {"I_INSMODE: the flipped mode toggles insert mode",
     [] {
         // From mode 0 the first set passes 1, which is the flip and turns the mode over. The
         // second set passes the old 0, by now the flip of the current 1, and so toggles it back.
         // Both comparisons are relative to the starting mode, so the row does not depend on which
         // one that is.
         const int mode = sm_inquire(I_INSMODE);
         sm_iset(I_INSMODE, mode ^ 1);
         const int now = sm_inquire(I_INSMODE);
         sm_iset(I_INSMODE, mode);
         return num(now == (mode ^ 1)) + "," + num(sm_inquire(I_INSMODE) == mode);
     },
     "1,1"},
    // The current screen.
    {"SC_VFLINE", [] { return num(sm_inquire(SC_VFLINE)); }, "1"},
    {"SC_VFCOLM", [] { return num(sm_inquire(SC_VFCOLM)); }, "2"},
    {"SC_VNLINE", [] { return num(sm_inquire(SC_VNLINE)); }, "20"},
    {"SC_VNCOLM", [] { return num(sm_inquire(SC_VNCOLM)); }, "70"},
    {"SC_VOLINE", [] { return num(sm_inquire(SC_VOLINE)); }, "0"},
    {"SC_ELINE", [] { return num(sm_inquire(SC_ELINE)); }, "19"},
    {"SC_ECOLM", [] { return num(sm_inquire(SC_ECOLM)); }, "69"},
    {"SC_NLINE", [] { return num(sm_inquire(SC_NLINE)); }, "20"},
    {"SC_NCOLM", [] { return num(sm_inquire(SC_NCOLM)); }, "70"},
    {"SC_CLINE after the cursor is brought up to date", [] { return num(sm_inquire(SC_CLINE)); }, "3"},
    {"SC_CCOLM", [] { return num(sm_inquire(SC_CCOLM)); }, "5"},
    {"SC_NFLDS", [] { return num(sm_inquire(SC_NFLDS)); }, "5"},
    {"SC_NGRPS", [] { return num(sm_inquire(SC_NGRPS)); }, "0"},
    {"SC_BKATTR", [] { return num(sm_inquire(SC_BKATTR)); }, "7"},
    {"SC_BDCHAR without a border", [] { return num(sm_inquire(SC_BDCHAR)); }, "-1"},
    // Fields.
    {"FD_LINE", [] { return num(sm_finquire(1, FD_LINE)); }, "3"},
    {"FD_COLM by name", [] { return num(sm_n_finquire("name", FD_COLM)); }, "5"},
    {"FD_LENG", [] { return num(sm_finquire(1, FD_LENG)); }, "10"},
    {"FD_LENG of a check box is 4 less", [] { return num(sm_finquire(5, FD_LENG)); }, "6"},
    {"FD_ASIZE", [] { return num(sm_n_finquire("qty", FD_ASIZE)); }, "3"},
    {"FD_ELT by name and element", [] { return num(sm_e_finquire("qty", 2, FD_ELT)); }, "2"},
    {"FD_LINE of an array's third element", [] { return num(sm_finquire(4, FD_LINE)); }, "7"},
    {"FD_VOFF", [] { return num(sm_finquire(2, FD_VOFF)); }, "1"},
    {"FD_HOFF", [] { return num(sm_finquire(2, FD_HOFF)); }, "0"},
    {"FD_WIDGET", [] { return num(sm_finquire(5, FD_WIDGET)); }, "7"},
    {"FD_FELT without a scrolling array", [] { return num(sm_finquire(2, FD_FELT)); }, "1"},
    {"FD_SCFLAG without a scrolling array", [] { return num(sm_finquire(2, FD_SCFLAG)); }, "-1"},
    {"FD_SHINCR of a field that does not shift", [] { return num(sm_finquire(1, FD_SHINCR)); }, "0"},
    {"FD_ATTR", [] { return num(sm_finquire(1, FD_ATTR)); }, "39"},
    {"FD_ELINE", [] { return num(sm_finquire(1, FD_ELINE)); }, "-1"},
    {"a code past FD_TASIZE", [] { return num(sm_finquire(1, FD_TASIZE + 1)); }, "-1"},
    {"a field number past the screen", [] { return num(sm_finquire(99, FD_LINE)); }, "-1"},
    {"an occurrence the array does not hold", [] { return num(sm_o_finquire(2, 9, FD_LINE)); }, "-1"},
    {"sm_i_finquire of an occurrence", [] { return num(sm_i_finquire("qty", 3, FD_LINE)); }, "7"},
    {"sm_name", [] { return text_of(sm_name(1)); }, "name"},
    {"sm_name of a field without a name", [] { return text_of(sm_name(5)); }, ""},
    {"sm_name past the screen", [] { return text_of(sm_name(99)); }, ""},
    {"a group the screen does not have", [] { return num(sm_gp_inquire("nogroup", GP_FLAGS)); }, "-1"},
    // Strings.
    {"P_KV", [] { return text_of(sm_pinquire(P_KV)); }, "KV"},
    {"SP_NAME", [] { return text_of(sm_pinquire(SP_NAME)); }, "form"},
    {"an unknown string code", [] { return text_of(sm_pinquire(12345)); }, "(null)"},
    {"sm_pset of P_YES copies into the buffer sm_pinquire returns",
     [] {
         // The pointer is taken before the set, to compare with the one returned after it. The old
         // text has to be copied into a string, since the set overwrites the very buffer that the
         // pointer leads to.
         char* buffer = sm_pinquire(P_YES);
         const std::string before = buffer;
         sm_pset(P_YES, "ja");
         const std::string after = sm_pinquire(P_YES);
         const bool same = sm_pinquire(P_YES) == buffer;
         sm_pset(P_YES, before.c_str());
         return after + "," + num(same);
     },
     "ja,1"},
    {"sm_pset of SP_NAME returns the old name and keeps a copy of the new one",
     [] {
         // The string is changed after it was handed over, so an answer of "renamed" shows that
         // the screen does not read the caller's memory. An empty string removes the name and the
         // inquiry then answers null. Setting "form" again at the end matters, because the mouse
         // row further down expects that name from sm_mus_form.
         std::string text = "renamed";
         const std::string old = text_of(sm_pset(SP_NAME, text.c_str()));
         text = "changed";
         const std::string now = text_of(sm_pinquire(SP_NAME));
         sm_pset(SP_NAME, "");
         const std::string removed = text_of(sm_pinquire(SP_NAME));
         sm_pset(SP_NAME, "form");
         return old + "," + now + "," + removed;
     },
     "form,renamed,(null)"},
    {"sm_pset of P_DECIMAL",
     [] {
         // Copied at once, so that the value to restore does not depend on what the set does to
         // the memory behind the pointer.
         const std::string before = sm_pinquire(P_DECIMAL);
         sm_pset(P_DECIMAL, ",");
         const std::string now = sm_pinquire(P_DECIMAL);
         sm_pset(P_DECIMAL, before.c_str());
         return now;
     },
     ","},
    {"a text attribute of the screen by code 768 + attribute",
     [] {
         // The code here is 768 + 36 = 804. Setting an empty string takes the text away again, so
         // the second inquiry answers null rather than "", and the screen is left without the
         // attribute.
         sm_pset(768 + 36, "Title");
         const std::string now = text_of(sm_pinquire(768 + 36));
         sm_pset(768 + 36, "");
         return now + "," + text_of(sm_pinquire(768 + 36));
     },
     "Title,(null)"},
    {"a video string is stored as the caller's pointer",
     [] {
         // The comparison is between addresses, not texts: a copy with the same bytes would fail.
         // Static storage keeps the array alive for as long as the display may hold its pointer.
         // The previous pointer is put back in the same way.
         static const char kBell[] = "\x07\x07";
         char* previous = sm_pset(VID_BELL, kBell);
         const bool same = sm_pinquire(VID_BELL) == kBell;
         sm_pset(VID_BELL, previous);
         return num(same);
     },
     "1"},
    // Mouse.
    {"no mouse event yet", [] { return num(sm_ms_inquire(MOUSE_LINE)); }, "-1"},
    {"the last mouse event",
     [] {
         ScreenRecord* s = scr_current();
         MouseLastEvent& m = mouse_last_event();
         // Starts from an empty record, so that only the members set here can show in the answers.
         m = MouseLastEvent{};
         m.valid = true;
         m.line = 4;
         m.column = 9;
         m.window = s;
         m.element = scr_element_of(s, 1);
         m.buttons[1].held = true;
         m.buttons[2].released = true;
         m.modifiers[2] = true;
         m.time = 125;
         const std::string out = num(sm_ms_inquire(MOUSE_LINE)) + "," + num(sm_ms_inquire(MOUSE_COLM)) + "," +
                                 num(sm_ms_inquire(MOUSE_FIELD)) + "," + num(sm_ms_inquire(MOUSE_FORM_LINE)) + "," +
                                 num(sm_ms_inquire(MOUSE_FORM_COLM)) + "," + num(sm_ms_inquire(MOUSE_BUTTONS)) + "," +
                                 num(sm_ms_inquire(MOUSE_SHIFT)) + "," + num(sm_ms_inquire(MOUSE_INFO)) + "," +
                                 text_of(sm_mus_form()) + "," + num(static_cast<int>(sm_mus_time()));
         // The record is shared and reached by reference. Clearing it drops the pointers to this
         // test's screen and element before that screen goes away.
         m = MouseLastEvent{};
         return out;
     },
     "4,9,1,3,7,264,4,-1,form,125"},
};

class InquireTest : public DisplayTest {};

TEST_F(InquireTest, EachCodeAnswersAsListed) {
    ScreenRecord* s = show(ScreenBuilder("form", 20, 70)
                               .background(WHITE)
                               .field("name", 3, 5, 10)
                               .attribute(UNDERLN | WHITE)
                               .field("qty", 5, 5, 4)
                               .array(3)
                               .field("", 10, 40, 10)
                               .widget(7)
                               .build(),
                           1, 2);
    s->current_element = scr_element_of(s, 1);
    // Marks the cursor position as out of date, so that the SC_CLINE row has to work it out from
    // the current field. It must be set before the loop.
    s->flags |= SCR_CURSOR_MOVED;
    // The rows run in table order on one screen, so a row that sets something has to restore it.
    // EXPECT_EQ lets the remaining rows run after one fails.
    for (const InquiryCase& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.want);
    }
}

// A scrolling array of three elements holding seven of its ten occurrences,
// scrolled so that occurrence 4 shows first, and a group of two check boxes.
TEST_F(InquireTest, ScrollingItemsGroupsAndTheOtherWords) {
    // The builder is kept in a variable because the values are added in a loop.
    ScreenBuilder b("form", 20, 70);
    b.field("rows", 2, 5, 6).array(3).scrolling(10, 2);
    // Fills occurrences 1 to 7 and leaves 8 to 10 empty, hence 7 for FD_LUID although the array
    // can hold ten.
    for (int k = 1; k <= 7; ++k) b.value(k, std::to_string(k));
    b.field("c1", 8, 5, 4).widget(7).field("c2", 9, 5, 4).widget(7);
    // The array takes element numbers 1 to 3, so the two check boxes are 4 and 5.
    b.group("g", 0, {4, 5});
    show(b.build(), 0, 0);
    ASSERT_EQ(sm_ascroll(1, 4), 4);
    // Static, so that the lambda can use it without a capture.
    static char user_data[] = "mine";
    const InquiryCase cases[] = {
        {"FD_FELT", [] { return num(sm_finquire(1, FD_FELT)); }, "4"},
        {"FD_LUID", [] { return num(sm_finquire(1, FD_LUID)); }, "7"},
        {"FD_SCINCR", [] { return num(sm_finquire(1, FD_SCINCR)); }, "2"},
        {"FD_SCFLAG", [] { return num(sm_finquire(1, FD_SCFLAG)); }, "0"},
        {"FD_LINE of an occurrence shown", [] { return num(sm_o_finquire(1, 5, FD_LINE)); }, "3"},
        {"FD_LINE of an occurrence scrolled off", [] { return num(sm_o_finquire(1, 9, FD_LINE)); }, "-1"},
        {"FD_SCATTR: the element's attribute when the occurrence has none",
         [] { return num(sm_o_finquire(1, 5, FD_SCATTR) == sm_o_finquire(1, 5, FD_ATTR)); }, "1"},
        {"GP_NOCCS", [] { return num(sm_gp_inquire("g", GP_NOCCS)); }, "2"},
        {"a group code past GP_NOCCS", [] { return num(sm_gp_inquire("g", GP_NOCCS + 1)); }, "-1"},
        {"I_ADDMODE toggles on the flipped bit only",
         [] {
             // Adding 2 leaves the lowest bit alone, so mode + 2 is not the flipped mode and must
             // be ignored. From mode 0 the sets pass 2, 1 and 0: the mode stays 0, becomes 1, then
             // returns to 0.
             const int mode = sm_inquire(I_ADDMODE);
             sm_iset(I_ADDMODE, mode + 2);
             const int kept = sm_inquire(I_ADDMODE);
             sm_iset(I_ADDMODE, mode ^ 1);
             const int flipped = sm_inquire(I_ADDMODE);
             sm_iset(I_ADDMODE, mode);
             return num(kept == mode) + "," + num(flipped == (mode ^ 1)) + "," + num(sm_inquire(I_ADDMODE) == mode);
         },
         "1,1,1"},
        {"I_INZOOM without a zoom", [] { return num(sm_inquire(I_INZOOM)); }, "0"},
        {"P_NO copies into the buffer sm_pinquire returns",
         [] {
             // As with P_YES, the old text is copied before the set overwrites the buffer, and the
             // pointer must be the same afterwards.
             char* buffer = sm_pinquire(P_NO);
             const std::string before = buffer;
             sm_pset(P_NO, "nN");
             const std::string after = sm_pinquire(P_NO);
             const bool same = sm_pinquire(P_NO) == buffer;
             sm_pset(P_NO, before.c_str());
             return after + "," + num(same);
         },
         "nN,1"},
        {"the screen's user data",
         [] {
             // Compares addresses, so the screen must hand back the caller's own pointer. The
             // previous one is restored so that the screen does not keep pointing at the test's
             // array.
             char* previous = sm_pset(512, user_data);
             const bool mine = sm_pinquire(512) == user_data;
             sm_pset(512, previous);
             return num(mine);
         },
         "1"},
    };
    for (const InquiryCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.want);
    }
}

TEST_F(InquireTest, TheStatusLineTextShowsOnItsLine) {
    show(ScreenBuilder("form", 20, 70).build(), 0, 0);
    // The inquiry gives the text back padded with blanks, so the checks compare a prefix that
    // includes at least one blank after "Ready".
    sm_pset(SP_STATLINE, "Ready");
    EXPECT_EQ(text_of(sm_pinquire(SP_STATLINE)).substr(0, 6), "Ready ");
    // The terminal's line is read only after the flush, which brings the pending output to it.
    sm_flush();
    EXPECT_EQ(term_.line(24).substr(0, 8), "Ready   ");
    sm_pset(SP_STATLINE, "");
}

// No screen is shown here, which is the whole setup. Integer and field inquiries then answer -1,
// while a string inquiry answers null, so callers have to test for both.
TEST_F(InquireTest, WithoutAScreenTheScreenCodesAnswerMinusOne) {
    EXPECT_EQ(sm_inquire(I_NUMFLDS), -1);
    EXPECT_EQ(sm_inquire(I_FLDNO), -1);
    EXPECT_EQ(sm_inquire(SC_NLINE), -1);
    EXPECT_EQ(sm_pinquire(SP_NAME), nullptr);
    EXPECT_EQ(sm_finquire(1, FD_LINE), -1);
}

// The hook is a plain function without an argument for its own state, so the count lives outside
// it.
int g_intercepted = 0;
int count_message(const char*, int) {
    ++g_intercepted;
    return 1;
}

// I_NOMSG is the word that drops every message.
TEST_F(InquireTest, NoMsgSuppressesMessages) {
    // The hook is global to the message code. The one in place before is kept and put back at the
    // end.
    MsgInterceptHook previous = msg_set_intercept(count_message);
    g_intercepted = 0;
    // Returns the previous value, 0. The next check shows that the word and the variable
    // msg_suppressed are the same state.
    EXPECT_EQ(sm_iset(I_NOMSG, 1), 0);
    EXPECT_EQ(msg_suppressed, 1);
    // The count stays 0, so a suppressed message is dropped before it reaches the hook.
    sm_emsg("dropped");
    EXPECT_EQ(g_intercepted, 0);
    EXPECT_EQ(sm_iset(I_NOMSG, 0), 1);
    sm_emsg("shown");
    EXPECT_EQ(g_intercepted, 1);
    msg_suppressed = 2;  // set by code that opens screens quietly
    // The stored value comes back as it is and is not reduced to 0 or 1.
    EXPECT_EQ(sm_inquire(I_NOMSG), 2);
    // Leaving this set would silence messages in later tests of the same process.
    msg_suppressed = 0;
    msg_set_intercept(previous);
}

}  // namespace
