// The core property vocabulary: the name table compiled in from
// data/properties.txt and the thirty handler tables, in registration order.
// See props/corevocab.h for the layout; the handlers are in the files named
// by props/corehandlers.h and props/widgetprops.h.
#include "props/corevocab.h"

#include <array>
#include <cstddef>
#include <initializer_list>

#include "props/appprops.h"
#include "props/corehandlers.h"
#include "props/fontprops.h"
#include "props/identityprops.h"
#include "props/objhdr.h"
#include "props/occprops.h"
#include "props/screenprops.h"
#include "props/utf8store.h"
#include "props/widgetprops.h"
#include "screens/bits.h"

namespace {

// The included rows become part of this initialiser, so each of them must end in a comma for the
// closing entry to follow. The null name marks the end: pr_core_names hands the array out as a
// bare pointer, without a length, so a reader has nothing else to stop at.
const PropName kNames[] = {
#include "property_names.inc"
    {nullptr, 0},
};

// The digit in R1 to R5 is the number that kTables gives as the width of a table built with that
// helper. An R1 row carries an id and nothing else, so the getter and setter of its table must
// tell the properties apart by the id.
constexpr PropRow R1(int id) { return PropRow{id, 0, 0, nullptr, nullptr}; }
// What the code means is up to the getter and setter of the table: an attribute number in the edit
// tables, an option bit in kAppOptions1, a data offset in kWidgetNumeric.
constexpr PropRow R2(int id, int code) { return PropRow{id, code, 0, nullptr, nullptr}; }
// Adds the set of widget types, or of box kinds, that the row applies to. The other helpers
// without a mask parameter leave it 0, which is why their tables are not paired with the masked
// functions in kTables.
constexpr PropRow R3(int id, int code, uint32_t mask) { return PropRow{id, code, mask, nullptr, nullptr}; }
// The row names its own functions, and pr_row_get and pr_row_set serve the table. A null set, as
// in the P_ID rows, is how a property without a setter is written. The code is there for the row's
// functions and stays 0 where they take none.
constexpr PropRow R4(int id, int code, PropFn get, PropFn set) { return PropRow{id, code, 0, get, set}; }
// With a mask as well as functions, one id may stand in several rows that send different widget
// types to different code. Id 100 does so in kWidgetGeometry: pr_geometry_get for kPositioned,
// pr_scale_get for kScales. The masks of such rows must not overlap, or the choice would hang on
// the row order.
constexpr PropRow R5(int id, int code, uint32_t mask, PropFn get, PropFn set) {
    return PropRow{id, code, mask, get, set};
}

// Widget type sets of the rows.
constexpr uint32_t kScales = pr_type_set({10, 11});
// Shared by the rows for xml_tag, 391 to 395 and the UTF-8 data, which are spread over
// kWidgetEdits and kWidgetRows. A type added here gains all of them at once, so each of their
// handlers has to cope with it.
constexpr uint32_t kXmlTypes = pr_type_set({1, 2, 3, 8, 9, 12, 15});
// Ids 308 and 309 have one row with this set in kWidgetRows and another with kScales in
// kWidgetGeometry. The two sets share no type, which keeps pr_range_get and pr_scale_range_set
// apart; adding 10 or 11 here would make both rows match.
constexpr uint32_t kTextTypes = pr_type_set({0, 2, 3, 12});
// Types 3 and 9 are left out on purpose of the rows: id 109 uses this set with code 16388, while
// id 112 uses the same code for exactly {3, 9}. The same stored value is thus reached under one id
// or the other, depending on the type.
constexpr uint32_t kArrayGeometry = pr_type_set({0, 1, 2, 4, 5, 6, 7, 13});
// Types 10 and 11 must stay out, because kScales has its own rows for ids 100 and 101 in
// kWidgetGeometry.
constexpr uint32_t kPositioned = pr_type_range(0, 9) | pr_type_set({12, 13, 20, 21});
// Type 8 is not a member, although its neighbours 7 and 9 are given. Id 117 does not use this set:
// its row is narrowed to types 3 and 9.
constexpr uint32_t kScrolling = pr_type_range(0, 7) | pr_type_set({9});
// Ids 99, 106 and 108 use the whole set; id 107 is narrower and leaves out types 2 and 12.
constexpr uint32_t kShifting = pr_type_set({0, 2, 3, 9, 12});
// The sort rows 148 and 149 also take type 3 and therefore spell out their own set. Widening this
// one would instead open the column title, click and arrow rows to the new type.
constexpr uint32_t kCoreGridColumns = pr_type_set({1, 2, 9});
// Ids 150 and 152 apply to type 0 as well and write their set out in full; the other drop-down
// rows use this one.
constexpr uint32_t kDropDown = pr_type_set({8, 12});
// Used by data formatting (331) and the date rows 343 to 347. The null rows 315 to 317 need type
// 13 too, so they do not share it.
constexpr uint32_t kEntryTypes = pr_type_range(0, 9) | pr_type_set({12});

// Property ids used by several tables.
enum : int {
    // The enum is unscoped with int as its base, so these names convert directly to the int id of
    // a row. The other P_ names in the tables, such as P_NAME and P_MEMBER, come from the included
    // headers.
    P_ID = 330, P_WIDGET_TYPE = 357, P_CARD = 409, P_XML_TAG = 390,
    P_COMMENTS = 368,
};

// The memo rows (memo1 .. memo9, attributes 27 .. 35) and comments (58) that
// every kind has, with the mask given, followed by the rows of a table.
template <size_t N>
constexpr std::array<PropRow, N + 10> with_memos(uint32_t mask, const PropRow (&rows)[N]) {
    // N counts the closing PR_ROW_END of the caller's rows, so the result is closed as well.
    // kScreenEditsOwn has nine properties and the end row, N = 10, which gives 20 rows: nine
    // memos, comments, nine own rows and the end. The braces clear the array first, since a
    // constexpr function may not leave it uninitialised before C++20.
    std::array<PropRow, N + 10> all{};
    // Ids count from 1 and attributes from 27, both in step with k: k = 0 gives id 1 with
    // attribute 27, k = 8 gives id 9 with attribute 35. Tables whose functions do not use a mask
    // pass 0 for it.
    for (int k = 0; k < 9; ++k) all[static_cast<size_t>(k)] = PropRow{k + 1, 27 + k, mask, nullptr, nullptr};
    all[9] = PropRow{P_COMMENTS, 58, mask, nullptr, nullptr};
    // The caller's row 0 lands at index 10, straight after comments, and its end row lands last. A
    // caller that left out PR_ROW_END would produce a table without an end, because kTables
    // records a width and no row count.
    for (size_t k = 0; k < N; ++k) all[10 + k] = rows[k];
    return all;
}

// ---- 1-4 the application ----------------------------------------------------------------
// Mouse rows (one getter for the table).
const PropRow kAppMouse[] = {R1(162), R1(163), R1(164), R1(165), PR_ROW_END};
// Rows with their own functions.
const PropRow kAppRows[] = {
    R4(396, 0, pr_app_codeset_get, pr_app_codeset_set),
    R4(52, 0, pr_app_control_get, pr_app_control_set),
    R4(340, 0, pr_app_fill_get, pr_app_fill_set),
    R4(161, 0, pr_app_state_get, nullptr),  R4(160, 0, pr_app_state_get, nullptr),
    R4(365, 0, pr_app_state_get, nullptr),  R4(166, 0, pr_app_state_get, nullptr),
    R4(359, 0, pr_app_state_get, nullptr),  R4(167, 0, pr_app_state_get, nullptr),
    R4(168, 0, pr_app_session_get, pr_app_session_set), R4(169, 0, pr_app_session_get, pr_app_session_set),
    R4(366, 0, pr_app_idle_get, pr_app_idle_set),
    R4(531, 0, pr_app_url_get, pr_app_url_set),
    R4(67, 0, pr_app_tooltip_style_get, pr_app_tooltip_style_set),
    R4(159, 0, pr_app_message_get, pr_app_message_set),
    R4(394, 0, pr_app_xml_error_get, pr_app_xml_error_set),
    R4(369, 0, pr_app_component_system_get, pr_app_component_system_set),
    R4(370, 0, pr_max_bundles_get, pr_max_bundles_set),
    R4(P_ID, 0, pr_id_get, nullptr),
    R4(P_WIDGET_TYPE, 0, pr_widget_type_get, nullptr),
    R4(P_FONT_NAME, 0, pr_app_font_get, pr_app_font_set), R4(P_POINT_SIZE, 0, pr_app_font_get, pr_app_font_set),
    R4(P_BOLD, 0, pr_app_font_get, pr_app_font_set), R4(P_ITALIC, 0, pr_app_font_get, pr_app_font_set),
    R4(P_UNDERLINED, 0, pr_app_font_get, pr_app_font_set),
    PR_ROW_END,
};
// Option bits {id, bit} of the first and the second option word.
const PropRow kAppOptions1[] = {
    R2(500, 0x1),   R2(501, 0x2),   R2(502, 0x4),    R2(517, 0x8),    R2(519, 0x10),
    R2(520, 0x20),  R2(532, 0x40),  R2(541, 0x80),   R2(542, 0x100),  R2(544, 0x200),
    R2(545, 0x400), R2(546, 0x800), R2(547, 0x1000), R2(543, 0x2000), R2(530, 0x4000),
    PR_ROW_END,
};
// The 32 rows use up the whole word, one bit each, so a further option needs another word. Ids do
// not follow the bits: 540 sits at 0x2 and 3209 at 0x4000000, so a bit can't be computed from an
// id. The last row is written out with a cast because 0x80000000 does not fit an int; its code
// becomes negative and has to be read as a bit pattern, not compared as a size.
const PropRow kAppOptions2[] = {
    R2(503, 0x1),       R2(540, 0x2),       R2(505, 0x4),        R2(506, 0x8),
    R2(507, 0x10),      R2(508, 0x20),      R2(509, 0x40),       R2(510, 0x80),
    R2(511, 0x100),     R2(512, 0x200),     R2(513, 0x400),      R2(514, 0x800),
    R2(515, 0x1000),    R2(516, 0x2000),    R2(522, 0x4000),     R2(518, 0x8000),
    R2(521, 0x10000),   R2(523, 0x20000),   R2(524, 0x40000),    R2(525, 0x80000),
    R2(526, 0x100000),  R2(527, 0x200000),  R2(528, 0x400000),   R2(529, 0x800000),
    R2(533, 0x1000000), R2(534, 0x2000000), R2(3209, 0x4000000), R2(535, 0x8000000),
    R2(536, 0x10000000), R2(537, 0x20000000), R2(538, 0x40000000),
    PropRow{539, static_cast<int>(0x80000000u), 0, nullptr, nullptr},
    PR_ROW_END,
};

// ---- 5-6 screens ----------------------------------------------------------------------------
constexpr PropRow kScreenEditsOwn[] = {
    R2(50, 37), R2(51, 7), R2(62, 9), R2(61, 71), R2(42, 8), R2(361, 109), R2(391, 123), R2(392, 124), R2(393, 125),
    PR_ROW_END,
};
// The mask is 0 because the table is registered with width 2 and the plain pr_edit_get and
// pr_edit_set. The result is a std::array of computed length, hence auto here and data() in
// kTables; being at namespace scope, it outlives the pointer kept there.
constexpr auto kScreenEdits = with_memos(0, kScreenEditsOwn);
// The code changes meaning from row to row. Beside pr_edit_get it is the attribute to read, and a
// dedicated setter takes over the write, as for id 60 with attribute 6. The colour type and name
// rows go in pairs on one attribute: 13 and 14 on 84, 31 and 32 on 85, 34 and 35 on 86. Ids 70 to
// 77 share one pair of functions with code 0, so those functions can't tell them apart by the
// code.
const PropRow kScreenRows[] = {
    R4(P_TITLE, 36, pr_edit_get, pr_screen_title_set),
    R4(37, 0, pr_screen_border_get, pr_screen_border_set), R4(38, 0, pr_screen_border_get, pr_screen_border_set),
    R4(39, 2, pr_screen_flag_get, pr_screen_flag_set), R4(40, 4, pr_screen_flag_get, pr_screen_flag_set),
    R4(41, 1, pr_screen_flag_get, pr_screen_flag_set), R4(46, 16, pr_screen_flag_get, pr_screen_flag_set),
    R4(60, 6, pr_edit_get, pr_status_text_set), R4(43, 0, pr_screen_count_get, nullptr),
    R4(44, 0, pr_screen_count_get, nullptr), R4(45, 0, pr_screen_count_get, nullptr),
    R4(P_NAME, 0, pr_screen_name_get, pr_screen_name_set),
    R4(48, 0, pr_screen_border_get, pr_screen_border_set),
    R4(70, 0, pr_screen_view_get, pr_screen_view_set), R4(71, 0, pr_screen_view_get, pr_screen_view_set),
    R4(72, 0, pr_screen_view_get, pr_screen_view_set), R4(73, 0, pr_screen_view_get, pr_screen_view_set),
    R4(74, 0, pr_screen_view_get, pr_screen_view_set), R4(75, 0, pr_screen_view_get, pr_screen_view_set),
    R4(76, 0, pr_screen_view_get, pr_screen_view_set), R4(77, 0, pr_screen_view_get, pr_screen_view_set),
    R4(52, 0, pr_screen_control_get, pr_screen_control_set),
    R4(54, 25, pr_screen_menu_name_get, pr_screen_menu_name_set),
    R4(55, 18, pr_edit_get, pr_screen_menu_script_set),
    R4(123, 0, pr_screen_hidden_get, pr_screen_hidden_set), R4(178, 91, pr_screen_3d_get, pr_screen_3d_set),
    R4(P_MEMBER, 0, pr_screen_member_get, nullptr),
    R4(364, 0, pr_screen_type_get, nullptr), R4(371, 21, pr_screen_button_get, pr_screen_button_set),
    R4(372, 13, pr_screen_button_get, pr_screen_button_set),
    R4(455, 0, pr_frameset_get, pr_frameset_set), R4(456, 0, pr_frameset_get, pr_frameset_set),
    R4(457, 0, pr_frameset_get, pr_frameset_set),
    R4(P_XML_TAG, 122, pr_xml_tag_get, pr_xml_tag_set),
    // Colours and display attributes.
    R4(13, 84, pr_colour_type_get, pr_colour_type_set), R4(14, 84, pr_colour_name_get, pr_colour_name_set),
    R4(15, 0xC700, pr_colour_num_get, pr_colour_num_set),
    R4(31, 85, pr_colour_type_get, pr_colour_type_set), R4(32, 85, pr_colour_name_get, pr_colour_name_set),
    R4(33, 0x87, pr_colour_num_get, pr_colour_num_set),
    R4(34, 86, pr_colour_type_get, pr_colour_type_set), R4(35, 86, pr_colour_name_get, pr_colour_name_set),
    R4(36, 0xC700, pr_colour_num_get, pr_colour_num_set),
    R4(16, 0x20, pr_colour_num_get, pr_colour_num_set), R4(17, 0x40, pr_colour_num_get, pr_colour_num_set),
    R4(18, 0x1000, pr_colour_num_get, pr_colour_num_set), R4(19, 0x10, pr_colour_num_get, pr_colour_num_set),
    R4(20, 0xD7F7, pr_colour_num_get, pr_colour_num_set),
    R4(P_FONT_NAME, 0, pr_font_get, pr_font_set), R4(P_POINT_SIZE, 0, pr_font_get, pr_font_set),
    R4(P_BOLD, 0, pr_font_get, pr_font_set), R4(P_ITALIC, 0, pr_font_get, pr_font_set),
    R4(P_UNDERLINED, 0, pr_font_get, pr_font_set),
    R4(P_ID, 0, pr_id_get, nullptr), R4(P_WIDGET_TYPE, 0, pr_widget_type_get, nullptr),
    PR_ROW_END,
};

// ---- 7-8 selection groups ----------------------------------------------------------------------
constexpr PropRow kGroupEditsOwn[] = {R2(50, 37), R2(51, 50), R2(91, 7), R2(361, 109), PR_ROW_END};
// Attribute numbers are not the same for an id across kinds: id 51 is attribute 50 here but
// attribute 7 on screens, and here attribute 7 belongs to id 91. Check the number before copying a
// row from one kind to another.
constexpr auto kGroupEdits = with_memos(0, kGroupEditsOwn);
// Several ids share one attribute: 56 and 57 use attribute 4, 58 and 59 use 49, and 311 to 313 use
// 16. Their setters must therefore change one part and keep what the companion ids hold. Ids 325
// and 326 go to pr_group_get here, whereas widgets serve them as flag bits 9 and 10.
const PropRow kGroupRows[] = {
    R4(115, 0, pr_group_get, nullptr),
    R4(P_NAME, 1, pr_name_get, pr_name_set_object),
    R4(56, 4, pr_tab_stop_get, pr_tab_stop_set), R4(57, 4, pr_tab_stop_get, pr_tab_stop_set),
    R4(58, 49, pr_tab_stop_get, pr_tab_stop_set), R4(59, 49, pr_tab_stop_get, pr_tab_stop_set),
    R4(126, 0, pr_group_get, pr_group_set), R4(325, 0, pr_group_get, pr_group_set),
    R4(326, 0, pr_group_get, pr_group_set),
    R4(311, 16, pr_ctype_get, pr_ctype_set), R4(312, 16, pr_ctype_get, pr_ctype_set),
    R4(313, 16, pr_ctype_get, pr_ctype_set),
    R4(P_ID, 0, pr_id_get, nullptr), R4(356, 0, pr_group_get, pr_group_set),
    R4(P_MEMBER, 0, pr_group_get, nullptr), R4(P_WIDGET_TYPE, 0, pr_widget_type_get, nullptr),
    PR_ROW_END,
};

// ---- 9-10 table views ------------------------------------------------------------------------------
constexpr PropRow kViewEditsOwn[] = {PR_ROW_END};
// The own part holds just the end row, since C++ has no arrays of length zero and the template has
// to deduce N. With N = 1 the table has 11 rows: nine memos, comments and the end.
constexpr auto kViewEdits = with_memos(0, kViewEditsOwn);
// The name is the one row here with a setter; id, widget type and member have a null one.
const PropRow kViewRows[] = {
    R4(P_NAME, 1, pr_name_get, pr_name_set_object), R4(P_ID, 0, pr_id_get, nullptr),
    R4(P_WIDGET_TYPE, 0, pr_widget_type_get, nullptr), R4(P_MEMBER, 0, pr_table_view_member_get, nullptr),
    PR_ROW_END,
};

// ---- 11-18 widgets -------------------------------------------------------------------------------------
constexpr PropRow kWidgetEditsOwn[] = {
    R3(50, 37, PR_PLAIN_NO_DL), R3(51, 50, PR_PLAIN_NO_DL), R3(91, 7, PR_WIDGETS), R3(61, 71, PR_WIDGETS_NO_DL),
    R3(361, 109, PR_WIDGETS), R3(392, 124, kXmlTypes), R3(393, 125, kXmlTypes), R3(66, 119, PR_WIDGETS),
    R3(400, 105, PR_CARDS), R3(401, 106, PR_CARDS), R3(402, 108, PR_CARDS), R3(403, 107, PR_CARDS),
    R3(410, 37, PR_CARDS), R3(411, 50, PR_CARDS), R3(93, 101, pr_type_set({1, 2, 3, 9, 12, 13})),
    R3(302, 10, PR_PLAIN), R3(304, 25, PR_PLAIN_NO_DL), R3(306, 44, pr_type_set({0, 2, 3, 12})),
    R3(355, 89, pr_type_set({0, 1, 3})),
    PR_ROW_END,
};
// The memo rows get PR_ALL_WIDGETS while the own rows keep narrower masks. An attribute can be
// listed under two ids for different types: 37 is id 50 under PR_PLAIN_NO_DL and id 410 under
// PR_CARDS, and 50 is id 51 or 411 in the same way. In kTables the getter is
// pr_row_get_widget_edit, but writes go to the general pr_edit_set.
constexpr auto kWidgetEdits = with_memos(PR_ALL_WIDGETS, kWidgetEditsOwn);

// Colours, display attributes, password character and pop-up script.
const PropRow kWidgetColours[] = {
    R5(10, 83, PR_WIDGETS, pr_colour_type_get, pr_colour_type_set),
    R5(11, 83, PR_WIDGETS, pr_colour_name_get, pr_colour_name_set),
    R5(12, 0x87, PR_WIDGETS, pr_colour_num_get, pr_colour_num_set),
    R5(13, 84, PR_WIDGETS, pr_colour_type_get, pr_colour_type_set),
    R5(14, 84, PR_WIDGETS, pr_colour_name_get, pr_colour_name_set),
    R5(15, 0xC700, PR_WIDGETS, pr_colour_num_get, pr_colour_num_set),
    R5(16, 0x20, PR_WIDGETS, pr_colour_num_get, pr_colour_num_set),
    R5(17, 0x40, PR_WIDGETS, pr_colour_num_get, pr_colour_num_set),
    R5(18, 0x1000, PR_WIDGETS, pr_colour_num_get, pr_colour_num_set),
    R5(19, 0x10, PR_WIDGETS, pr_colour_num_get, pr_colour_num_set),
    R5(20, 0xD7FF, PR_WIDGETS, pr_colour_num_get, pr_colour_num_set),
    R5(21, 0x08, pr_type_set({0, 2, 3}), pr_colour_num_get, pr_colour_num_set),
    R5(22, 97, pr_type_set({0, 2, 3}), pr_password_char_get, pr_password_char_set),
    R5(305, 18, PR_PLAIN_NO_DL, pr_edit_get, pr_popup_script_set),
    PR_ROW_END,
};

// Geometry, arrays, shifting and scrolling.
const PropRow kWidgetGeometry[] = {
    R5(100, 16384, kPositioned, pr_geometry_get, pr_geometry_set),
    R5(100, 16384, kScales, pr_scale_get, pr_scale_set),
    R5(101, 16385, kPositioned, pr_geometry_get, pr_geometry_set),
    R5(101, 16385, kScales, pr_scale_get, pr_scale_set),
    R5(102, 16400, pr_type_set({11}), pr_scale_get, pr_scale_set),
    R5(103, 16401, pr_type_set({10}), pr_scale_get, pr_scale_set),
    R5(104, 16387, pr_type_range(0, 9) | pr_type_set({12, 13, 15, 21}), pr_geometry_get, pr_geometry_set),
    R5(109, 16388, kArrayGeometry, pr_geometry_get, pr_geometry_set),
    R5(110, 16399, kArrayGeometry, pr_geometry_get, pr_geometry_set),
    R5(111, 0, kArrayGeometry, pr_geometry_get, pr_geometry_set),
    R5(112, 16388, pr_type_set({3, 9}), pr_geometry_get, pr_geometry_set),
    R5(127, 102, pr_type_set({1, 4, 5, 6, 7}), pr_geometry_get, pr_geometry_set),
    R5(105, 0, pr_type_set({0, 1, 2, 3, 9, 12, 20}), pr_geometry_get, pr_geometry_set),
    R5(106, 0, kShifting, pr_shift_get, pr_shift_set),
    R5(107, 0x01, pr_type_set({0, 3, 9}), pr_shift_get, pr_shift_set),
    R5(108, 0, kShifting, pr_shift_get, pr_shift_set),
    R5(99, 0, kShifting, pr_cursor_offset_get, nullptr),
    R5(113, 0, kScrolling, pr_scroll_get, pr_scroll_set),
    R5(114, 0, kScrolling, pr_scroll_get, pr_scroll_set),
    R5(115, 0, PR_WIDGETS, pr_num_occurrences_get, nullptr),
    R5(116, 0, kScrolling, pr_scroll_get, pr_scroll_set),
    R5(117, 0x01, pr_type_set({3, 9}), pr_scroll_get, pr_scroll_set),
    R5(118, 0x20, kScrolling, pr_scroll_get, pr_scroll_set),
    R5(119, 51, kScrolling, pr_scroll_get, pr_scroll_set),
    R5(120, 0, kScrolling, pr_first_occurrence_get, pr_first_occurrence_set),
    R5(308, 2, kScales, pr_edit_get, pr_scale_range_set),
    R5(309, 3, kScales, pr_edit_get, pr_scale_range_set),
    R5(310, 0, kScales, pr_scale_get, pr_scale_range_set),
    PR_ROW_END,
};

// Every other widget row, by property.
const PropRow kWidgetRows[] = {
    // Sorting and grid columns.
    R5(132, 0, kCoreGridColumns, pr_grid_column_get, pr_grid_column_set),
    R5(329, 0, PR_WIDGETS, pr_grid_get, pr_grid_set),
    R5(130, 92, kCoreGridColumns, pr_edit_get, pr_column_title_set),
    R5(147, 113, kCoreGridColumns, pr_column_click_get, pr_column_click_set),
    R5(144, 110, kCoreGridColumns, pr_column_click_func_get, pr_edit_set),
    R5(145, 111, kCoreGridColumns, pr_sort_arrow_get, pr_sort_arrow_set),
    R5(146, 112, kCoreGridColumns, pr_sort_arrow_get, pr_sort_arrow_set),
    R5(148, 114, pr_type_set({1, 2, 3, 9}), pr_sort_order_get, pr_sort_order_set),
    R5(149, 115, pr_type_set({1, 2, 3, 9}), pr_sort_func_get, pr_edit_set),
    // Identity, data type, membership.
    R5(P_NAME, 1, PR_ALL_WIDGETS, pr_name_get, pr_name_set_object),
    R5(P_ID, 0, PR_ALL_WIDGETS, pr_id_get, nullptr),
    R5(P_WIDGET_TYPE, 0, PR_ALL_WIDGETS, pr_widget_type_get, nullptr),
    R5(311, 16, pr_type_range(0, 12), pr_ctype_get, pr_ctype_set),
    R5(312, 16, pr_type_range(0, 12), pr_ctype_get, pr_ctype_set),
    R5(313, 16, pr_type_range(0, 12), pr_ctype_get, pr_ctype_set),
    R5(P_CARD, 0, PR_ALL_WIDGETS, pr_card_get, pr_card_set),
    R5(P_XML_TAG, 122, kXmlTypes, pr_xml_tag_get, pr_xml_tag_set),
    R5(56, 4, PR_ALL_WIDGETS, pr_tab_stop_get, pr_tab_stop_set),
    R5(57, 4, PR_ALL_WIDGETS, pr_tab_stop_get, pr_tab_stop_set),
    R5(58, 49, PR_ALL_WIDGETS, pr_tab_stop_get, pr_tab_stop_set),
    R5(59, 49, PR_ALL_WIDGETS, pr_tab_stop_get, pr_tab_stop_set),
    // Drop-down lists.
    R5(150, 0, pr_type_set({0, 8, 12}), pr_drop_down_get, pr_drop_down_set),
    R5(155, 0, kDropDown, pr_drop_down_get, pr_drop_down_set),
    R5(151, 0, kDropDown, pr_drop_down_get, pr_drop_down_set),
    R5(152, 0, pr_type_set({0, 8, 12}), pr_drop_down_get, pr_drop_down_set),
    R5(153, 0, kDropDown, pr_drop_down_get, pr_drop_down_set),
    R5(154, 0, kDropDown, pr_drop_down_get, pr_drop_down_set),
    // Per-occurrence values (the occurrence store).
    R5(52, 0, pr_type_set({4, 9, 13}), pr_occ_prop_get, pr_occ_prop_set),
    R5(391, 0, kXmlTypes, pr_occ_prop_get, pr_occ_prop_set),
    // Data entry.
    R5(60, 6, PR_WIDGETS_NO_DL, pr_edit_get, pr_status_text_set),
    R5(62, 9, PR_WIDGETS_NO_DL, pr_help_get, pr_help_set),
    R5(63, 20, pr_type_set({0, 2, 3}), pr_help_get, pr_help_set),
    R5(64, 9, PR_WIDGETS_NO_DL, pr_help_get, pr_help_set),
    R5(65, 20, pr_type_set({0, 2, 3}), pr_help_get, pr_help_set),
    R5(300, 0, pr_type_set({0, 1, 2, 3, 6, 7, 8, 9, 12}), pr_justification_get, pr_justification_set),
    R5(307, 0, kTextTypes, pr_filter_get, pr_filter_set),
    R5(318, 12, pr_type_range(0, 3) | pr_type_set({12}), pr_edit_mask_get, pr_edit_mask_set),
    R5(319, 43, kTextTypes, pr_regexp_get, pr_regexp_set),
    R5(320, 42, kTextTypes, pr_regexp_get, pr_regexp_set),
    R5(308, 2, kTextTypes, pr_range_get, pr_range_set),
    R5(309, 3, kTextTypes, pr_range_get, pr_range_set),
    R5(314, 0, pr_type_set({4}), pr_default_cancel_get, pr_default_cancel_set),
    R5(315, 52, pr_type_range(0, 9) | pr_type_set({12, 13}), pr_null_get, pr_null_set),
    R5(316, 52, pr_type_range(0, 9) | pr_type_set({12, 13}), pr_null_get, pr_null_set),
    R5(317, 52, pr_type_range(0, 9) | pr_type_set({12, 13}), pr_null_get, pr_null_set),
    R5(321, 56, pr_type_set({1, 4, 5, 6, 7, 15}), pr_mnemonic_get, pr_mnemonic_set),
    R5(322, 56, pr_type_set({1, 4, 5, 6, 7}), pr_mnemonic_get, pr_mnemonic_set),
    R5(331, 0, kEntryTypes, pr_data_formatting_get, pr_data_formatting_set),
    R5(343, 0, kEntryTypes, pr_date_get, pr_date_set),
    R5(344, 0, kEntryTypes, pr_date_get, pr_date_set),
    R5(345, 0, kEntryTypes, pr_date_get, pr_date_set),
    R5(346, 0, kEntryTypes, pr_date_get, pr_date_set),
    R5(347, 0, kEntryTypes, pr_date_get, pr_date_set),
    R5(126, 0, pr_type_set({0, 2, 3, 8, 12}), pr_autotab_get, pr_autotab_set),
    R5(125, 0, pr_type_set({0, 5, 6, 7, 9}), pr_selected_get, pr_selected_set),
    R5(353, 0, kTextTypes, pr_convert_case_get, pr_convert_case_set),
    R5(354, 0, pr_type_set({0, 1, 3}), pr_word_wrap_get, pr_word_wrap_set),
    // Identity, membership and frame.
    R5(45, 0, PR_WIDGETS, pr_fldnum_get, nullptr),
    R5(303, 0, pr_type_set({1, 4, 5, 6, 7, 15}), pr_widget_label_get, pr_widget_label_set),
    R5(122, N_TPROTECT, pr_type_set({1, 4, 5, 6, 7, 13}), pr_flag_inverted_get, pr_active_set),
    R5(123, 0, PR_WIDGETS, pr_hidden_get, pr_hidden_set),
    R5(124, 0, PR_WIDGETS, pr_member_group_get, pr_member_group_set),
    R5(323, 0, PR_WIDGETS, pr_tableview_get, pr_tableview_set),
    R5(324, 0, PR_WIDGETS, pr_widget_sync_get, pr_widget_sync_set),
    R5(408, 0, PR_CARDS, pr_card_prop_get, nullptr),
    R5(360, 0, PR_CARDS, pr_card_prop_get, pr_card_prop_set),
    R5(P_MEMBER, 0, PR_CARDS, pr_card_prop_get, nullptr),
    R5(358, 0, pr_type_set({9}), pr_listbox_type_get, pr_listbox_type_set),
    R5(37, 17, pr_type_set({3, 9, 13, 20}), pr_frame_get, pr_frame_set),
    R5(143, 17, pr_type_set({3, 9, 13}), pr_frame_get, pr_frame_set),
    R5(38, 17, pr_type_set({3, 9, 13}), pr_frame_get, pr_frame_set),
    R5(P_TITLE, 17, pr_type_set({3, 9, 13}), pr_frame_get, pr_frame_set),
    R5(394, 0, kXmlTypes, pr_xml_import_error_get, pr_xml_import_error_set),
    R5(395, 0, kXmlTypes, pr_utf8_data_get, pr_utf8_data_set),
    R5(P_FONT_NAME, 0, PR_WIDGETS, pr_font_get, pr_font_set),
    R5(P_POINT_SIZE, 0, PR_WIDGETS, pr_font_get, pr_font_set),
    R5(P_BOLD, 0, PR_WIDGETS, pr_font_get, pr_font_set),
    R5(P_ITALIC, 0, PR_WIDGETS, pr_font_get, pr_font_set),
    R5(P_UNDERLINED, 0, PR_WIDGETS, pr_font_get, pr_font_set),
    PR_ROW_END,
};

// Numeric-format rows {id, data offset in attribute 47}.
const PropRow kWidgetNumeric[] = {
    R2(332, 0), R2(340, 1), R2(333, 3), R2(342, 4),  R2(334, 5),  R2(335, 6),
    R2(336, 7), R2(337, 8), R2(338, 9), R2(339, 10), R2(341, 11), PR_ROW_END,
};
// Check-digit rows {id, data offset in attribute 15}.
const PropRow kWidgetCheckDigit[] = {R2(362, 0), R2(363, 3), PR_ROW_END};
// Flag-bit rows {id, bit number, widget mask}.
const PropRow kWidgetFlags[] = {
    R3(348, 8, kTextTypes),
    R3(325, 9, PR_WIDGETS),
    R3(326, 10, PR_WIDGETS),
    R3(301, 11, kTextTypes),
    R3(349, 12, pr_type_set({0})),
    R3(350, 15, pr_type_set({0})),
    R3(351, 16, kTextTypes),
    R3(327, 20, pr_type_set({0, 2, 3, 12, 13, 20})),
    R3(53, 21, pr_type_set({0, 2, 3, 8, 9, 10, 11, 12, 13, 20})),
    R3(328, 22, pr_type_set({0, 2, 3, 9, 10, 11, 12, 13, 20})),
    R3(92, 23, PR_PLAIN),
    R3(352, 24, PR_WIDGETS),
    PR_ROW_END,
};
// Inverted flag-bit rows.
const PropRow kWidgetFlagsInverted[] = {R3(126, 17, pr_type_set({0, 2, 3, 8, 12})), PR_ROW_END};

// ---- 19-20 static labels ------------------------------------------------------------------------------
constexpr PropRow kLabelEditsOwn[] = {R2(361, 109), R2(66, 119), PR_ROW_END};
// Two own rows and the end give 13 rows in all. Labels have no type mask, so 0 is passed and the
// table is registered with width 2.
constexpr auto kLabelEdits = with_memos(0, kLabelEditsOwn);
// Position and label text go through pr_label_get rather than the widget geometry functions, so
// the widget codes such as 16384 do not appear. The code of row 20 is the union of those in rows
// 12 and 15 to 19: 0x87, 0xC700, 0x20, 0x40, 0x1000 and 0x10 combine to 0xD7F7. Widgets use 0xD7FF
// there; the extra 0x08 is the code of their row 21, which labels do not have.
const PropRow kLabelRows[] = {
    R4(100, 0, pr_label_get, pr_label_set), R4(101, 0, pr_label_get, pr_label_set),
    R4(104, 0, pr_label_get, pr_label_set), R4(127, 102, pr_label_get, pr_label_set),
    R4(P_NAME, 1, pr_name_get, pr_name_set_object), R4(303, 0, pr_label_get, pr_label_set),
    R4(10, 83, pr_colour_type_get, pr_colour_type_set), R4(11, 83, pr_colour_name_get, pr_colour_name_set),
    R4(12, 0x87, pr_colour_num_get, pr_colour_num_set),
    R4(13, 84, pr_colour_type_get, pr_colour_type_set), R4(14, 84, pr_colour_name_get, pr_colour_name_set),
    R4(15, 0xC700, pr_colour_num_get, pr_colour_num_set),
    R4(16, 0x20, pr_colour_num_get, pr_colour_num_set), R4(17, 0x40, pr_colour_num_get, pr_colour_num_set),
    R4(18, 0x1000, pr_colour_num_get, pr_colour_num_set), R4(19, 0x10, pr_colour_num_get, pr_colour_num_set),
    R4(20, 0xD7F7, pr_colour_num_get, pr_colour_num_set),
    R4(P_CARD, 0, pr_card_get, pr_card_set),
    R4(P_ID, 0, pr_id_get, nullptr), R4(P_WIDGET_TYPE, 0, pr_widget_type_get, nullptr),
    R4(P_FONT_NAME, 0, pr_font_get, pr_font_set), R4(P_POINT_SIZE, 0, pr_font_get, pr_font_set),
    R4(P_BOLD, 0, pr_font_get, pr_font_set), R4(P_ITALIC, 0, pr_font_get, pr_font_set),
    R4(P_UNDERLINED, 0, pr_font_get, pr_font_set),
    PR_ROW_END,
};

// ---- 21-24 boxes ---------------------------------------------------------------------------------------
// Box kinds as row masks: box, horizontal line, vertical line, grid frame,
// chart, layout area, tab deck.
constexpr uint32_t kBoxBox = 1, kBoxHLine = 2, kBoxVLine = 4, kBoxGrid = 8, kBoxChart = 16, kBoxLayout = 32,
                   kBoxDeck = 64;
// 127 is the sum of the seven bits 1 to 64. An eighth kind would take 128 and this would have to
// become 255, or the rows for all kinds would pass it by. Exclusions are taken from it: kBoxAll &
// ~kBoxDeck is 63, kBoxAll & ~kBoxLayout is 95. These bits are a numbering of their own and must
// not be mixed with the widget type sets.
constexpr uint32_t kBoxAll = 127;
// The masks here are box kinds, not widget types. Rows 391 to 393 carry 1 | 8 | 64 = 73 for box,
// grid frame and tab deck, row 66 is for charts alone, and the remaining rows are for the grid
// frame.
constexpr PropRow kBoxEditsOwn[] = {
    R3(50, 37, kBoxGrid), R3(51, 50, kBoxGrid), R3(62, 9, kBoxGrid), R3(61, 71, kBoxGrid), R3(133, 94, kBoxGrid),
    R3(134, 95, kBoxGrid), R3(91, 7, kBoxGrid), R3(302, 10, kBoxGrid), R3(361, 109, kBoxGrid),
    R3(66, 119, kBoxChart), R3(391, 123, kBoxBox | kBoxGrid | kBoxDeck), R3(393, 125, kBoxBox | kBoxGrid | kBoxDeck),
    R3(392, 124, kBoxBox | kBoxGrid | kBoxDeck),
    PR_ROW_END,
};
// Memos and comments apply to all seven kinds, whatever the own rows allow. Reading goes through
// pr_row_get_box_edit and writing through pr_edit_set, so a change to how the kind is checked on
// reading does not reach the write path by itself.
constexpr auto kBoxEdits = with_memos(kBoxAll, kBoxEditsOwn);
// The masks follow the shape of the kind. Of the four corner ids, 100 is for all kinds and 101 for
// all but the layout area; 102 also drops the horizontal line and 103 the vertical line. These
// four share one pair of functions with code 0. Rows 10 to 12 exclude the tab deck, while rows 13
// to 20 include it.
const PropRow kBoxRows[] = {
    R5(10, 83, kBoxAll & ~kBoxDeck, pr_colour_type_get, pr_colour_type_set),
    R5(11, 83, kBoxAll & ~kBoxDeck, pr_colour_name_get, pr_colour_name_set),
    R5(12, 0x87, kBoxAll & ~kBoxDeck, pr_colour_num_get, pr_colour_num_set),
    R5(13, 84, kBoxAll, pr_colour_type_get, pr_colour_type_set),
    R5(14, 84, kBoxAll, pr_colour_name_get, pr_colour_name_set),
    R5(15, 0xC700, kBoxAll, pr_colour_num_get, pr_colour_num_set),
    R5(16, 0x20, kBoxAll, pr_colour_num_get, pr_colour_num_set),
    R5(17, 0x40, kBoxAll, pr_colour_num_get, pr_colour_num_set),
    R5(18, 0x1000, kBoxAll, pr_colour_num_get, pr_colour_num_set),
    R5(19, 0x10, kBoxAll, pr_colour_num_get, pr_colour_num_set),
    R5(20, 0xD7F7, kBoxAll, pr_colour_num_get, pr_colour_num_set),
    R5(60, 6, kBoxGrid, pr_edit_get, pr_status_text_set),
    R5(100, 0, kBoxAll, pr_box_corner_get, pr_box_corner_set),
    R5(101, 0, kBoxAll & ~kBoxLayout, pr_box_corner_get, pr_box_corner_set),
    R5(102, 0, kBoxBox | kBoxVLine | kBoxGrid | kBoxChart | kBoxDeck, pr_box_corner_get, pr_box_corner_set),
    R5(103, 0, kBoxBox | kBoxHLine | kBoxGrid | kBoxChart | kBoxDeck, pr_box_corner_get, pr_box_corner_set),
    R5(123, 0, kBoxAll & ~kBoxLayout, pr_box_hidden_get, pr_box_hidden_set),
    R5(P_NAME, 1, kBoxAll, pr_name_get, pr_name_set_object),
    R5(303, 70, kBoxBox | kBoxGrid | kBoxChart | kBoxLayout, pr_edit_get, pr_box_label_set),
    R5(300, 0, kBoxBox | kBoxChart, pr_box_justification_get, pr_box_justification_set),
    R5(324, 0, kBoxGrid, pr_grid_sync_get, pr_grid_sync_set),
    R5(P_MEMBER, 0, kBoxGrid | kBoxDeck, pr_box_member_get, nullptr),
    R5(P_CARD, 0, kBoxAll, pr_card_get, pr_card_set),
    R5(129, 0, kBoxDeck, pr_deck_get, pr_deck_set), R5(405, 0, kBoxDeck, pr_deck_get, nullptr),
    R5(406, 0, kBoxDeck, pr_deck_get, pr_deck_set),
    R5(P_XML_TAG, 122, kBoxBox | kBoxGrid | kBoxDeck, pr_xml_tag_get, pr_xml_tag_set),
    R5(P_FONT_NAME, 0, kBoxAll, pr_font_get, pr_font_set), R5(P_POINT_SIZE, 0, kBoxAll, pr_font_get, pr_font_set),
    R5(P_BOLD, 0, kBoxAll, pr_font_get, pr_font_set), R5(P_ITALIC, 0, kBoxAll, pr_font_get, pr_font_set),
    R5(P_UNDERLINED, 0, kBoxAll, pr_font_get, pr_font_set),
    R5(P_ID, 0, kBoxAll, pr_id_get, nullptr), R5(P_WIDGET_TYPE, 0, kBoxAll, pr_widget_type_get, nullptr),
    PR_ROW_END,
};
// The rows have no mask although the table is registered for boxes of all kinds, so telling a grid
// frame from another box is left to pr_grid_frame_get and pr_grid_frame_set. Several ids, such as
// 104 and 107, are also widget properties; there they are served by other tables with their own
// functions.
const PropRow kBoxGridRows[] = {
    R1(112), R1(121), R1(104), R1(107), R1(114), R1(116), R1(117), R1(118), R1(53), R1(92),
    R1(135), R1(136), R1(137), R1(138), R1(139), R1(140), R1(141), R1(142), R1(115), PR_ROW_END,
};
// As with the grid rows, nothing here limits the ids to charts; pr_chart_get and pr_chart_set have
// to do that. The ids have gaps, for example 173 to 175 and 230 to 269, so the list can't be
// replaced by a range test. Id 178 is also a screen property, with its own functions and attribute
// in kScreenRows.
const PropRow kBoxChartRows[] = {
    R1(171), R1(172), R1(176), R1(177), R1(178), R1(179), R1(P_TITLE), R1(181), R1(182), R1(183), R1(184),
    R1(185), R1(186), R1(187), R1(188), R1(189), R1(190), R1(191), R1(192), R1(193), R1(194), R1(195),
    R1(196), R1(197), R1(198), R1(199), R1(200), R1(201), R1(202), R1(203), R1(204), R1(205), R1(206),
    R1(207), R1(208), R1(209), R1(210), R1(211), R1(212), R1(213), R1(214), R1(215), R1(216), R1(217),
    R1(218), R1(219), R1(220), R1(221), R1(222), R1(223), R1(224), R1(225), R1(226), R1(227), R1(228),
    R1(229), R1(270), R1(271), R1(272), R1(273), R1(274), R1(275), R1(276), R1(277), R1(278), R1(279),
    R1(280), R1(281), R1(282), R1(283), R1(284), R1(285), R1(286), R1(287), R1(288), R1(289), R1(290),
    R1(291), R1(292), R1(293), PR_ROW_END,
};

// ---- 25-26 synchronised groups ------------------------------------------------------------------------------
constexpr PropRow kSyncEditsOwn[] = {PR_ROW_END};
// No own rows, so this too comes to 11 rows: memos, comments and the end.
constexpr auto kSyncEdits = with_memos(0, kSyncEditsOwn);
// The name is read by the shared pr_name_get from attribute 1 but written by pr_sync_name_set, not
// by the setter the other named kinds use. The remaining group values share pr_sync_get with code
// 0; 115 and member have no setter.
const PropRow kSyncRows[] = {
    R4(P_NAME, 1, pr_name_get, pr_sync_name_set), R4(P_ID, 0, pr_id_get, nullptr),
    R4(P_WIDGET_TYPE, 0, pr_widget_type_get, nullptr),
    R4(109, 0, pr_sync_get, pr_sync_set), R4(114, 0, pr_sync_get, pr_sync_set),
    R4(116, 0, pr_sync_get, pr_sync_set), R4(118, 0, pr_sync_get, pr_sync_set),
    R4(115, 0, pr_sync_get, nullptr), R4(P_MEMBER, 0, pr_sync_get, nullptr),
    PR_ROW_END,
};

// ---- 27-30 splitters and panes ------------------------------------------------------------------------------
constexpr PropRow kSplitterEditsOwn[] = {PR_ROW_END};
constexpr auto kSplitterEdits = with_memos(0, kSplitterEditsOwn);
// Even name, id and widget type go to pr_frameset_get here, unlike the other kinds, which use
// pr_name_get, pr_id_get and pr_widget_type_get. R1 rows can't carry a null setter, so a write to
// any listed id reaches pr_frameset_set, and refusing one is up to that function.
const PropRow kSplitterRows[] = {
    R1(450), R1(451), R1(452), R1(453), R1(P_NAME), R1(P_ID), R1(P_WIDGET_TYPE), R1(P_MEMBER),
    R1(455), R1(456), R1(457), PR_ROW_END,
};
constexpr PropRow kPaneEditsOwn[] = {PR_ROW_END};
// Kept apart from kSplitterEdits though the contents are equal, so that an own edit row can be
// given to one kind without the other.
constexpr auto kPaneEdits = with_memos(0, kPaneEditsOwn);
// Ids 455 and 456 are shared with splitters; 454 and 458 to 460 are listed for panes alone, and
// 450 to 453 and 457 are not listed here. The same function pair serves both kinds, so it has to
// look at the object as well as the id.
const PropRow kPaneRows[] = {
    R1(454), R1(P_NAME), R1(P_ID), R1(P_WIDGET_TYPE), R1(P_MEMBER), R1(455),
    R1(456), R1(458),    R1(459),  R1(460),           PR_ROW_END,
};

// Each entry gives the object kind, the rows, their width, and the getter and setter for the whole
// table. The width has to agree with the helper that built the rows, and the functions with the
// width: pr_row_get for 4, pr_row_get_masked for 5. A read of id 100 on a widget of type 10, for
// instance, belongs to kWidgetGeometry, where the kScales mask leads to pr_scale_get. The mouse
// table has no setter at all. The entry with null rows ends the list.
const PropHandlerTable kTables[] = {
    {OBJ_KIND_APPLICATION, kAppMouse, 1, pr_app_mouse_get, nullptr},
    {OBJ_KIND_APPLICATION, kAppRows, 4, pr_row_get, pr_row_set},
    {OBJ_KIND_APPLICATION, kAppOptions1, 2, pr_app_option1_get, pr_app_option1_set},
    {OBJ_KIND_APPLICATION, kAppOptions2, 2, pr_app_option2_get, pr_app_option2_set},
    {OBJ_KIND_SCREEN, kScreenEdits.data(), 2, pr_edit_get, pr_edit_set},
    {OBJ_KIND_SCREEN, kScreenRows, 4, pr_row_get, pr_row_set},
    {OBJ_KIND_GROUP, kGroupEdits.data(), 2, pr_edit_get, pr_edit_set},
    {OBJ_KIND_GROUP, kGroupRows, 4, pr_row_get, pr_row_set},
    {OBJ_KIND_TABLE_VIEW, kViewEdits.data(), 2, pr_edit_get, pr_edit_set},
    {OBJ_KIND_TABLE_VIEW, kViewRows, 4, pr_row_get, pr_row_set},
    {OBJ_KIND_WIDGET, kWidgetEdits.data(), 3, pr_row_get_widget_edit, pr_edit_set},
    {OBJ_KIND_WIDGET, kWidgetColours, 5, pr_row_get_masked, pr_row_set_masked},
    {OBJ_KIND_WIDGET, kWidgetGeometry, 5, pr_row_get_masked, pr_row_set_masked},
    {OBJ_KIND_WIDGET, kWidgetRows, 5, pr_row_get_masked, pr_row_set_masked},
    {OBJ_KIND_WIDGET, kWidgetNumeric, 2, pr_numeric_get, pr_numeric_set},
    {OBJ_KIND_WIDGET, kWidgetCheckDigit, 2, pr_check_digit_get, pr_check_digit_set},
    {OBJ_KIND_WIDGET, kWidgetFlags, 3, pr_flag_get, pr_flag_set},
    {OBJ_KIND_WIDGET, kWidgetFlagsInverted, 3, pr_flag_inverted_get, pr_flag_inverted_set},
    {OBJ_KIND_LABEL, kLabelEdits.data(), 2, pr_edit_get, pr_edit_set},
    {OBJ_KIND_LABEL, kLabelRows, 4, pr_row_get, pr_row_set},
    {OBJ_KIND_BOX, kBoxEdits.data(), 3, pr_row_get_box_edit, pr_edit_set},
    {OBJ_KIND_BOX, kBoxRows, 5, pr_row_get_masked, pr_row_set_masked},
    {OBJ_KIND_BOX, kBoxGridRows, 1, pr_grid_frame_get, pr_grid_frame_set},
    {OBJ_KIND_BOX, kBoxChartRows, 1, pr_chart_get, pr_chart_set},
    {OBJ_KIND_SYNC_GROUP, kSyncEdits.data(), 2, pr_edit_get, pr_edit_set},
    {OBJ_KIND_SYNC_GROUP, kSyncRows, 4, pr_row_get, pr_row_set},
    {OBJ_KIND_SPLITTER, kSplitterEdits.data(), 2, pr_edit_get, pr_edit_set},
    {OBJ_KIND_SPLITTER, kSplitterRows, 1, pr_frameset_get, pr_frameset_set},
    {OBJ_KIND_PANE, kPaneEdits.data(), 2, pr_edit_get, pr_edit_set},
    {OBJ_KIND_PANE, kPaneRows, 1, pr_frameset_get, pr_frameset_set},
    {0, nullptr, 0, nullptr, nullptr},
};

// Becomes true after a complete registration and is not reset here, so the tables are registered
// at most once through pr_core_register.
bool g_registered = false;

}  // namespace

// The table has internal linkage, so this is the way to it from other files. The pointer refers to
// static constant data: it stays valid for the whole run and must not be freed.
const PropName* pr_core_names() { return kNames; }
// The same terms hold as for the names; the caller walks to the entry with null rows, as no count
// is returned.
const PropHandlerTable* pr_core_tables() { return kTables; }

// Answers 0 when the vocabulary is registered, now or by an earlier call, and -1 when
// pr_table_register refuses it.
int pr_core_register() {
    if (g_registered) return 0;
    // Any negative result becomes -1, so the caller does not see the particular code. At this
    // point neither the hook nor the flag has been touched, and a later call tries again from the
    // start.
    if (pr_table_register(0, kNames, kTables) < 0) return -1;
    // Installed after the tables have been accepted, so a failed registration leaves the previous
    // hook in place. The assignment replaces whatever function was there.
    pr_service_hooks().utf8_count = xml_utf8_count_object;
    // Set last, so that it stands for both steps, the tables and the hook.
    g_registered = true;
    return 0;
}
