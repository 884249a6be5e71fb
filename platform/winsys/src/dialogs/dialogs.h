// What the dialog files share: the template reader and writer, the dialog
// runner the message box and the common dialogs use, and the open dialogs a
// script step answers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/world.h"
#include "winsys/commdlg.h"
#include "winsys/dialogs.h"

namespace ws {

// ---- Templates ------------------------------------------------------------------------

struct TemplateItem {
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    std::string class_name;  // predefined ordinals become their class names
    std::string title;
    bool title_is_ordinal = false;
    WORD title_ordinal = 0;
    std::vector<uint8_t> data;  // creation data with its leading size word
};

struct ParsedTemplate {
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string menu;        // "#n" for an ordinal; empty for none
    std::string class_name;  // empty for the dialog class
    std::string title;
    WORD point_size = 0;     // with DS_SETFONT
    std::string face;
    std::vector<TemplateItem> items;
};

// Reads a template of at most size bytes. False, with *error saying why,
// when a field runs past the end or a text is not ended within it; never
// reads outside the bytes.
bool dlg_template_read(const uint8_t* bytes, size_t size, ParsedTemplate* out, std::string* error);

// Writes templates as the format lays them out (texts turned to UTF-16
// through the code page).
class DlgTemplateWriter {
public:
    DlgTemplateWriter(DWORD style, DWORD ex_style, short x, short y, short cx, short cy, const std::string& title);
    // An item of a predefined class (0x80 button ... 0x85 combo box) or a
    // named one.
    void item(WORD class_ordinal, DWORD style, short x, short y, short cx, short cy, WORD id, const std::string& text);
    void item(const std::string& class_name, DWORD style, short x, short y, short cx, short cy, WORD id,
              const std::string& text);
    // The template's bytes, its item count filled in.
    const std::vector<uint8_t>& bytes();

private:
    void word(WORD w);
    void dword(DWORD d);
    void text(const std::string& s);
    void align();
    void item_head(DWORD style, short x, short y, short cx, short cy, WORD id);
    std::vector<uint8_t> bytes_;
    WORD count_ = 0;
};

inline constexpr WORD kClassButton = 0x80;
inline constexpr WORD kClassEdit = 0x81;
inline constexpr WORD kClassStatic = 0x82;
inline constexpr WORD kClassListBox = 0x83;
inline constexpr WORD kClassComboBox = 0x85;

// Pixels from dialog units and back with a dialog's base units.
struct BaseUnits {
    int x = 0;  // average character width in pixels
    int y = 0;  // character height in pixels
};
BaseUnits system_base_units();

// ---- Scripted answers --------------------------------------------------------------------
//
// A dialog a script step answers registers itself while it runs; the step
// answers the innermost open dialog of its kind.

enum class AnswerKind { box, file, folder, print };

using AnswerFn = std::function<bool(const winsys::Step&, std::string*)>;
// Registers the dialog as answering steps of the kind until it is destroyed.
// The function takes the step; it answers false with *why set when the step
// does not fit the dialog.
void answer_register(AnswerKind kind, HWND dialog, AnswerFn answer);

// Runs a dialog made from the template's bytes modally (as
// DialogBoxIndirectParam does).
INT_PTR dialog_run_bytes(HINSTANCE instance, const std::vector<uint8_t>& bytes, HWND owner, DLGPROC proc, LPARAM param);

// The extended error of the common dialogs.
void commdlg_set_error(DWORD code);

}  // namespace ws
