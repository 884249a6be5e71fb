// Word wrapping in the driver's text control: a word-wrapped field holding a
// text of 100,000 characters is wrapped in a control over the headless window
// layer, then one character near its end is replaced. Prints both times and
// the number of text measurements each made; gates nothing.
//
//   wrap_bench [CHARACTERS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "interaction/scrollstore.h"
#include "interaction/wordwrap.h"
#include "mswin/mwcontext.h"
#include "mswin/mwmltext.h"
#include "mswin/mwwrap.h"
#include "support/piarray_fixture.h"
#include "support/winsys_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts the MT_ASK_EXTENT messages; run sets it to 0 before each of the two timed steps, so a
// printed count belongs to one step.
long g_measures = 0;
WNDPROC g_class_proc = nullptr;

// Counts the control's measuring questions and lets the control answer them.
LRESULT CALLBACK counting(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == MT_ASK_EXTENT) ++g_measures;
    // The message goes on to the control's own procedure through CallWindowProcA, so the control
    // still measures and answers as usual.
    return CallWindowProcA(g_class_proc, hwnd, message, wparam, lparam);
}

// Gives mw_context().hook a value for the length of the measurements; run sets the field back to
// null afterwards.
int some_hook(int, HWND, void*) { return 0; }

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// The presentation layer's screen fixture, used outside a test run.
class WrapBench : public ost_test::PiArrayFixture {
public:
    // GoogleTest declares TestBody pure virtual; the empty body lets main create the fixture
    // itself.
    void TestBody() override {}

    int run(int characters) {
        winsys_test_reset();
        if (wc_mltext_register(GetModuleHandleA(nullptr)) != 1) return 1;
        // The wordwrap argument grows with the text: 100,000 characters give 100000 / 40 + 10 =
        // 2510.
        open(ost_test::ScreenBuilder("bench").field("memo", 2, 2, 80).array(10).wordwrap(characters / 40 + 10));
        make(1, 1);
        WrapBuffer* buffer = ww_buffer_of(field(1));
        std::string text;
        // The last word may overshoot the wanted length; the resize below cuts the text to exactly
        // that many characters.
        for (int k = 0; static_cast<int>(text.size()) < characters; ++k) text += "word" + std::to_string(k % 100) + " ";
        text.resize(static_cast<size_t>(characters));
        ww_store_call(buffer, WRAP_INSERT, text.data(), characters, 0);
        HWND parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                      nullptr);
        MultiTextCreate create{static_cast<int32_t>(sizeof(MultiTextCreate)), 0, wc_wrap_line_fill, nullptr,
                               pi_elem_display(element(1)), 0, MT_CREATE_WORDWRAP};
        HWND w = CreateWindowExA(0, "KAVEXmultitext", "", WS_CHILD | ES_MULTILINE, 0, 0, 1, 1, parent, nullptr,
                                 nullptr, &create);
        if (w == nullptr) return 1;
        mw_context().hook = some_hook;
        // The counter goes in before the first resize, and the returned procedure is kept because
        // counting has to pass messages on to it.
        g_class_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(counting)));

        g_measures = 0;
        Clock::time_point start = Clock::now();
        // The control was created 1 pixel wide and high; giving it 400 x 300 is the step timed as
        // the whole wrap.
        SetWindowPos(w, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
        const double wrap_ms = ms_since(start);
        const long wrap_measures = g_measures;
        const long lines = SendMessageA(w, EM_GETLINECOUNT, 0, 0);

        const int at = characters - 10;
        char replacement[] = "X";
        // The buffer gets the new character before the clock starts, so this edit of the store is
        // outside the measured time.
        ww_store_call(buffer, WRAP_DELETE, nullptr, 1, at);
        ww_store_call(buffer, WRAP_INSERT, replacement, 1, at);
        g_measures = 0;
        start = Clock::now();
        // Anchor and caret select one character, 99,990 to 99,991 for the default text, which
        // EM_REPLACESEL then replaces.
        SendMessageA(w, MT_SET_ANCHOR, static_cast<WPARAM>(at), 0);
        SendMessageA(w, MT_SET_CARET, static_cast<WPARAM>(at + 1), 0);
        SendMessageA(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(replacement));
        const double replace_ms = ms_since(start);

        std::printf("%-36s %8d characters %7ld lines %9.2f ms %8ld measurements\n", "wrap the whole text", characters,
                    lines, wrap_ms, wrap_measures);
        std::printf("%-36s %8d characters %7ld lines %9.2f ms %8ld measurements\n", "replace one character near the end",
                    characters, lines, replace_ms, g_measures);
        mw_context().hook = nullptr;
        DestroyWindow(parent);
        TearDown();
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int characters = argc > 1 ? std::atoi(argv[1]) : 100000;
    // The limit keeps characters - 10 inside the text; atoi gives 0 for a word, which ends here
    // too.
    if (characters < 100) {
        std::fprintf(stderr, "usage: wrap_bench [CHARACTERS >= 100]\n");
        return 2;
    }
    WrapBench bench;
    return bench.run(characters);
}
