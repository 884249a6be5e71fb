// The tab-card widget.
//
// A tab deck (a box with flag 0x100) shows as one native tab control; its
// cards are widgets. A card's member widgets are shown by z-order: the
// selected card's members lie above the tab control, every other card's lie
// below it, where the control covers them. This module makes and subclasses
// the control, keeps its tabs in step with the cards (labels and pictures in
// an image list of 22 x 22 images), answers op 4096 with its sub-operations
// and op 799 (the z-order of a form's widget windows), paints the boxes and
// lines on the current card and gives a card's display area. One thread.
#pragma once

#include <cstdint>

#include "winsys/win32.h"

struct TabCardExt;
struct ScreenObject;
struct ScreenRecord;
struct FieldRecord;
struct PiPointRecord;
struct PiSizeRecord;

inline constexpr int MW_TAB_CONTROL_ID = -4;
inline constexpr int MW_TAB_IMAGE_SIZE = 22;

// Makes the tab control of a deck box: 0, -2 without a driver node or when
// the window could not be made.
int wc_tab_create(void* deck_object);
// Op 4096: sub-operation and its data (5 and 6: the card's TabCardExt).
int wc_tab_op(int sub, void* data);
// Op 799: the z-order of the widget windows of a form's screen. 0.
int wc_form_widgets_zorder(ScreenRecord* screen);
// A card's tab label (text given) or a fresh image (null).
void wc_tab_card_label_set(FieldRecord* card_field, const char* text);
// A card field's display area in form coordinates (ops 1033 and 1032): 0, or
// -1 with (-1, -1) / (0, 0) when the object is not a tab card.
int wc_tab_card_position(PiPointRecord* request);
int wc_tab_card_size(PiSizeRecord* request);
// The current card of the deck a tab window shows, null when none.
TabCardExt* wc_tab_current_card(HWND tab_window);
// The tab control that shows a tab card (a field of widget type 15), null
// when the field is no card or its deck has no window.
HWND wc_tab_window_of_card(const FieldRecord* card_field);
// Stacks an object's window(s) behind `after`: a nested deck is re-stacked,
// a grid box its item window.
void wc_widget_stack_after(ScreenObject* object, HWND window, HWND after);

// The form's WM_NOTIFY for a tab control's change of card: phase 1 (the
// selection changes) puts the selected card's members below the control,
// phase 2 (it changed) lifts the new card's members above it and makes that
// card the deck's current one.
void wc_tab_selection_notify(HWND tab_window, int phase);

LRESULT CALLBACK wc_tab_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
