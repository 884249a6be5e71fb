// Handlers of the core vocabulary for what a widget is called, shows and
// belongs to (props/identityprops.cpp) and for the rows of boxes, grid frames
// and tab decks (props/boxprops.cpp). Each takes the dispatcher's request; see
// props/corehandlers.h for the calling convention.
#pragma once

#include "props/propapi.h"

struct ScreenRecord;

// Whether an object in hidden mode current may go to mode wanted: modes 0-2,
// and mode 2 (hidden and inactive) is kept outside edit mode. 0 or PR_E_PROP_VAL.
int pr_hidden_mode_check(int current, int wanted, const ScreenRecord* screen);

// ---- Widgets: identity, membership, frame ----------------------------------------------------
int pr_fldnum_get(PropRequest* request);
int pr_widget_label_get(PropRequest* request);
int pr_widget_label_set(PropRequest* request);
// active: the inverted flag-bit getter of the row's bit; the setter tells the
// presentation layer about each element concerned before the change.
int pr_active_set(PropRequest* request);
int pr_hidden_get(PropRequest* request);
int pr_hidden_set(PropRequest* request);
int pr_member_group_get(PropRequest* request);
int pr_member_group_set(PropRequest* request);
int pr_tableview_get(PropRequest* request);
int pr_tableview_set(PropRequest* request);
int pr_widget_sync_get(PropRequest* request);
int pr_widget_sync_set(PropRequest* request);
// Tab cards: deck, card_number, member.
int pr_card_prop_get(PropRequest* request);
int pr_card_prop_set(PropRequest* request);
int pr_listbox_type_get(PropRequest* request);
int pr_listbox_type_set(PropRequest* request);
// border, style, border_style, title (attribute 17).
int pr_frame_get(PropRequest* request);
int pr_frame_set(PropRequest* request);
int pr_xml_import_error_get(PropRequest* request);
int pr_xml_import_error_set(PropRequest* request);
int pr_utf8_data_get(PropRequest* request);
int pr_utf8_data_set(PropRequest* request);

// ---- Boxes, grid frames, tab decks ---------------------------------------------------------------
// start_row, start_column, end_row, end_column.
int pr_box_corner_get(PropRequest* request);
int pr_box_corner_set(PropRequest* request);
int pr_box_hidden_get(PropRequest* request);
int pr_box_hidden_set(PropRequest* request);
// label (attribute 70) and justification.
int pr_box_label_set(PropRequest* request);
int pr_box_justification_get(PropRequest* request);
int pr_box_justification_set(PropRequest* request);
// sync_group and member of grid frames; member of tab decks.
int pr_grid_sync_get(PropRequest* request);
int pr_grid_sync_set(PropRequest* request);
int pr_box_member_get(PropRequest* request);
// conceal_tabs, number_of_cards, topmost_card.
int pr_deck_get(PropRequest* request);
int pr_deck_set(PropRequest* request);
// The grid-frame rows kept in the grid record.
int pr_grid_frame_get(PropRequest* request);
int pr_grid_frame_set(PropRequest* request);
// The chart properties of a chart box, through the chart handlers of the
// property interface's service hooks; PR_E_PROP without them.
int pr_chart_get(PropRequest* request);
int pr_chart_set(PropRequest* request);
