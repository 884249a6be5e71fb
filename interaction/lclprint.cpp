// Local print of the display; see lclprint.h.
#include "interaction/lclprint.h"

#include <cstdio>
#include <string>

#include "foundation/msgtable.h"
#include "foundation/osfile.h"
#include "foundation/oshooks.h"
#include "foundation/setup.h"
#include "interaction/dirty.h"
#include "interaction/refresh.h"
#include "platform/tty_protocol.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "sm_display.h"
#include "sm_file.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "sm_setup.h"
#include "zel/colon.h"

namespace {

constexpr int kLclprintStackLimit = 256;

void put_rule(std::FILE* out, int width) {
    for (int i = 0; i < width; ++i) std::fputc('-', out);
    std::fputc('\n', out);
}

void tell_file(const char* file_name) {
    const std::string text = msg_fill(sm_msg_get(SM_LPRINT), file_name);
    sm_femsg(SM_LPRINT, text.c_str());
}

}  // namespace

bool lclprint_command(const char* format, const char* file_name, std::string* command) {
    if (format == nullptr || command == nullptr) return false;
    std::string out;
    size_t place = 0;  // where the name goes in out
    int conversions = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
        } else if (p[1] == 's') {
            place = out.size();
            ++conversions;
        } else {
            return false;  // any other conversion, or a lone '%' at the end
        }
        ++p;
    }
    if (conversions != 1) return false;
    // The command receives exactly the name, whether "%s" stands bare or in the
    // command's own quotes.
    out = zel_shell_insert(out, place, 0, file_name != nullptr ? file_name : "");
    if (out.size() > LPRINT_COMMAND_MAX) return false;
    *command = std::move(out);
    return true;
}

int lclprint_hand_over(const char* file_name) {
    const char* format = setup_string_option(SO_LPRINT);
    std::string command;
    if (format == nullptr || format[0] == '\0' || os_hooks.device == nullptr ||
        !lclprint_command(format, file_name, &command)) {
        tell_file(file_name != nullptr ? file_name : "");
        return -1;
    }
    return os_hooks.device(TIO_COMMAND, 0, command.data());
}

void lclprint_screen() {
    if (!scr_image_ready()) return;
    const char* reserved = sm_tmpnam();
    std::FILE* out = reserved != nullptr ? sys_fopen_reserved(reserved) : nullptr;
    if (out == nullptr) {
        sm_femsg(SM_LPRINT_NOFILE, nullptr);
        return;
    }
    const std::string name = reserved;
    const DisplayGeometry& g = scr_display_geometry();
    const int width = g.columns;
    put_rule(out, width);

    // Every window is drawn afresh, from the base up, so that the lines come
    // out as a full redraw would show them; the marks this leaves make the
    // next refresh send the same lines to the terminal.
    int guard = 0;
    for (ScreenRecord* s = scr_window_stack().base; s != nullptr && guard < kLclprintStackLimit; s = s->above, ++guard)
        dsp_screen_invalidate(s);
    dsp_repaint_pending(0);
    const uint8_t* chars = scr_image_text();
    const uint32_t* attrs = scr_image_attrs();
    for (int line = 0; line < g.lines; ++line) {
        dsp_line_compose(line, 0, width - 1);
        for (int column = 0; column < width; ++column)
            std::fputc((attrs[column] & BLANK) != 0 ? ' ' : static_cast<char>(chars[column]), out);
        std::fputc('\n', out);
    }
    put_rule(out, width);
    const char* status = scr_status_text();
    for (int column = 0; column < width; ++column)
        std::fputc((scr_status_attrs()[column] & BLANK) != 0 ? ' ' : status[column], out);
    std::fputc('\n', out);
    const bool written = std::ferror(out) == 0;
    if (std::fclose(out) != 0 || !written) {
        std::remove(name.c_str());
        sm_femsg(SM_LPRINT_NOFILE, nullptr);
        return;
    }
    // The file is the user's now (its name is announced or handed to the
    // print command): a signal that ends the program leaves it in place.
    os_temp_name_keep(name.c_str());
    lclprint_hand_over(name.c_str());
}
