// Dialog templates in memory: the reader that the dialog manager makes
// dialogs from, and the writer the message box and the common dialogs build
// their own templates with.
//
//   offset  size  field
//   0       4     style (DS_ and WS_ bits)
//   4       4     extended style
//   8       2     item count
//   10      8     x, y, cx, cy in dialog units (signed words)
//   18      var   menu, class, title: each a 0 word (none), 0xFFFF and an
//                 ordinal word, or a zero-ended UTF-16 text
//   var     var   with DS_SETFONT: point size word and face text
//   then per item, at a four-byte boundary from the template's start:
//   0       4     style;  4  4  extended style;  8  8  x, y, cx, cy
//   16      2     id
//   18      var   class, title (as above), then a word n and n bytes of
//                 creation data
//
// Every field is read within the bytes given: a template that runs past its
// end, or a text without its end, is refused.
#include "dialogs/dialogs.h"
#include "platform/littleendian.h"

namespace ws {

namespace {

class TemplateReader {
public:
    TemplateReader(const uint8_t* bytes, size_t size) : p_(bytes), size_(size) {}
    bool word(WORD* out) {
        if (at_ + 2 > size_) return false;
        *out = le_get_u16(p_, at_);
        at_ += 2;
        return true;
    }
    bool dword(DWORD* out) {
        WORD lo = 0, hi = 0;
        if (!word(&lo) || !word(&hi)) return false;
        *out = static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
        return true;
    }
    bool shorts(short* a, short* b, short* c, short* d) {
        WORD w[4];
        for (WORD& v : w)
            if (!word(&v)) return false;
        *a = static_cast<short>(w[0]);
        *b = static_cast<short>(w[1]);
        *c = static_cast<short>(w[2]);
        *d = static_cast<short>(w[3]);
        return true;
    }
    // A zero-ended UTF-16 text, turned into the code page.
    bool text(std::string* out) {
        std::u16string wide;
        for (;;) {
            WORD c = 0;
            if (!word(&c)) return false;
            if (c == 0) break;
            wide.push_back(static_cast<char16_t>(c));
        }
        out->clear();
        if (wide.empty()) return true;
        const int n = WideCharToMultiByte(0, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
        out->resize(static_cast<size_t>(n > 0 ? n : 0));
        if (n > 0) WideCharToMultiByte(0, 0, wide.data(), static_cast<int>(wide.size()), out->data(), n, nullptr, nullptr);
        return true;
    }
    // A variable field: none, an ordinal, or a text.
    bool field(std::string* text_out, bool* is_ordinal, WORD* ordinal) {
        WORD first = 0;
        const size_t start = at_;
        if (!word(&first)) return false;
        *is_ordinal = false;
        text_out->clear();
        if (first == 0) return true;
        if (first == 0xFFFF) {
            *is_ordinal = true;
            return word(ordinal);
        }
        at_ = start;
        return text(text_out);
    }
    bool align() {
        at_ = (at_ + 3) & ~size_t{3};
        return at_ <= size_;
    }
    bool bytes(size_t n, std::vector<uint8_t>* out) {
        if (n > size_ - at_) return false;
        out->assign(p_ + at_, p_ + at_ + n);
        at_ += n;
        return true;
    }
    size_t at() const { return at_; }

private:
    const uint8_t* p_;
    size_t size_;
    size_t at_ = 0;
};

const char* predefined_class(WORD ordinal) {
    switch (ordinal) {
        case kClassButton: return "Button";
        case kClassEdit: return "Edit";
        case kClassStatic: return "Static";
        case kClassListBox: return "ListBox";
        case 0x84: return "ScrollBar";
        case kClassComboBox: return "ComboBox";
        default: return nullptr;
    }
}

}  // namespace

bool dlg_template_read(const uint8_t* bytes, size_t size, ParsedTemplate* out, std::string* error) {
    TemplateReader r(bytes, size);
    auto fail = [&](const char* why) {
        if (error != nullptr) *error = why;
        return false;
    };
    WORD count = 0;
    if (!r.dword(&out->style) || !r.dword(&out->ex_style) || !r.word(&count) ||
        !r.shorts(&out->x, &out->y, &out->cx, &out->cy))
        return fail("the template's header is cut short");
    bool ordinal = false;
    WORD number = 0;
    if (!r.field(&out->menu, &ordinal, &number)) return fail("the template's menu is cut short");
    if (ordinal) out->menu = "#" + std::to_string(number);
    if (!r.field(&out->class_name, &ordinal, &number)) return fail("the template's class is cut short");
    if (ordinal) {
        const char* name = predefined_class(number);
        if (name == nullptr) return fail("the template names an unknown class ordinal");
        out->class_name = name;
    }
    if (!r.text(&out->title)) return fail("the template's title is cut short");
    if (out->style & DS_SETFONT) {
        if (!r.word(&out->point_size) || !r.text(&out->face)) return fail("the template's font is cut short");
    }
    out->items.clear();
    for (WORD i = 0; i < count; ++i) {
        TemplateItem item;
        if (!r.align() || !r.dword(&item.style) || !r.dword(&item.ex_style) ||
            !r.shorts(&item.x, &item.y, &item.cx, &item.cy) || !r.word(&item.id))
            return fail("an item's header is cut short");
        if (!r.field(&item.class_name, &ordinal, &number)) return fail("an item's class is cut short");
        if (ordinal) {
            const char* name = predefined_class(number);
            if (name == nullptr) return fail("an item names an unknown class ordinal");
            item.class_name = name;
        } else if (item.class_name.empty()) {
            return fail("an item has no class");
        }
        if (!r.field(&item.title, &item.title_is_ordinal, &item.title_ordinal)) return fail("an item's title is cut short");
        WORD extra = 0;
        if (!r.word(&extra)) return fail("an item's creation data is cut short");
        if (extra > 0) {
            std::vector<uint8_t> data;
            if (extra < 2 || !r.bytes(extra - 2u, &data)) return fail("an item's creation data is cut short");
            le_append_u16(item.data, extra);
            item.data.insert(item.data.end(), data.begin(), data.end());
        }
        out->items.push_back(std::move(item));
    }
    return true;
}

// ---- Writing ------------------------------------------------------------------------------

DlgTemplateWriter::DlgTemplateWriter(DWORD style, DWORD ex_style, short x, short y, short cx, short cy,
                                     const std::string& title) {
    dword(style & ~DS_SETFONT);
    dword(ex_style);
    word(0);  // the item count, filled in by bytes()
    word(static_cast<WORD>(x));
    word(static_cast<WORD>(y));
    word(static_cast<WORD>(cx));
    word(static_cast<WORD>(cy));
    word(0);  // no menu
    word(0);  // the dialog class
    text(title);
}

void DlgTemplateWriter::item_head(DWORD style, short x, short y, short cx, short cy, WORD id) {
    align();
    dword(style);
    dword(0);
    word(static_cast<WORD>(x));
    word(static_cast<WORD>(y));
    word(static_cast<WORD>(cx));
    word(static_cast<WORD>(cy));
    word(id);
    ++count_;
}

void DlgTemplateWriter::item(WORD class_ordinal, DWORD style, short x, short y, short cx, short cy, WORD id,
                             const std::string& title) {
    item_head(style, x, y, cx, cy, id);
    word(0xFFFF);
    word(class_ordinal);
    text(title);
    word(0);  // no creation data
}

void DlgTemplateWriter::item(const std::string& class_name, DWORD style, short x, short y, short cx, short cy,
                             WORD id, const std::string& title) {
    item_head(style, x, y, cx, cy, id);
    text(class_name);
    text(title);
    word(0);
}

const std::vector<uint8_t>& DlgTemplateWriter::bytes() {
    bytes_[8] = static_cast<uint8_t>(count_ & 0xFF);
    bytes_[9] = static_cast<uint8_t>(count_ >> 8);
    return bytes_;
}

void DlgTemplateWriter::word(WORD w) { le_append_u16(bytes_, w); }

void DlgTemplateWriter::dword(DWORD d) { le_append_u32(bytes_, d); }

void DlgTemplateWriter::text(const std::string& s) {
    if (!s.empty()) {
        const int n = MultiByteToWideChar(0, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
        std::u16string wide(static_cast<size_t>(n > 0 ? n : 0), u'\0');
        if (n > 0) MultiByteToWideChar(0, 0, s.data(), static_cast<int>(s.size()), wide.data(), n);
        for (char16_t c : wide) word(static_cast<WORD>(c));
    }
    word(0);
}

void DlgTemplateWriter::align() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
}

}  // namespace ws
