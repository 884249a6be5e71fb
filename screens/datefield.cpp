// Dates in fields; see datefield.h.
#include "screens/datefield.h"

#include <array>
#include <cstring>

#include "interaction/fieldexit.h"
#include "props/objhdr.h"
#include "screens/datetime.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_input.h"

namespace {

// True when field number n of the current screen carries a system date-time edit.
bool has_system_edit(int field_number) {
    const ScreenRecord* screen = scr_current();
    const ElementRecord* element = screen != nullptr ? scr_element_of(screen, field_number) : nullptr;
    return element != nullptr && element->field != nullptr &&
           edit_find(element->field->header.ext, ATTR_SDATETIME) != nullptr;
}

}  // namespace

int dt_field_validate(const char* text, int field_number, int occurrence, const char* edit) {
    int message = 0;
    const char* formatted = nullptr;
    const int result = dt_entry_check(text, edit, has_system_edit(field_number), &message, &formatted);
    if (result != 0) {
        sm_o_gofield(field_number, occurrence);
        inp_error_message(message);
        return result;
    }
    // The formatted text lives in a temporary buffer; the put may hand out more.
    std::array<char, DT_TEXT_MAX + 1> layout{};
    const size_t length = strnlen(formatted, DT_TEXT_MAX);
    std::memcpy(layout.data(), formatted, length);
    sm_o_putfield(field_number, occurrence, layout.data());
    return 0;
}
