// Field entry, exit and validation.
//
// A field occurrence passes three kinds of processing: entry when the cursor
// arrives (the input loop's entry processing), exit when the loop sees the
// cursor elsewhere, and validation when it is left forward, when the screen is
// transmitted, or on request. Validation is a fixed sequence of built-in checks
// (required, must fill, regular-expression masks, edit mask, ranges, check
// digit, date and time, table look-up, amount reformatting) driven by the
// element's flags and the field's attributes, then the application's functions
// (the validation function, the default field function, the field's Zel text,
// the math edit) and the transaction manager's veto; an occurrence that passes
// is marked VALIDED, and a VALIDED occurrence skips the built-in checks.
//
// Field functions are named by attributes of the field and called through the
// installed-function caller with kind 15 and the argument record
// {field number, text of the occurrence, occurrence, context}. While one runs,
// its record is the current field-function record (nested calls keep and
// restore the outer one). A function that refuses puts the cursor back on its
// occurrence; one that moves the cursor elsewhere makes the caller notice.
//
// Results: entry and exit 0 (go on), 1 (a function moved the cursor), -1 (a
// refusal, or the field or screen went away); validation 0 valid, 1 valid with
// the cursor moved by a function (application property gofield_continue_val),
// -1 not valid (the message is shown by the check that failed; functions report
// for themselves).
//
// One thread.
#pragma once

#include <cstdint>

struct ScreenRecord;
struct ElementRecord;
struct FieldRecord;

// Attribute codes of field functions and checks (the ED_ constants less 768).
constexpr int ATTR_VALIDATION_FUNC = 7;    // ED_CPROG
constexpr int ATTR_CALC = 10;              // math edit
constexpr int ATTR_CKDIGIT = 15;           // modulus at offset 0, minimum digits at offset 3
constexpr int ATTR_HARDHLP = 23;
constexpr int ATTR_HARDITM = 24;
constexpr int ATTR_ENTRY_FUNC = 37;        // ED_FE_CPROG
constexpr int ATTR_ZELTEXT = 40;
constexpr int ATTR_EXIT_FUNC = 50;         // ED_FX_CPROG

// Messages of validation.
constexpr int SM_RENTRY = 32790;     // a required field is empty
constexpr int SM_MUSTFILL = 32791;   // the field must be filled
constexpr int SM_AFOVRFLW = 32792;   // the amount does not fit the field

// The field-event hook: a function an application or a debugger installs to
// be told of field and group events, with the event, its object and the
// context (K_ bits). What its answer does depends on the event:
//   field entry, field exit: asked first; non-zero stands for the functions'
//     result and the functions are not run.
//   validation: asked first and taken like a validation function's answer:
//     non-zero refuses (1, a moved cursor, is let through under the
//     property gofield_continue_val).
//   group entry: asked first; negative refuses the entry (the group's
//     functions are not run and the group is not entered; the cursor stays),
//     otherwise the functions run.
//   group exit: asked last, after the exit functions; its answer is or-ed
//     into theirs.
//   group validation: asked first; negative fails, another non-zero answer
//     stands for the result and the functions are not run.
//   a button's key: non-zero takes the press and the key becomes 0.
// Events and objects:
//   2 field entry (ElementRecord*)     3 field exit (ElementRecord*)
//   4 validation (ItemRef* of the occurrence)
//   5 group entry, 6 group exit, 7 group validation (GroupRecord*)
//   13 a push button's key is about to be computed (ElementRecord*; the
//      context holds the occurrence)
using InpFieldEventHook = int (*)(int event, void* object, int context);
constexpr int FEV_FIELD_ENTRY = 2;
constexpr int FEV_FIELD_EXIT = 3;
constexpr int FEV_FIELD_VALIDATE = 4;
constexpr int FEV_GROUP_ENTRY = 5;
constexpr int FEV_GROUP_EXIT = 6;
constexpr int FEV_GROUP_VALIDATE = 7;
constexpr int FEV_BUTTON_KEY = 13;
// Installs the hook (null removes it); returns the one installed before.
InpFieldEventHook inp_field_event_hook_set(InpFieldEventHook hook);
InpFieldEventHook inp_field_event_hook();

// Events of field processing told to the debugger hook (scr_window_hooks),
// as (DBG_EV_FIELD, step, element; for the math edit the field number's address).
constexpr int DBG_EV_FIELD = 7;
constexpr int DBG_FIELD_ENTRY = 0;
constexpr int DBG_FIELD_EXIT = 1;
constexpr int DBG_FIELD_VALIDATE = 2;
constexpr int DBG_FIELD_MATH = 3;

// Transaction-manager requests of field processing.
constexpr int TM_REQ_FIELD_VALIDATE = 6;
constexpr int TM_REQ_FIELD_ENTRY = 8;

// The argument record of a field function.
struct FieldFunctionRecord {
    int field_number;
    char* contents;                    // the occurrence's text, 256 bytes
    int occurrence;
    int context;
    FieldFunctionRecord* previous;     // the record of the call around this one
};
// The record of the field function running now, or null.
const FieldFunctionRecord* inp_field_function_record();
// Makes a record current for the time of a call that acts for a field (table
// look-up); inp_field_function_pop puts the previous one back.
void inp_field_function_push(FieldFunctionRecord* record);
void inp_field_function_pop();

// Field entry processing of the current element: the entered field and
// occurrence become the element's, then the transaction manager hears of it and
// the default field function and (when it answered 0) the entry function run.
// flags are or-ed into the context (K_EXPOSE).
int inp_field_entry(int flags);
// Field exit processing of the entered field with a context (K_ and flags)
// and, when validate is set, validation first. 0, 1, or -1 when validation or
// an exit function refuses or the field went away.
int inp_field_exit(int context, int validate);
// Validation of one occurrence (0: the one the element shows) of field n of
// the current screen with a context. 0, 1 or -1 (see above); an occurrence
// protected with VPROTECT is valid without checks.
int inp_field_validate(int field_number, int occurrence, int context);
// The application property validate_pushbuttons: whether screen and row
// validation take push buttons, list boxes that are not selectable (and, for
// rows, menu elements) too.
bool inp_buttons_validated();
// True for a push button or a list box that is not selectable while that
// property is off: validation passes such a widget over.
bool inp_button_unvalidated(const FieldRecord* widget);
// The context of validation after a list box's selection changed by a click or
// a selection key: K_OTHER with bit 0x400.
constexpr int INP_CONTEXT_LIST_SELECT = 1029;
// Validates the current element's occurrence and then the grid column's grid.
// 0 valid, -1 not, 1 when the field is gone afterwards.
int inp_current_validate(int context);
// Validates every element of the current screen in field-number order (fields
// on tab cards are left to their cards). 0 or -1.
int inp_screen_validate(int context);
// Validates a tab card (the card widget's element): its members' elements in
// field-number order, then the card's own field. 0 or -1.
int inp_card_validate(ElementRecord* card, int context);

// Shows a message by number quietly (the validation messages).
void inp_error_message(int msgno);

// The push-button default display after entering or leaving an element (only
// with a presentation layer): the default button shows as default unless a
// push button has the cursor.
void inp_default_button_display(ElementRecord* element);
