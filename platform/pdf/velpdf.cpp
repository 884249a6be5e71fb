// VelPDF32: the PDF output library the report writer's PDF driver loads by
// name at run time, a small layer over libharu (see pdfrequest.h).
//
// libharu reports its errors through a handler; the library passes each to
// the request's error callback and goes on, so that a report never stops in
// the middle of a page. The finished document is saved into libharu's
// memory stream and handed out piece by piece by operation 20.
#include <hpdf.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/pdf/pdfrequest.h"

namespace {

// Holds what one document needs between calls of the entry. Operation 1 creates it and hands it to
// the request's state word, operation 4 deletes it. The fonts and images belong to libharu's
// document, so the vectors hold plain pointers that end with it. Entries are appended and not
// removed, which keeps a handle valid until the document is freed.
struct Document {
    HPDF_Doc pdf = nullptr;
    // The page the drawing operations act on; null before the first operation 0 and after one that
    // failed.
    HPDF_Page page = nullptr;
    std::vector<HPDF_Font> fonts;    // handle n is fonts[n - 1]
    std::vector<HPDF_Image> images;  // handle n is images[n - 1]
    std::string encoding;            // of the fonts opened from now on; "" their own
    // Set once the document has been written to the memory stream; what is drawn later does not
    // reach the pieces handed out.
    bool saved = false;
};

// The user data is the request itself, as given to HPDF_New. The callback is read from it at the
// time of the error, so a callback changed in the request takes effect at once. On return the
// failing libharu call still reports its failure to its caller.
void HPDF_STDCALL on_error(HPDF_STATUS code, HPDF_STATUS detail, void* data) {
    auto* request = static_cast<PdfRequest*>(data);
    if (request->error_callback != nullptr) request->error_callback(code, detail, request->user);
}

Document* document_of(PdfRequest* r) { return static_cast<Document*>(r->state); }

// A handle for a font of the document, or 0.
int font_handle(Document* d, HPDF_Font font) {
    // libharu gives back the same object when a font is asked for again in the same encoding, so
    // the search lets repeated opens share one handle. Handles start at 1, which leaves 0 free to
    // mean failure.
    if (font == nullptr) return 0;
    for (size_t i = 0; i < d->fonts.size(); ++i) {
        if (d->fonts[i] == font) return static_cast<int>(i + 1);
    }
    d->fonts.push_back(font);
    return static_cast<int>(d->fonts.size());
}

// A font of the document in the chosen encoding. The symbol fonts keep their
// own, and a font that refuses the encoding is taken in its own.
HPDF_Font open_font(Document* d, const char* name) {
    if (name == nullptr) return nullptr;
    const std::string font = name;
    if (!d->encoding.empty() && d->encoding != "StandardEncoding" && font != "Symbol" && font != "ZapfDingbats") {
        if (HPDF_Font found = HPDF_GetFont(d->pdf, name, d->encoding.c_str())) return found;
        // The refused lookup leaves its error recorded in the document; it is cleared so that it
        // is not taken for the failure of a later call. The error callback has already been told
        // of it, even if the font's own encoding then works.
        HPDF_ResetError(d->pdf);
    }
    return HPDF_GetFont(d->pdf, name, nullptr);
}

HPDF_Font font_of(Document* d, int handle) {
    return handle >= 1 && handle <= static_cast<int>(d->fonts.size()) ? d->fonts[static_cast<size_t>(handle) - 1]
                                                                        : nullptr;
}

// libharu gives no underline position: it is taken as half the font's
// descent below the baseline (a tenth of the size when the font has none).
int underline_position(HPDF_Font font) {
    // Metrics are in thousandths of the font size, with the descent negative. A descent of -207
    // gives -103, as integer division drops the fraction; a descent of 0 gives -100.
    const HPDF_INT descent = HPDF_Font_GetDescent(font);
    return descent < 0 ? descent / 2 : -100;
}

void set_loaded_name(PdfRequest* r, const char* name) {
    // strncpy writes no terminator when the name fills its limit, so the last byte is set by hand:
    // up to 127 characters are kept. A null name stores an empty string.
    std::strncpy(r->loaded_name, name != nullptr ? name : "", sizeof r->loaded_name - 1);
    r->loaded_name[sizeof r->loaded_name - 1] = '\0';
}

// Takes at most 4 bytes, the width of the result. The bytes 00 01 00 00 give 0x00010000 on a
// machine of either byte order.
uint32_t big_endian(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

// True when the file holds a TrueType table directory whose tables lie inside
// the file and include those libharu reads. libharu trusts the directory and
// reads out of bounds on a damaged one, so a file is checked before it is
// handed over.
bool truetype_directory_sound(const char* path) {
    std::FILE* f = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr) return false;
    std::vector<uint8_t> header(12);
    bool sound = std::fread(header.data(), 1, header.size(), f) == header.size();
    // Stays 0 if the seek fails, and ftell gives -1 on failure; the test for a size above 0
    // rejects both.
    long size = 0;
    if (sound && std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    const uint32_t version = sound ? big_endian(header.data(), 4) : 0;
    const uint32_t tables = sound ? big_endian(header.data() + 4, 2) : 0;
    sound = sound && (version == 0x00010000 || version == 0x74727565) && tables > 0 && size > 0;
    // The table count is a 16-bit field, so a damaged header can ask for at most 65535 * 16 bytes,
    // about 1 MB. After a failed header read the count is 0 and the vector is empty.
    std::vector<uint8_t> directory(static_cast<size_t>(tables) * 16);
    sound = sound && std::fseek(f, 12, SEEK_SET) == 0 &&
            std::fread(directory.data(), 1, directory.size(), f) == directory.size();
    std::fclose(f);
    if (!sound) return false;
    std::vector<std::string> found;
    for (uint32_t i = 0; i < tables; ++i) {
        const uint8_t* entry = directory.data() + static_cast<size_t>(i) * 16;
        // Held in 64 bits so that the sum cannot wrap: offset 0xFFFFFFF0 with length 0x20 would
        // come to 0x10 in 32 bits and pass the test.
        const uint64_t offset = big_endian(entry + 8, 4);
        const uint64_t length = big_endian(entry + 12, 4);
        if (offset + length > static_cast<uint64_t>(size)) return false;
        // The tag is four bytes with no terminator, hence the explicit length.
        found.emplace_back(reinterpret_cast<const char*>(entry), 4);
    }
    for (const char* needed : {"head", "maxp", "hhea", "hmtx", "loca", "glyf", "cmap", "name", "post", "OS/2"}) {
        bool present = false;
        for (const std::string& tag : found) present = present || tag == needed;
        if (!present) return false;
    }
    return true;
}

int next_piece(PdfRequest* r, Document* d) {
    // The first call writes the whole document to the stream and rewinds it; later calls go on
    // from the read position. Saving again would start the delivery over.
    if (!d->saved) {
        if (HPDF_SaveToStream(d->pdf) != HPDF_OK) return static_cast<int>(HPDF_GetError(d->pdf));
        HPDF_ResetStream(d->pdf);
        d->saved = true;
    }
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(r->buffer_size > 0 ? r->buffer_size : 0);
    const HPDF_STATUS status = HPDF_ReadFromStream(d->pdf, r->buffer, &size);
    // buffer_size is room on the way in and a count on the way out, so the caller must set it
    // again before each call. It is stored before the status is examined, because the last bytes
    // can arrive together with the complete answer.
    r->buffer_size = static_cast<int>(size);
    if (status == HPDF_STREAM_EOF) return PDF_DOCUMENT_COMPLETE;
    return status == HPDF_OK ? 0 : static_cast<int>(status);
}

int load_picture(PdfRequest* r, Document* d) {
    const PdfPicture* p = r->picture;
    // Cleared first, so that a failed load leaves no earlier handle behind.
    r->image = 0;
    if (p == nullptr || p->rgb == nullptr || p->width <= 0 || p->height <= 0 || p->bytes_per_row < p->width * 3)
        return 1;
    // libharu expects rows without padding. A picture 5 pixels wide with 16 bytes per row has 15
    // bytes copied from each row and the last one dropped. The sizes are widened before
    // multiplying so that a large picture does not overflow int.
    std::vector<HPDF_BYTE> rows(static_cast<size_t>(p->width) * 3 * static_cast<size_t>(p->height));
    for (int y = 0; y < p->height; ++y) {
        std::memcpy(rows.data() + static_cast<size_t>(y) * static_cast<size_t>(p->width) * 3,
                    p->rgb + static_cast<size_t>(y) * static_cast<size_t>(p->bytes_per_row),
                    static_cast<size_t>(p->width) * 3);
    }
    HPDF_Image image = HPDF_LoadRawImageFromMem(d->pdf, rows.data(), static_cast<HPDF_UINT>(p->width),
                                                static_cast<HPDF_UINT>(p->height), HPDF_CS_DEVICE_RGB, 8);
    if (image == nullptr) return 1;
    d->images.push_back(image);
    r->image = static_cast<int>(d->images.size());
    return 0;
}

HPDF_Date date_of(const PdfRequest* r) {
    HPDF_Date date{};
    date.year = r->date[0];
    date.month = r->date[1];
    date.day = r->date[2];
    date.hour = r->date[3];
    date.minutes = r->date[4];
    date.seconds = r->date[5];
    // The zone sign travels as a character code in the int array.
    date.ind = static_cast<char>(r->date[6]);
    date.off_hour = r->date[7];
    date.off_minutes = r->date[8];
    return date;
}

}  // namespace

// Dispatches one operation. Operations 11 and 1 work without a document; the others return 1 until
// operation 1 has succeeded. libharu keeps the request's address for its error handler, so the
// same request must stay in place until operation 4.
extern "C" __attribute__((visibility("default"))) int rw_pdf_hook(PdfRequest* r, int op) {
    if (r == nullptr) return 1;
    if (op == PDF_OP_INITIALISE) return r->version != nullptr ? 0 : 1;
    if (op == PDF_OP_NEW_DOCUMENT) {
        // Owned here until HPDF_New succeeds, so a failure frees it; release then passes ownership
        // to the state word.
        auto d = std::make_unique<Document>();
        d->pdf = HPDF_New(on_error, r);
        if (d->pdf == nullptr) return 1;
        r->state = d.release();
        r->document = 1;
        return 0;
    }
    Document* d = document_of(r);
    if (d == nullptr) return 1;
    HPDF_Page page = d->page;
    switch (op) {
    case PDF_OP_SET_UP:
        // libharu decides on compression as each page is added, so this belongs before the first
        // page.
        HPDF_SetCompressionMode(d->pdf, HPDF_COMP_ALL);
        return 0;
    case PDF_OP_NEW_PAGE:
        d->page = HPDF_AddPage(d->pdf);
        return d->page != nullptr ? 0 : 1;
    case PDF_OP_PAGE_SIZE:
        if (page == nullptr) return 1;
        HPDF_Page_SetWidth(page, r->width);
        HPDF_Page_SetHeight(page, r->height);
        return 0;
    case PDF_OP_ERROR_CALLBACK:
        HPDF_SetErrorHandler(d->pdf, on_error);
        return 0;
    case PDF_OP_ENCODING:
        d->encoding = r->encoding != nullptr ? r->encoding : "";
        return 0;
    case PDF_OP_OPEN_FONT:
        // The encoding chosen by operation 23 applies here, at opening; handles given out earlier
        // keep theirs.
        r->font_handle = font_handle(d, open_font(d, r->font_name));
        return r->font_handle != 0 ? 0 : 1;
    case PDF_OP_LOAD_TRUETYPE: {
        // Emptied before the check, so that a rejected file does not leave the previous font's
        // name in the request.
        set_loaded_name(r, nullptr);
        if (!truetype_directory_sound(r->font_file)) {
            // libharu has not seen the file, so the error is raised by hand and reaches the driver
            // by the same route as libharu's own.
            on_error(HPDF_TTF_INVALID_FOMAT, 0, r);
            return 1;
        }
        const char* name = HPDF_LoadTTFontFromFile(d->pdf, r->font_file, HPDF_TRUE);
        set_loaded_name(r, name);
        return name != nullptr ? 0 : 1;
    }
    case PDF_OP_LOAD_TYPE1: {
        const char* name = HPDF_LoadType1FontFromFile(d->pdf, r->metrics_file, r->font_file);
        set_loaded_name(r, name);
        return name != nullptr ? 0 : 1;
    }
    case PDF_OP_FONT_METRICS: {
        HPDF_Font font = font_of(d, r->font_handle);
        if (font == nullptr) return 1;
        r->underline_position = underline_position(font);
        return 0;
    }
    case PDF_OP_SELECT_FONT: {
        HPDF_Font font = font_of(d, r->current_font);
        if (font == nullptr || page == nullptr) return 1;
        // Converted before dividing to keep half points: 210 twentieths become 10.5 points.
        return HPDF_Page_SetFontAndSize(page, font, static_cast<HPDF_REAL>(r->current_size) / 20) == HPDF_OK ? 0 : 1;
    }
    case PDF_OP_MEASURE:
        // Measured in the page's current font, so operation 17 must come first. Without a page or
        // text the width is 0 and the call still succeeds.
        r->text_width = page != nullptr && r->text != nullptr ? HPDF_Page_TextWidth(page, r->text) : 0;
        return 0;
    case PDF_OP_SHOW_TEXT:
        if (page == nullptr || r->text == nullptr) return 1;
        // libharu accepts text output only between these two calls, and path drawing only outside
        // them; a page left in text mode would refuse the lines that follow.
        HPDF_Page_BeginText(page);
        HPDF_Page_TextOut(page, r->x1, r->y1, r->text);
        HPDF_Page_EndText(page);
        return 0;
    case PDF_OP_UNDERLINE:
        if (page == nullptr) return 1;
        HPDF_Page_MoveTo(page, r->x1, r->y1);
        // Both ends use y1, so the line is level; y2 is not read.
        HPDF_Page_LineTo(page, r->x2, r->y1);
        HPDF_Page_Stroke(page);
        return 0;
    case PDF_OP_LINK: {
        if (page == nullptr || r->link == nullptr) return 1;
        const HPDF_Rect rect{r->x1, r->y1, r->x2, r->y2};
        HPDF_Annotation link = HPDF_Page_CreateURILinkAnnot(page, rect, r->link);
        // A border width of 0 keeps a frame from being drawn round the linked area.
        if (link != nullptr) HPDF_LinkAnnot_SetBorderStyle(link, 0, 0, 0);
        return link != nullptr ? 0 : 1;
    }
    case PDF_OP_LINE_WIDTH: return page != nullptr && HPDF_Page_SetLineWidth(page, r->line_width) == HPDF_OK ? 0 : 1;
    // Operations 16, 14 and 19 build one path between them: move, then lines, then the stroke that
    // paints it.
    case PDF_OP_MOVE_TO: return page != nullptr && HPDF_Page_MoveTo(page, r->line_x, r->line_y) == HPDF_OK ? 0 : 1;
    case PDF_OP_LINE_TO: return page != nullptr && HPDF_Page_LineTo(page, r->line_x, r->line_y) == HPDF_OK ? 0 : 1;
    case PDF_OP_STROKE: return page != nullptr && HPDF_Page_Stroke(page) == HPDF_OK ? 0 : 1;
    case PDF_OP_LOAD_PICTURE: return load_picture(r, d);
    case PDF_OP_DRAW_IMAGE: {
        if (page == nullptr || r->image < 1 || r->image > static_cast<int>(d->images.size())) return 1;
        return HPDF_Page_DrawImage(page, d->images[static_cast<size_t>(r->image) - 1], r->x1, r->y1, r->width,
                                   r->height) == HPDF_OK
                   ? 0
                   : 1;
    }
    case PDF_OP_ERROR_RESET:
        HPDF_ResetError(d->pdf);
        return 0;
    case PDF_OP_INFO: {
        // Any key other than 3 sets the title.
        const HPDF_InfoType key = r->info_key == 3 ? HPDF_INFO_CREATOR : HPDF_INFO_TITLE;
        return HPDF_SetInfoAttr(d->pdf, key, r->info_text != nullptr ? r->info_text : "") == HPDF_OK ? 0 : 1;
    }
    case PDF_OP_DATE: return HPDF_SetInfoDateAttr(d->pdf, HPDF_INFO_CREATION_DATE, date_of(r)) == HPDF_OK ? 0 : 1;
    case PDF_OP_NEXT_PIECE: return next_piece(r, d);
    case PDF_OP_FREE:
        // Frees the pages, fonts and images with the document, so all handles end here. The
        // cleared state word makes later operations return 1 instead of reaching freed memory.
        HPDF_Free(d->pdf);
        delete d;
        r->state = nullptr;
        r->document = 0;
        return 0;
    default: return 1;
    }
}
