// Field widgets and their sizes: making an element's widget window (op 1024),
// the pixel size of a widget for lines and characters (op 1031), the driver's
// record of a field array with its own font (ops 1028, 1029) and the
// conversion of measures to pixels (op 3077).
#pragma once

#include <cstdint>

#include "winsys/win32.h"

struct PiArray;
struct PiFieldDisplay;
struct WidgetCreateRequest;

// The driver data of a PiArray.
struct MwArrayRecord {
    int32_t size = 0;
    PiArray* array = nullptr;
    LOGFONTA* font_description = nullptr;  // null when the array names no font or it does not parse
    HFONT font = nullptr;                  // from the GDI object cache
    void* frame_box = nullptr;             // the graphic node of the array's frame box, null when none
};

// The application's compatibility bits that change widget sizes and looks
// (bits of its option words, screens/appoptions.h): the word in the high
// byte of the key, the bit below.
struct MwCompatBit {
    int word;
    uint32_t bit;
};
inline constexpr MwCompatBit MW_COMPAT_VEL420_WIDGET_SIZE{1, 0x800000};
inline constexpr MwCompatBit MW_COMPAT_VEL426_WIDGET_SIZE{0, 0x200};
inline constexpr MwCompatBit MW_COMPAT_VEL450_WIDGET_SIZE{1, 0x2};
inline constexpr MwCompatBit MW_COMPAT_IXO6_ADJ_LB_WIDTH{1, 0x40};
inline constexpr MwCompatBit MW_COMPAT_IXO70_ADJ_LB_WIDTH{1, 0x80};
inline constexpr MwCompatBit MW_COMPAT_W16_LB_HEIGHT{1, 0x20000};
inline constexpr MwCompatBit MW_COMPAT_W32_LB_HEIGHT{1, 0x40000};
inline constexpr MwCompatBit MW_COMPAT_OST4_BIG_LISTBOX{1, 0x100000};
inline constexpr MwCompatBit MW_COMPAT_TRANSPARENT_LABELS{1, 0x40000000};
// True when the application switched the behaviour on.
bool mw_compat(MwCompatBit bit);
// The list-box group of the 3-D look: any of VEL420, OST4_BIG_LISTBOX, the
// two LB_HEIGHT and the two ADJ_LB_WIDTH bits.
bool mw_compat_list_group();

// Routes ops 1024, 1028, 1029, 1031 and 3077; false for another op.
bool mw_widget_size_op(int op, int arg, void* data, int* answer);

// Op 1024: 0, or -1 when the request cannot be made (a kind without a
// window or a failed creation still answers 0).
int mw_field_widget_create(int kind, PiFieldDisplay* display);
// Op 1031 (PiWidgetSizeRecord): lines and characters become pixels. 0.
int mw_field_widget_size(int kind, void* record);
// Op 1028: 0, -1 out of memory. Op 1029 frees it.
int mw_array_record_new(PiArray* array);
void mw_array_record_free(PiArray* array);
// Op 3077 (PiUnitsRequest; vertical non-zero for heights): 0, or -2 for a unit
// it does not convert or an object without font.
int mw_measure_to_pixels(int vertical, void* record);

// The creation request of an element (null for null or when it cannot be made).
WidgetCreateRequest* mw_widget_request_new(PiFieldDisplay* display);
void mw_widget_request_free(WidgetCreateRequest* request);

// The pixel extent of a text in the element's font as drawn in its form
// window; null text: the element's own (a multi-line display: its lines). 0.
int mw_text_extent(PiFieldDisplay* display, const char* text, int* width, int* height);
// Adds the distance from the window's outer top-left corner to its client
// origin.
void mw_client_to_window_offset(HWND window, int* x, int* y);
