// The ActiveX properties of widgets: the control's own properties that an
// ActiveX widget (type 20) keeps in its attribute list, offered by the
// property interface as "ax_" names with ids from 10240.
//
// Each property is one add-in record ('>' sub-code 74) holding a text:
//   [prefix] name [= value]
// where the prefix "(int)", "(bool)", "(color)" or "(date)" gives the kind
// (no prefix: a string). Colours are stored as "r/g/b" or "&H" and eight
// hexadecimal digits (system colours carry their name after the digits).
#pragma once

#include <string>
#include <string_view>

#include "props/propapi.h"

struct FieldRecord;

constexpr int AX_PROP_FIRST = 10240;
constexpr int AX_PROP_NAMES_MAX = 1024;
constexpr int AX_SUBCODE_PROPERTY = 74;

enum AxPropKind { AX_KIND_STRING = 0, AX_KIND_INT = 1, AX_KIND_BOOL = 2, AX_KIND_COLOR = 3, AX_KIND_DATE = 4 };

// A stored property text taken apart. A colour's value is already the
// decimal number of ax_color_to_number.
struct AxPropText {
    int kind = AX_KIND_STRING;
    std::string name;
    bool has_value = false;
    std::string value;
};

// Fills the property interface's ActiveX slots and the screen reader's
// per-widget hook for widgets of type 20.
void ax_props_install();

// Registers the names of every property the widget stores.
void ax_widget_props_register(FieldRecord* widget);
// Gives a name (compared ignoring case) the next id, unless it has one or
// the table holds AX_PROP_NAMES_MAX names already.
void ax_prop_name_register(std::string_view name);
// The id of an "ax_" name (the prefix ignoring case), or -1.
int ax_prop_name_to_id(const char* name);
// The number of names registered so far.
int ax_prop_name_count();
// The handler entry of an ActiveX id on a widget (kind 2); null otherwise.
// The entry is one static record, refilled by each call.
const PropHandlerTable* ax_prop_descriptor(int property, int kind);
// 1 when the id is a registered ActiveX id, else -1.
int ax_prop_id_check(int property);

AxPropText ax_prop_text_parse(std::string_view stored);
std::string ax_prop_text_compose(int kind, std::string_view name, const char* value);

// "#rrggbb", "&Hxxxxxxxx", "r/g/b" or a decimal number → the decimal text
// of the colour's 32-bit pattern (red in the low byte).
std::string ax_color_to_number(std::string_view text);
// A decimal colour number → "r/g/b", or "&H" and eight hexadecimal digits
// (with the system colour's name for 0x80000000 + index); "" for "".
std::string ax_color_to_text(std::string_view number);

// The get and set dispatchers of the ActiveX properties, answering from the
// stored texts.
int ax_prop_get(PropRequest* request);
int ax_prop_set(PropRequest* request);
