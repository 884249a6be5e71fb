// The request record the PDF driver and the PDF output library VelPDF32
// share, and the library's operation codes.
//
// The driver loads the library at run time by name and calls its one entry
// rw_pdf_hook(request, operation) -> 0 for success, else a library error
// code. The library keeps its document behind the request's state word;
// fonts and images are handed out as small positive handles.
//
// Units: positions and sizes are points (float); the current size is in
// twentieths of a point; the underline position is in thousandths of the
// font size (negative below the baseline).
#pragma once

#include <cstdint>

struct PdfRequest;

// (code, detail, user data): an error inside the library.
using PdfErrorCallback = void (*)(unsigned long code, unsigned long detail, void* user);

// The picture handed to operation 15: rows of red, green and blue bytes, top
// row first.
struct PdfPicture {
    int width = 0;
    int height = 0;
    int bytes_per_row = 0;
    const uint8_t* rgb = nullptr;
};

struct PdfRequest {
    void* state = nullptr;            // the library's document (operation 1 to 4)
    int document = 0;                 // nonzero while a document exists
    PdfErrorCallback error_callback = nullptr;
    void* user = nullptr;
    const char* version = nullptr;    // the runtime's version text
    const char* link = nullptr;       // operation 2
    const char* text = nullptr;       // operations 10, 25
    const char* encoding = nullptr;   // operation 23
    const char* font_name = nullptr;  // operation 6
    char loaded_name[128] = {};       // operations 8 and 9: the loaded font's name
    const char* font_file = nullptr;  // operation 8 (TrueType), 9 (outline)
    const char* metrics_file = nullptr;  // operation 9 (.afm)
    uint8_t* buffer = nullptr;        // operation 20
    int buffer_size = 0;              // in: room; out: bytes delivered
    int date[9] = {};                 // year, month, day, hour, minute, second, zone sign, hours, minutes
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int image = 0;                    // result of 15, input of 12
    int info_key = 0;                 // 3 creator, 5 title (operation 24)
    const char* info_text = nullptr;
    int current_font = 0;             // operation 17
    int current_size = 0;             // operation 17, twentieths of a point
    int font_handle = 0;              // result of 6, input of 5
    int landscape = 0;
    float line_x = 0, line_y = 0;     // operations 16, 14
    float height = 0, width = 0;      // page size (18), image size (12), available width (10)
    float text_width = 0;             // result of 10
    float line_width = 0;             // operation 7
    int underline_position = 0;       // result of 5
    const PdfPicture* picture = nullptr;  // operation 15
    unsigned long first_error = 0, first_detail = 0;  // kept by the driver's error callback
    unsigned long font_error = 0, font_detail = 0;    // kept by the driver's font error callback
};

enum PdfOperation : int {
    PDF_OP_NEW_PAGE = 0,
    PDF_OP_NEW_DOCUMENT = 1,
    PDF_OP_LINK = 2,
    PDF_OP_ERROR_CALLBACK = 3,
    PDF_OP_FREE = 4,
    PDF_OP_FONT_METRICS = 5,
    PDF_OP_OPEN_FONT = 6,
    PDF_OP_LINE_WIDTH = 7,
    PDF_OP_LOAD_TRUETYPE = 8,
    PDF_OP_LOAD_TYPE1 = 9,
    PDF_OP_MEASURE = 10,
    PDF_OP_INITIALISE = 11,
    PDF_OP_DRAW_IMAGE = 12,
    PDF_OP_SET_UP = 13,
    PDF_OP_LINE_TO = 14,
    PDF_OP_LOAD_PICTURE = 15,
    PDF_OP_MOVE_TO = 16,
    PDF_OP_SELECT_FONT = 17,
    PDF_OP_PAGE_SIZE = 18,
    PDF_OP_STROKE = 19,
    PDF_OP_NEXT_PIECE = 20,
    PDF_OP_ERROR_RESET = 21,
    PDF_OP_DATE = 22,
    PDF_OP_ENCODING = 23,
    PDF_OP_INFO = 24,
    PDF_OP_SHOW_TEXT = 25,
    PDF_OP_UNDERLINE = 26,
};

// Operation 20's answer once the whole document has been handed out.
constexpr int PDF_DOCUMENT_COMPLETE = 4184;

extern "C" int rw_pdf_hook(PdfRequest* request, int operation);
using PdfHook = int (*)(PdfRequest* request, int operation);
