// A PDF output library that records the operations it is asked for, built
// under the real library's name (libVelPDF32.so) so that the PDF driver's
// load by name finds it when it is loaded first. It answers like the real
// one: the standard base fonts open, other names do not, and the document
// is one short piece.
#include <cstring>
#include <string>

#include "pdf_record.h"
#include "platform/pdf/pdfrequest.h"

namespace {

PdfRecord record;
int document_state = 0;

constexpr const char* kBaseFonts[] = {
    "Courier",     "Courier-Bold",     "Courier-Oblique",   "Courier-BoldOblique",
    "Helvetica",   "Helvetica-Bold",   "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold",       "Times-Italic",      "Times-BoldItalic",
    "Symbol",      "ZapfDingbats",
};

int open_font(PdfRequest* r) {
    const std::string name = r->font_name != nullptr ? r->font_name : "";
    record.opened.push_back(name);
    r->font_handle = 0;
    int handle = 1;
    for (const char* base : kBaseFonts) {
        if (name == base) r->font_handle = handle;
        ++handle;
    }
    return r->font_handle != 0 ? 0 : 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) PdfRecord* rw_pdf_record() { return &record; }

extern "C" __attribute__((visibility("default"))) int rw_pdf_hook(PdfRequest* r, int op) {
    record.operations.push_back(op);
    if (op == record.fail_operation && r->error_callback != nullptr)
        r->error_callback(record.error_code, record.error_detail, r->user);
    switch (op) {
    case PDF_OP_INITIALISE: return r->version != nullptr ? 0 : 1;
    case PDF_OP_NEW_DOCUMENT:
        r->state = &document_state;
        r->document = 1;
        return 0;
    case PDF_OP_ENCODING:
        record.encoding = r->encoding != nullptr ? r->encoding : "";
        return 0;
    case PDF_OP_OPEN_FONT: return open_font(r);
    case PDF_OP_LOAD_TRUETYPE:
    case PDF_OP_LOAD_TYPE1:
        record.loaded.push_back(r->font_file != nullptr ? r->font_file : "");
        r->loaded_name[0] = '\0';
        return 1;
    case PDF_OP_FONT_METRICS:
        r->underline_position = -100;
        return 0;
    case PDF_OP_MEASURE:
        r->text_width = r->text != nullptr ? 6.0f * static_cast<float>(std::strlen(r->text)) : 0;
        return 0;
    case PDF_OP_NEXT_PIECE: {
        if (op == record.fail_operation) {
            // A first piece, then the error.
            if (r->buffer == nullptr || r->buffer_size < 5) return 1;
            std::memcpy(r->buffer, "%PDF-", 5);
            r->buffer_size = 5;
            return static_cast<int>(record.error_code);
        }
        constexpr char kDocument[] = "%PDF-1.3\n%recorded\n";
        const int n = static_cast<int>(sizeof kDocument - 1);
        if (r->buffer == nullptr || r->buffer_size < n) return 1;
        std::memcpy(r->buffer, kDocument, static_cast<size_t>(n));
        r->buffer_size = n;
        return PDF_DOCUMENT_COMPLETE;
    }
    case PDF_OP_FREE:
        r->state = nullptr;
        r->document = 0;
        return 0;
    default: return 0;
    }
}
