// The report metafile writer (the "rwmetafile" driver) and reader; the format
// is described in rwmetafile.h.
#include "report/rwmetafile.h"

#include "report/rwgui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/osfile.h"
#include "platform/littleendian.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwfiles.h"
#include "report/rwhtml.h"
#include "report/rwservice.h"
#include "report/rwviewer.h"
#include "report/rwwidgetprops.h"

namespace {

constexpr uint8_t kMagic[4] = {0x52, 0x57, 0x06, 0x03};
constexpr int kPageLength = 36;
constexpr int kImageHeader = 10;
constexpr int RW_MSG_METAFILE_NAME = 78;

// ---- Little-endian fields ---------------------------------------------------------

class LeBytes {
public:
    LeBytes& i16(int value) {
        le_append_u16(data_, static_cast<uint32_t>(value));
        return *this;
    }
    LeBytes& i32(int32_t value) {
        le_append_u32(data_, static_cast<uint32_t>(value));
        return *this;
    }
    LeBytes& bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        data_.insert(data_.end(), b, b + n);
        return *this;
    }
    const std::vector<uint8_t>& data() const { return data_; }

private:
    std::vector<uint8_t> data_;
};

// A bounded cursor over the data of one record: a read past its end sets
// the failure flag and yields 0.
class LeCursor {
public:
    LeCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int i16() {
        if (!need(2)) return 0;
        const auto v = static_cast<int16_t>(le_get_u16(data_, pos_));
        pos_ += 2;
        return v;
    }
    unsigned u16() { return static_cast<uint16_t>(i16()); }
    int32_t i32() {
        if (!need(4)) return 0;
        const auto v = static_cast<int32_t>(le_get_u32(data_, pos_));
        pos_ += 4;
        return v;
    }
    // n bytes as a new terminated text; null (and failure) when they are not there.
    char* text(int n) {
        if (n < 0 || !need(static_cast<size_t>(n))) {
            failed_ = true;
            return nullptr;
        }
        char* t = rw_strndup(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += static_cast<size_t>(n);
        return t;
    }
    bool failed() const { return failed_; }

private:
    bool need(size_t n) {
        if (failed_ || size_ - pos_ < n) {
            failed_ = true;
            return false;
        }
        return true;
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// ---- Writer -------------------------------------------------------------------------

struct PictureEntry {
    std::string name;
    long offset;
};

struct MetafileWriter {
    std::FILE* stream = nullptr;
    long page_pos = 0;        // position of the current page record's data; 0 before the first
    int mode = 0;             // 0 named output file, 1 preview (temporary) file
    char* temp_name = nullptr;
    std::vector<PictureEntry> pictures;   // sorted by name
    MetafileWriter* shared = nullptr;     // the parent's writer of a sub-output
    bool failed = false;
};

bool write_bytes(MetafileWriter* w, const std::vector<uint8_t>& bytes) {
    if (w->failed) return false;
    if (bytes.empty()) return true;
    if (std::fwrite(bytes.data(), 1, bytes.size(), w->stream) != bytes.size()) w->failed = true;
    return !w->failed;
}

bool write_record(MetafileWriter* w, int tag, const std::vector<uint8_t>& data) {
    LeBytes head;
    head.i16(tag).i16(static_cast<int>(data.size()));
    return write_bytes(w, head.data()) && write_bytes(w, data);
}

// Patches an i32 at a position and returns to the end.
bool patch_i32(MetafileWriter* w, long position, int32_t value) {
    if (w->failed) return false;
    const long here = std::ftell(w->stream);
    LeBytes b;
    b.i32(value);
    if (here < 0 || std::fseek(w->stream, position, SEEK_SET) != 0 || !write_bytes(w, b.data()) ||
        std::fseek(w->stream, here, SEEK_SET) != 0)
        w->failed = true;
    return !w->failed;
}

MetafileWriter* metafile_writer_of(RwHandle device) {
    void* data = nullptr;
    rw_device_query(device, RW_DQ_DRIVER_DATA, &data);
    auto* w = static_cast<MetafileWriter*>(data);
    return w != nullptr && w->shared != nullptr ? w->shared : w;
}

int writer_open(RwHandle device, void** slot) {
    const char* name = nullptr;
    void* parent = nullptr;
    rw_device_query(device, RW_DQ_OUTPUT_FILE, &name);
    rw_device_query(device, RW_DQ_PARENT_DATA, &parent);
    auto* w = new MetafileWriter;
    if (name != nullptr && *name != '\0') {
        w->stream = sys_fopen(name, SYS_FOPEN_WB);
        if (w->stream == nullptr) {
            rw_error_context(RW_SLOT_FILE, name);
            rw_error(rw_code(1, RW_CTX_FILE, RW_MSG_CREATE));
        }
    } else if (parent != nullptr) {
        auto* p = static_cast<MetafileWriter*>(parent);
        w->shared = p->shared != nullptr ? p->shared : p;
        *slot = w;
        return 0;
    } else if (rw_widget_prop_in_web() != 0) {
        // Deployed to the web there is no viewer for a preview file, and
        // nothing here takes a metafile over from the web server: an output
        // file must be named.
        rw_error_context(RW_SLOT_FILE, "");
        rw_error(rw_code(1, RW_CTX_NONE, RW_MSG_METAFILE_NAME));
    } else {
        // No name: a preview file of the report writer's own, created under
        // its final name.
        w->mode = 1;
        w->stream = rw_temp_open(".rwm", &w->temp_name);
        if (w->stream == nullptr) {
            rw_error_context(RW_SLOT_FILE, "");
            rw_error(rw_code(1, RW_CTX_NONE, RW_MSG_METAFILE_NAME));
        }
    }
    LeBytes magic;
    magic.bytes(kMagic, sizeof kMagic);
    if (w->stream == nullptr || !write_bytes(w, magic.data())) {
        if (w->stream != nullptr) std::fclose(w->stream);
        if (w->temp_name != nullptr) std::remove(w->temp_name);
        rw_free(w->temp_name);
        delete w;
        *slot = nullptr;
        return 1;
    }
    PageSettings* page = nullptr;
    rw_device_query(device, RW_DQ_PAGE, &page);
    // Marked as the driver's defaults: a page counted in lines keeps all its
    // lines here as on the other drivers.
    if (page != nullptr) rw_page_default_margins(page, RW_METAFILE_MARGIN, RW_UNIT_INCHES);
    *slot = w;
    if (w->mode == 1) {
        // The viewer shows the preview file while the report writes it, and
        // deletes it when it closes it.
        std::fflush(w->stream);
        viewer_open_file(w->temp_name, 1);
    }
    return 0;
}

// Closes the writer; a preview that wrote no page tells the viewer the
// report's title (the device's).
int writer_close(void** slot, const char* title) {
    auto* w = static_cast<MetafileWriter*>(*slot);
    *slot = nullptr;
    if (w == nullptr) return 0;
    if (w->shared != nullptr) {   // the parent's writer goes on
        delete w;
        return 0;
    }
    if (w->page_pos != 0) write_record(w, RW_MF_END_PAGE, {});
    if (std::fclose(w->stream) != 0) w->failed = true;
    int result = w->failed ? 1 : 0;
    if (w->mode == 1 && w->page_pos == 0) viewer_preview_title(title);
    if (w->mode == 1 && viewer_preview_step(3) != 0) result = 1;
    rw_free(w->temp_name);
    delete w;
    return result;
}

// The page record's fields. Returned as the builder itself, not as a copy of
// its bytes: a vector copied out of it here and freed in the caller makes
// GCC 12 at -O2 warn of a free of a non-heap pointer (a false alarm).
LeBytes page_bytes(const PageSettings* g) {
    LeBytes b;
    b.i32(0).i16(g->unit_flags).i16((g->orientation & 3) | (g->duplex + 2) << 2);
    b.i32(g->width).i32(g->height).i32(g->left).i32(g->right).i32(g->top).i32(g->bottom);
    b.i16(g->char_width).i16(g->line_height);
    return b;
}

// The web data record that follows a page or item record, when it has any.
bool write_web_data(MetafileWriter* w, const void* web_data) {
    if (web_data == nullptr) return !w->failed;
    return write_record(w, RW_MF_WEB, webdata_record(static_cast<const WebData*>(web_data)));
}

int writer_begin_page(RwHandle device, const PageSettings* g) {
    MetafileWriter* w = metafile_writer_of(device);
    if (w == nullptr) return 1;
    if (w->page_pos == 0) {
        const char* title = nullptr;
        rw_device_query(device, RW_DQ_TITLE, &title);
        const std::string text = title != nullptr ? title : "Untitled";
        LeBytes b;
        b.bytes(text.c_str(), text.size() + 1);
        write_record(w, RW_MF_TITLE, b.data());
    }
    LeBytes head;
    head.i16(RW_MF_PAGE).i16(kPageLength);
    if (!write_bytes(w, head.data())) return 1;
    w->page_pos = std::ftell(w->stream);
    if (!write_bytes(w, page_bytes(g).data())) return 1;
    return write_web_data(w, g->web_data) ? 0 : 1;
}

int writer_end_page(RwHandle device) {
    MetafileWriter* w = metafile_writer_of(device);
    if (w == nullptr) return 1;
    write_record(w, RW_MF_END_PAGE, {});
    if (!w->failed && w->page_pos != 0) patch_i32(w, w->page_pos, static_cast<int32_t>(std::ftell(w->stream)));
    // Every finished page is flushed, so that a reader of the file (the
    // viewer while the report runs) finds it after a rescan.
    if (!w->failed && std::fflush(w->stream) != 0) w->failed = true;
    if (w->failed) return 1;
    return w->mode == 1 ? viewer_preview_step(2) : 0;
}

void put_prefix(LeBytes& b, RwHandle device, const OutputItem* item) {
    int position = 0;
    rw_device_query(device, RW_DQ_POSITION, &position);
    b.i32(position).i16(item->hscale).i16(item->vscale).i16(item->offset).i16(item->placement);
    b.i32(item->x).i32(item->y).i32(item->width).i32(item->height);
}

// The image offset of a picture: the earlier one for a name already written,
// else the candidate, which the name then keeps.
long picture_offset(MetafileWriter* w, const char* name, long candidate) {
    auto& list = w->pictures;
    const std::string key = name != nullptr ? name : "";
    auto at = std::lower_bound(list.begin(), list.end(), key,
                               [](const PictureEntry& e, const std::string& k) { return e.name < k; });
    if (at != list.end() && at->name == key) return at->offset;
    list.insert(at, PictureEntry{key, candidate});
    return candidate;
}

// The image block's header: bytes per row, width, height, colour count and
// bits per pixel.
LeBytes image_header(const RwPicture* p) {
    LeBytes b;
    b.i16(p->bytes_per_row).i16(p->width).i16(p->height).i16(p->colours).i16(p->bits);
    return b;
}

std::vector<uint8_t> image_block(const RwPicture* p) {
    LeBytes b;
    if (p == nullptr || p->pixels == nullptr || (p->flags & 1) != 0) {
        b.i16(0).i16(0).i16(0).i16(0).i16(0);
        return b.data();
    }
    b = image_header(p);
    if (p->colours > 0 && p->palette != nullptr) b.bytes(p->palette, static_cast<size_t>(p->colours) * 4);
    b.bytes(p->pixels, static_cast<size_t>(p->bytes_per_row) * static_cast<size_t>(p->height));
    return b.data();
}

int metafile_write_text(MetafileWriter* w, RwHandle device, const OutputItem* item) {
    const auto* run = static_cast<const TextRun*>(item->payload);
    const char* text = run->text != nullptr ? run->text : "";
    const size_t n = std::min(std::strlen(text), static_cast<size_t>(std::max(item->length, 0)));
    const size_t m = run->font_name != nullptr ? std::strlen(run->font_name) : 0;
    LeBytes b;
    put_prefix(b, device, item);
    b.i16(static_cast<int>(n)).bytes(text, n).i16(static_cast<int>(m)).bytes(run->font_name, m);
    b.i32(run->flags).i16(run->size);
    return write_record(w, RW_MF_TEXT, b.data()) ? 0 : 1;
}

int write_box(MetafileWriter* w, RwHandle device, const OutputItem* item) {
    const auto* box = static_cast<const RwBox*>(item->payload);
    LeBytes b;
    put_prefix(b, device, item);
    b.i16(box->kind).i16(box->style);
    return write_record(w, RW_MF_BOX, b.data()) ? 0 : 1;
}

int write_picture(MetafileWriter* w, RwHandle device, const OutputItem* item) {
    const auto* pic = static_cast<const RwPicturePayload*>(item->payload);
    const char* name = pic->name != nullptr ? pic->name : "";
    const size_t n = std::strlen(name);
    LeBytes b;
    put_prefix(b, device, item);
    b.i16(static_cast<int>(n)).bytes(name, n);
    // The candidate is the position right after the record's offset field.
    const long candidate = std::ftell(w->stream) + 4 + static_cast<long>(b.data().size()) + 4;
    const long offset = picture_offset(w, name, candidate);
    b.i32(static_cast<int32_t>(offset));
    if (!write_record(w, RW_MF_PICTURE, b.data())) return 1;
    if (offset != candidate) return 0;
    const RwPicture* p = pic->picture;
    if (p != nullptr && (p->flags & 1) != 0 && rw_gui_hook() != nullptr) {
        // A picture the Windows side holds: the header here, its palette and
        // rows written by the Windows side.
        // A bitmap the Windows side cannot read gives the empty block, as a
        // picture without pixels does: its header has the same size.
        const long header_at = std::ftell(w->stream);
        if (!write_bytes(w, image_header(p).data())) return 1;
        RwGuiImageStream request{w->stream, const_cast<RwPicturePayload*>(pic)};
        const int written = rw_gui_call(RW_GUI_IMAGE_WRITE, 0, &request);
        if (written == 2 && header_at >= 0 && std::fseek(w->stream, header_at, SEEK_SET) == 0)
            return write_bytes(w, image_block(p)) ? 0 : 1;
        if (written != 0) w->failed = true;
        return w->failed ? 1 : 0;
    }
    return write_bytes(w, image_block(p)) ? 0 : 1;
}

int write_graph(MetafileWriter* w, RwHandle device, const OutputItem* item) {
    const auto* graph = static_cast<const RwGraphPayload*>(item->payload);
    const char* name = graph->name != nullptr ? graph->name : "";
    const size_t n = std::strlen(name);
    LeBytes b;
    put_prefix(b, device, item);
    b.i16(static_cast<int>(n)).bytes(name, n).i32(0);
    if (!write_record(w, RW_MF_GRAPH, b.data())) return 1;
    const long count_at = std::ftell(w->stream) - 4;
    long copied = 0;
    if (std::FILE* chart = *name != '\0' ? sys_fopen(name, SYS_FOPEN_RB) : nullptr) {
        uint8_t piece[80];
        size_t got = 0;
        while (!w->failed && (got = std::fread(piece, 1, sizeof piece, chart)) > 0) {
            write_bytes(w, std::vector<uint8_t>(piece, piece + got));
            copied += static_cast<long>(got);
        }
        std::fclose(chart);
        std::remove(name);
    }
    if (copied > 0) patch_i32(w, count_at, static_cast<int32_t>(copied));
    return w->failed ? 1 : 0;
}

int writer_item(RwHandle device, const OutputItem* item) {
    MetafileWriter* w = metafile_writer_of(device);
    if (w == nullptr || item == nullptr || item->payload == nullptr) return w == nullptr ? 1 : 0;
    int result = 0;
    if (item->flags & RW_ITEM_BOX) {
        result = write_box(w, device, item);
    } else if (item->flags & RW_ITEM_TEXT) {
        result = metafile_write_text(w, device, item);
    } else if (item->flags & RW_ITEM_PICTURE) {
        result = write_picture(w, device, item);
    } else if (item->flags & RW_ITEM_CHART) {
        result = write_graph(w, device, item);
    } else {
        return 0;
    }
    if (result != 0) return result;
    return write_web_data(w, item->web_data) ? 0 : 1;
}

}  // namespace

int rw_metafile_driver(RwHandle device, int op, void* arg) {
    switch (op) {
    case RW_DRV_OPEN: return writer_open(device, static_cast<void**>(arg));
    case RW_DRV_CLOSE: {
        const char* title = nullptr;
        rw_device_query(device, RW_DQ_TITLE, &title);
        return writer_close(static_cast<void**>(arg), title);
    }
    case RW_DRV_END_BAND: {
        MetafileWriter* w = metafile_writer_of(device);
        return w != nullptr && write_record(w, RW_MF_END_BAND, {}) ? 0 : 1;
    }
    case RW_DRV_END_PAGE: return writer_end_page(device);
    case RW_DRV_BEGIN_PAGE: return writer_begin_page(device, static_cast<const PageSettings*>(arg));
    case RW_DRV_ITEM: {
        const int result = writer_item(device, static_cast<const OutputItem*>(arg));
        // A preview file is written while the viewer shows it; other files
        // show their progress in the status window.
        const MetafileWriter* w = metafile_writer_of(device);
        if (result != 0 || w == nullptr) return result;
        if (w->mode == 1) return viewer_preview_step(1);
        return rw_device_status(device, "Metafile");
    }
    default: return 0;
    }
}

// ---- Reader -------------------------------------------------------------------------

struct MetafileReader {
    std::string name;
    std::FILE* stream = nullptr;
    long size = 0;
    char* title = nullptr;
    std::vector<MetafilePage> pages;
    int current = 0;
    bool error = false;
};

namespace {

struct Record {
    int tag = 0;
    long start = 0;   // offset of the record header
    std::vector<uint8_t> data;
};

// Reads the record at the stream's position. 0; 1 at a clean end of file;
// -1 when the record is cut short or its length is negative.
int read_record(MetafileReader* r, Record* out) {
    out->start = std::ftell(r->stream);
    uint8_t head[4];
    const size_t got = std::fread(head, 1, 4, r->stream);
    if (got == 0) return 1;
    if (got < 4) return -1;
    out->tag = static_cast<int16_t>(head[0] | head[1] << 8);
    const int length = static_cast<int16_t>(head[2] | head[3] << 8);
    if (length < 0 || length > r->size - out->start - 4) return -1;
    out->data.resize(static_cast<size_t>(length));
    if (length > 0 && std::fread(out->data.data(), 1, out->data.size(), r->stream) != out->data.size()) return -1;
    return 0;
}

// The settings of a page record's data; false when it is not 36 bytes.
bool parse_page(const Record& rec, MetafilePage* page) {
    if (rec.tag != RW_MF_PAGE || rec.data.size() != static_cast<size_t>(kPageLength)) return false;
    LeCursor c(rec.data.data(), rec.data.size());
    *page = MetafilePage{};
    page->offset = rec.start;
    page->next = c.i32();
    PageSettings& g = page->settings;
    g.unit_flags = c.i16();
    const int bits = c.i16();
    g.orientation = bits & 3;
    if (g.orientation > 1) g.orientation = -1;
    const int duplex = (bits >> 2) & 7;
    g.duplex = duplex <= 1 ? -1 : duplex - 2;
    g.width = c.i32();
    g.height = c.i32();
    g.left = c.i32();
    g.right = c.i32();
    g.top = c.i32();
    g.bottom = c.i32();
    g.char_width = c.i16();
    g.line_height = c.i16();
    return !c.failed();
}

bool seek(MetafileReader* r, long offset) { return std::fseek(r->stream, offset, SEEK_SET) == 0; }

// The web data of a record 9 at the stream's position into *out (null when
// the next record is another, or is cut short: it is left to be read, and
// reported, by whoever reads on). false when a web data record is damaged.
bool read_web_data(MetafileReader* r, WebData** out) {
    *out = nullptr;
    const long here = std::ftell(r->stream);
    Record rec;
    if (read_record(r, &rec) != 0 || rec.tag != RW_MF_WEB) {
        seek(r, here);
        return true;
    }
    *out = webdata_read(rec.data.data(), rec.data.size());
    return *out != nullptr;
}

void free_page_web_data(std::vector<MetafilePage>& pages) {
    for (MetafilePage& page : pages) {
        webdata_free(static_cast<WebData*>(page.settings.web_data));
        page.settings.web_data = nullptr;
    }
}

// Builds the page index. false when the magic differs or the chain of pages
// is damaged.
bool scan(MetafileReader* r) {
    std::fseek(r->stream, 0, SEEK_END);
    r->size = std::ftell(r->stream);
    uint8_t magic[4];
    if (!seek(r, 0) || std::fread(magic, 1, 4, r->stream) != 4 || std::memcmp(magic, kMagic, 4) != 0) return false;
    char* title = nullptr;
    std::vector<MetafilePage> pages;
    Record rec;
    int status = read_record(r, &rec);
    if (status == 0 && rec.tag == RW_MF_TITLE) {
        title = rw_strndup(reinterpret_cast<const char*>(rec.data.data()), static_cast<int>(rec.data.size()));
        status = read_record(r, &rec);
    }
    bool ok = status >= 0;
    while (ok && status == 0 && rec.tag == RW_MF_PAGE) {
        MetafilePage page;
        WebData* web = nullptr;
        if (!parse_page(rec, &page) || !read_web_data(r, &web)) {
            ok = false;
            break;
        }
        page.settings.web_data = web;
        pages.push_back(page);
        // An open page (offset 0) is the last of the index; one whose end is
        // not yet in the file is the last too. An offset that does not lie
        // beyond the page's own record is damage.
        if (page.next <= 0 || page.next >= r->size) break;
        if (page.next <= rec.start + 4 + kPageLength) {
            ok = false;
            break;
        }
        if (!seek(r, page.next)) break;
        status = read_record(r, &rec);
        if (status < 0) ok = false;
    }
    if (!ok) {
        free_page_web_data(pages);
        rw_free(title);
        return false;
    }
    rw_free(r->title);
    r->title = title;
    free_page_web_data(r->pages);
    r->pages = std::move(pages);
    if (r->current < 1 || r->current > static_cast<int>(r->pages.size()))
        r->current = r->pages.empty() ? 0 : 1;
    if (r->current > 0) seek(r, r->pages[static_cast<size_t>(r->current) - 1].offset);
    return true;
}

// With the Windows side installed, it reads the palette and rows that follow
// the block's header into a picture of its own form; true when it did.
// Otherwise the stream is back behind the header for the plain reading.
bool read_held_image(MetafileReader* r, long offset, RwPicture* picture) {
    if (rw_gui_hook() == nullptr) return false;
    RwPicturePayload payload{nullptr, picture};
    RwGuiImageStream request{r->stream, &payload};
    if (rw_gui_call(RW_GUI_IMAGE_READ, 0, &request) == 0 && (picture->flags & 1) != 0) return true;
    seek(r, offset + kImageHeader);
    return false;
}

// Reads the image block at offset into *out (null when the block is empty
// or cannot be read). A block right behind its record (the first item of a
// picture) is passed over; a block of an earlier item is read where it lies
// and the stream returns. false when a block behind its record does not fit
// into the rest of the file, since the next record cannot be found then.
bool read_image(MetafileReader* r, long offset, RwPicture** out) {
    *out = nullptr;
    const long back = std::ftell(r->stream);
    const bool behind = offset == back;
    uint8_t head[kImageHeader];
    if (offset < 0 || offset > r->size - kImageHeader || !seek(r, offset) ||
        std::fread(head, 1, sizeof head, r->stream) != sizeof head) {
        seek(r, back);
        return !behind;
    }
    LeCursor c(head, sizeof head);
    const long bytes_per_row = c.u16();
    const long width = c.u16();
    const long height = c.u16();
    const long colours = c.u16();
    const long bits = c.u16();
    const long palette = colours * 4;
    const long rows = bytes_per_row * height;
    const long rest = r->size - offset - kImageHeader;
    if (palette + rows > rest) {
        seek(r, back);
        return !behind;
    }
    if (width > 0 && height > 0 && bytes_per_row > 0) {
        auto* picture = static_cast<RwPicture*>(rw_alloc(sizeof(RwPicture)));
        if (picture != nullptr) {
            *picture = RwPicture{static_cast<int>(bytes_per_row), static_cast<int>(height), static_cast<int>(width),
                                 static_cast<int>(colours), static_cast<int>(bits), nullptr, nullptr, 0};
        }
        if (picture != nullptr && read_held_image(r, offset, picture)) {
            *out = picture;
        } else if (picture != nullptr) {
            // Plain palette and rows.
            if (palette > 0) picture->palette = static_cast<uint8_t*>(rw_alloc(static_cast<size_t>(palette)));
            picture->pixels = static_cast<uint8_t*>(rw_alloc(static_cast<size_t>(rows)));
            const bool read_palette =
                palette == 0 || (picture->palette != nullptr && std::fread(picture->palette, 1, static_cast<size_t>(palette),
                                                                           r->stream) == static_cast<size_t>(palette));
            const bool read_rows = picture->pixels != nullptr &&
                                   std::fread(picture->pixels, 1, static_cast<size_t>(rows), r->stream) ==
                                       static_cast<size_t>(rows);
            if (read_palette && read_rows) {
                *out = picture;
            } else {
                rw_picture_free(picture);
            }
        }
    }
    seek(r, behind ? offset + kImageHeader + palette + rows : back);
    return true;
}

// Copies the graph bytes that follow a record into a new temporary file; its
// name, or null (the bytes are skipped). false when the count runs past the
// end of the file.
bool read_graph(MetafileReader* r, long count, char** name) {
    *name = nullptr;
    const long here = std::ftell(r->stream);
    if (count < 0 || count > r->size - here) return false;
    if (count == 0) return true;
    char* temp = nullptr;
    std::FILE* out = rw_temp_open(".v", &temp);
    std::vector<uint8_t> piece(8192);
    long left = count;
    bool ok = true;
    while (left > 0) {
        const size_t want = static_cast<size_t>(std::min<long>(left, static_cast<long>(piece.size())));
        if (std::fread(piece.data(), 1, want, r->stream) != want) {
            ok = false;
            break;
        }
        if (out != nullptr && std::fwrite(piece.data(), 1, want, out) != want) ok = false;
        left -= static_cast<long>(want);
    }
    if (out != nullptr && std::fclose(out) != 0) ok = false;
    if (out != nullptr && ok) {
        *name = temp;
    } else {
        if (temp != nullptr) std::remove(temp);
        rw_free(temp);
        if (out == nullptr) ok = left == 0;
    }
    return ok;
}

// Parses an item record into rec_item. false when the record is damaged.
bool parse_item(MetafileReader* r, const Record& rec, MetafileItem* out) {
    LeCursor c(rec.data.data(), rec.data.size());
    *out = MetafileItem{};
    OutputItem& item = out->item;
    out->band = c.i32();
    item.hscale = c.i16();
    item.vscale = c.i16();
    item.offset = c.i16();
    item.placement = c.i16();
    item.x = c.i32();
    item.y = c.i32();
    item.width = c.i32();
    item.height = c.i32();
    switch (rec.tag) {
    case RW_MF_TEXT: {
        auto* run = static_cast<TextRun*>(rw_alloc(sizeof(TextRun)));
        if (run == nullptr) return false;
        item.flags = RW_ITEM_TEXT;
        item.payload = run;
        const int n = c.i16();
        run->text = c.text(n);
        const int m = c.i16();
        run->font_name = m > 0 ? c.text(m) : nullptr;
        run->flags = c.i32();
        run->size = c.i16();
        item.length = n;
        break;
    }
    case RW_MF_BOX: {
        auto* box = static_cast<RwBox*>(rw_alloc(sizeof(RwBox)));
        if (box == nullptr) return false;
        item.flags = RW_ITEM_BOX;
        item.payload = box;
        box->kind = c.i16();
        box->style = c.i16();
        break;
    }
    case RW_MF_PICTURE: {
        auto* pic = static_cast<RwPicturePayload*>(rw_alloc(sizeof(RwPicturePayload)));
        if (pic == nullptr) return false;
        item.flags = RW_ITEM_PICTURE;
        item.payload = pic;
        pic->name = c.text(c.i16());
        const long offset = c.i32();
        if (c.failed() || !read_image(r, offset, &pic->picture)) return false;
        break;
    }
    default: {
        auto* graph = static_cast<RwGraphPayload*>(rw_alloc(sizeof(RwGraphPayload)));
        if (graph == nullptr) return false;
        item.flags = RW_ITEM_CHART;
        item.payload = graph;
        char* chart = c.text(c.i16());
        rw_free(chart);
        const long count = c.i32();
        if (c.failed() || !read_graph(r, count, &graph->name)) return false;
        graph->bytes = static_cast<int>(count);
        break;
    }
    }
    return !c.failed();
}

// The temporary copy of a graph item's chart file belongs to the reader that
// made it: once the callback returned it is deleted, whether the callback
// drew the chart, skipped the item or converted it (a conversion deletes the
// copy itself). A callback that keeps the file beyond its return takes its
// name out of the payload and deletes the file when done with it.
void chart_copy_release(OutputItem* item) {
    auto* graph = static_cast<RwGraphPayload*>(item->payload);
    if (graph != nullptr && graph->name != nullptr) std::remove(graph->name);
}

// Reads one record and hands it to the callback. 0 to go on, 1 when the
// callback stopped, -1 on damage or a short file, 2 at the end of the file.
int play_record(MetafileReader* r, MetafileCallback callback, void* data, int* tag, bool pass_end) {
    Record rec;
    const int status = read_record(r, &rec);
    if (status != 0) return status > 0 ? 2 : -1;
    *tag = rec.tag;
    switch (rec.tag) {
    case RW_MF_PAGE: {
        MetafilePage page;
        WebData* web = nullptr;
        if (!parse_page(rec, &page) || !read_web_data(r, &web)) return -1;
        page.settings.web_data = web;
        const int answer = callback(rec.tag, &page, data);
        webdata_free(web);
        return answer != 0 ? 1 : 0;
    }
    case RW_MF_TEXT:
    case RW_MF_BOX:
    case RW_MF_PICTURE:
    case RW_MF_GRAPH: {
        MetafileItem item;
        WebData* web = nullptr;
        const bool ok = parse_item(r, rec, &item) && read_web_data(r, &web);
        item.item.web_data = web;
        const int answer = ok ? callback(rec.tag, &item, data) : 0;
        if (rec.tag == RW_MF_GRAPH) chart_copy_release(&item.item);
        rw_item_free(&item.item);
        if (!ok) return -1;
        return answer != 0 ? 1 : 0;
    }
    case RW_MF_END_PAGE:
        if (!pass_end) return 0;
        return callback(rec.tag, nullptr, data) != 0 ? 1 : 0;
    default: return callback(rec.tag, nullptr, data) != 0 ? 1 : 0;
    }
}

}  // namespace

MetafileReader* metafile_open(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    auto* r = new MetafileReader;
    r->name = name;
    r->stream = sys_fopen(name, SYS_FOPEN_RB);
    if (r->stream == nullptr || !scan(r)) {
        metafile_close(r);
        return nullptr;
    }
    return r;
}

void metafile_close(MetafileReader* r) {
    if (r == nullptr) return;
    if (r->stream != nullptr) std::fclose(r->stream);
    rw_free(r->title);
    free_page_web_data(r->pages);
    delete r;
}

int metafile_rescan(MetafileReader* r) {
    if (r == nullptr) return -1;
    std::FILE* stream = sys_fopen(r->name.c_str(), SYS_FOPEN_RB);
    if (stream == nullptr) return -1;
    std::FILE* old = r->stream;
    r->stream = stream;
    if (!scan(r)) {
        std::fclose(stream);
        r->stream = old;
        return -1;
    }
    if (old != nullptr) std::fclose(old);
    return 0;
}

int metafile_select_page(MetafileReader* r, int mode, int n) {
    if (r == nullptr) return 1;
    const int count = static_cast<int>(r->pages.size());
    const int page = mode == 0 ? n : mode == 1 ? count - n : r->current + n;
    if (page >= 1 && page <= count && page != r->current) {
        if (!seek(r, r->pages[static_cast<size_t>(page) - 1].offset)) r->error = true;
        r->current = page;
    }
    return r->error || std::ferror(r->stream) ? 1 : 0;
}

int metafile_play_page(MetafileReader* r, MetafileCallback callback, void* data) {
    if (r == nullptr || r->current < 1) return 1;
    if (!seek(r, r->pages[static_cast<size_t>(r->current) - 1].offset)) return 1;
    bool first = true;
    for (;;) {
        int tag = 0;
        const long at = std::ftell(r->stream);
        Record peek;
        if (first) {
            // The page must begin with its page record.
            if (read_record(r, &peek) != 0 || peek.tag != RW_MF_PAGE) return 1;
            seek(r, at);
            first = false;
        }
        const int status = play_record(r, callback, data, &tag, true);
        if (status == 1) return 0;
        if (status != 0) return 1;   // damage or end of file before the page ended
        if (tag == RW_MF_END_PAGE) return 0;
    }
}

int metafile_play_rest(MetafileReader* r, MetafileCallback callback, void* data) {
    if (r == nullptr) return 1;
    for (;;) {
        int tag = 0;
        const int status = play_record(r, callback, data, &tag, false);
        if (status == 2 || status == 1) break;
        if (status < 0) return 1;
    }
    return std::ferror(r->stream) ? 1 : 0;
}

int metafile_page_info(const MetafileReader* r, int what) {
    if (r == nullptr || r->pages.empty() || r->current < 1) return 0;
    const PageSettings& g = r->pages[static_cast<size_t>(r->current) - 1].settings;
    switch (what) {
    case 0: return static_cast<int>(r->pages.size());
    case 1: return r->current;
    case 2: return g.orientation;
    case 3: return g.orientation == 1 ? g.height : g.width;
    case 4: return g.orientation == 1 ? g.width : g.height;
    case 5: return g.left;
    case 6: return g.top;
    case 7: return g.char_width > 0 ? g.char_width : RW_DEFAULT_CHAR_WIDTH;
    case 8: return g.line_height > 0 ? g.line_height : RW_DEFAULT_LINE_HEIGHT;
    case 9: return g.duplex;
    default: return 0;
    }
}

const void* metafile_page_data(const MetafileReader* r, int what) {
    if (r == nullptr) return nullptr;
    if (what == 100) return r->current >= 1 ? &r->pages[static_cast<size_t>(r->current) - 1].settings : nullptr;
    if (what == 101) return r->title;
    return nullptr;
}
