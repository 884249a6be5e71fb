// Handlers of the screen rows of the core vocabulary (object kind 0); see
// props/corehandlers.h for the calling convention. The colour, attribute-
// backed, splitter and font rows of screens are served elsewhere.
#pragma once

#include "props/propapi.h"

// title: the attribute row, the setter telling the presentation layer and
// redrawing the top line.
int pr_screen_title_set(PropRequest* request);
// border, border_style, system_menu (the border byte).
int pr_screen_border_get(PropRequest* request);
int pr_screen_border_set(PropRequest* request);
// dialog, title_bar, resizeable, sibling (screen flags).
int pr_screen_flag_get(PropRequest* request);
int pr_screen_flag_set(PropRequest* request);
// numflds, numgrps, fldnum (read-only).
int pr_screen_count_get(PropRequest* request);
int pr_screen_name_get(PropRequest* request);
int pr_screen_name_set(PropRequest* request);
// The six viewport rows, height and width.
int pr_screen_view_get(PropRequest* request);
int pr_screen_view_set(PropRequest* request);
// control_string of the key given as index.
int pr_screen_control_get(PropRequest* request);
int pr_screen_control_set(PropRequest* request);
// menu_name (the getter forces every set) and menu_script_file.
int pr_screen_menu_name_get(PropRequest* request);
int pr_screen_menu_name_set(PropRequest* request);
int pr_screen_menu_script_set(PropRequest* request);
int pr_screen_hidden_get(PropRequest* request);
int pr_screen_hidden_set(PropRequest* request);
// chart_3d, form_3d, three_d: attribute 91.
int pr_screen_3d_get(PropRequest* request);
int pr_screen_3d_set(PropRequest* request);
// member by index (read-only), screen_type (read-only).
int pr_screen_member_get(PropRequest* request);
int pr_screen_type_get(PropRequest* request);
// default_button, cancel_button.
int pr_screen_button_get(PropRequest* request);
int pr_screen_button_set(PropRequest* request);
