// Handlers of the widget rows of the core vocabulary (object kind 2):
//   props/widgetgeom.cpp   geometry, arrays, shifting, scrolling, scales and
//                          grid columns
//   props/colourprops.cpp  colours and display attributes of screens, widgets,
//                          labels and boxes; static labels; drop-down lists
//   props/entryprops.cpp   data entry, formats and validation
// Each takes the dispatcher's request; see props/corehandlers.h for the
// calling convention. The request's item is an occurrence, or an element
// number when the request carries PR_F_ELEMENT.
#pragma once

#include "props/propapi.h"

struct FieldRecord;

// ---- Geometry, arrays, shifting, scrolling ---------------------------------------------------
int pr_geometry_get(PropRequest* request);
int pr_geometry_set(PropRequest* request);
int pr_scale_get(PropRequest* request);
int pr_scale_set(PropRequest* request);
int pr_scale_range_set(PropRequest* request);
int pr_shift_get(PropRequest* request);
int pr_shift_set(PropRequest* request);
int pr_cursor_offset_get(PropRequest* request);
int pr_scroll_get(PropRequest* request);
int pr_scroll_set(PropRequest* request);
int pr_num_occurrences_get(PropRequest* request);
int pr_first_occurrence_get(PropRequest* request);
int pr_first_occurrence_set(PropRequest* request);
// Grid columns, their headings and sorting.
int pr_grid_column_get(PropRequest* request);
int pr_grid_column_set(PropRequest* request);
int pr_grid_get(PropRequest* request);
int pr_grid_set(PropRequest* request);
int pr_column_title_set(PropRequest* request);
int pr_column_click_get(PropRequest* request);
int pr_column_click_set(PropRequest* request);
int pr_column_click_func_get(PropRequest* request);
int pr_sort_arrow_get(PropRequest* request);
int pr_sort_arrow_set(PropRequest* request);
int pr_sort_order_get(PropRequest* request);
// A grid column's sort arrow as its PR_COLUMN_ARROW_HIDDEN and
// PR_COLUMN_ARROW_DIRECTION properties give it: -1 hidden, 1 pointing up
// (direction 1), 0 pointing down.
int pr_column_sort_arrow(const FieldRecord* widget);
int pr_sort_order_set(PropRequest* request);
int pr_sort_func_get(PropRequest* request);

// ---- Colours, display attributes, static labels, drop-down lists --------------------------------
// The _type, _name and _num rows and the attribute bits of screens, widgets,
// labels and boxes (the row's code: colour edit or mask).
int pr_colour_type_get(PropRequest* request);
int pr_colour_type_set(PropRequest* request);
int pr_colour_name_get(PropRequest* request);
int pr_colour_name_set(PropRequest* request);
int pr_colour_num_get(PropRequest* request);
int pr_colour_num_set(PropRequest* request);
int pr_label_get(PropRequest* request);
int pr_label_set(PropRequest* request);
int pr_drop_down_get(PropRequest* request);
int pr_drop_down_set(PropRequest* request);

// ---- Data entry, formats and validation ----------------------------------------------------------
// Flag-bit rows {id, bit number, mask} (and the inverted ones); autotab.
int pr_flag_get(PropRequest* request);
int pr_flag_set(PropRequest* request);
int pr_flag_inverted_get(PropRequest* request);
int pr_flag_inverted_set(PropRequest* request);
int pr_autotab_get(PropRequest* request);
int pr_autotab_set(PropRequest* request);
int pr_filter_get(PropRequest* request);
int pr_filter_set(PropRequest* request);
int pr_edit_mask_get(PropRequest* request);
int pr_edit_mask_set(PropRequest* request);
int pr_regexp_get(PropRequest* request);
int pr_regexp_set(PropRequest* request);
int pr_range_get(PropRequest* request);
int pr_range_set(PropRequest* request);
int pr_password_char_get(PropRequest* request);
int pr_password_char_set(PropRequest* request);
int pr_popup_script_set(PropRequest* request);
int pr_help_get(PropRequest* request);
int pr_help_set(PropRequest* request);
int pr_justification_get(PropRequest* request);
int pr_justification_set(PropRequest* request);
int pr_convert_case_get(PropRequest* request);
int pr_convert_case_set(PropRequest* request);
int pr_word_wrap_get(PropRequest* request);
int pr_word_wrap_set(PropRequest* request);
int pr_selected_get(PropRequest* request);
int pr_selected_set(PropRequest* request);
int pr_default_cancel_get(PropRequest* request);
int pr_default_cancel_set(PropRequest* request);
int pr_null_get(PropRequest* request);
int pr_null_set(PropRequest* request);
int pr_mnemonic_get(PropRequest* request);
int pr_mnemonic_set(PropRequest* request);
int pr_data_formatting_get(PropRequest* request);
int pr_data_formatting_set(PropRequest* request);
// Numeric-format rows {id, data offset} and check-digit rows {id, offset}.
int pr_numeric_get(PropRequest* request);
int pr_numeric_set(PropRequest* request);
int pr_date_get(PropRequest* request);
int pr_date_set(PropRequest* request);
int pr_check_digit_get(PropRequest* request);
int pr_check_digit_set(PropRequest* request);
int pr_status_text_set(PropRequest* request);
