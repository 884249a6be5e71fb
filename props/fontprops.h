// The font properties (font_name, point_size, bold, italic, underlined) of
// the application, screens, widgets, display texts and boxes.
//
// Objects answer their own setting, not the inherited one: a value that is
// not set reads as 9999 ("Default" for requests with the user-message flag
// 0x100), a size as points with at most one decimal. Setting stores the
// object's font attributes, resolves its effective font, tells the driver,
// and marks the objects that inherit from a screen, a layout area or a grid.
// The application's properties read and change its default descriptor.
#pragma once

struct PropRequest;

int pr_font_get(PropRequest* request);
int pr_font_set(PropRequest* request);
int pr_app_font_get(PropRequest* request);
int pr_app_font_set(PropRequest* request);
