// The font and colour file: its reader, the four tables and the writer. The
// format is described in colorfile.h.
//
// Every entry reader works on the record's body in memory through a cursor that
// refuses to move past its end, so a damaged length or count ends the read with
// -1 instead of reading beyond the record.
#include "foundation/colorfile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/bigendian.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/objsearch.h"

namespace {

// Loads the font and colour file into four process-wide tables, and writes such a file from a
// caller's content. clr_font_file_parse empties the tables, checks the header, then takes one
// record body at a time into memory and hands it to the reader for its type, which appends to its
// table; a failure anywhere empties all four again. The accessors give out the tables themselves,
// so entries and families reached through them are gone after the next parse or
// clr_font_tables_free. The writer builds and checks all bodies before it touches the file, so
// content that does not fit leaves nothing written.
constexpr uint8_t kFamiliesEnd = 255;
constexpr uint8_t kSizesEnd0 = 0;
constexpr uint8_t kSizesEnd255 = 255;
constexpr size_t kNamedHead = 3;     // length, value
constexpr size_t kMapHead = 5;       // length, key, kind, value
constexpr size_t kStyleHead = 3;     // length (2), number

std::vector<NamedColour> g_named;
std::vector<ColourMapEntry> g_colorfile_map;
std::vector<BoxStyle> g_styles;
std::array<std::unique_ptr<FontFamily>, FONT_FAMILY_SLOTS> g_families;
int g_next_family = FONT_FAMILY_FIRST_OTHER;  // never reset while the program runs

// The index here is the family number, so the order must match FontFamilyNumber. The names must
// stay in lower case, because same_name_ignoring_case folds just its first argument.
const char* const kFixedFamilies[] = {"display", "windows", "postscript", "text", "pdf"};

// A bounded reader over one record body.
class Cursor {
public:
    // Keeps the bare pointer, so the record body must outlive the cursor.
    Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    size_t left() const { return ok_ ? size_ - pos_ : 0; }
    size_t pos() const { return pos_; }

    // A failed read gives 0, the same as a stored 0. Callers may therefore read several fields in
    // a row, but must ask ok() before they use them.
    int byte() {
        if (!need(1)) return 0;
        return data_[pos_++];
    }
    unsigned u16() {
        if (!need(2)) return 0;
        unsigned v = be_get_u16(data_, pos_);
        pos_ += 2;
        return v;
    }
    // n bytes as a string, cut at its first NUL.
    std::string text(size_t n) {
        // The cursor moves over all n bytes even when the string ends earlier at a NUL, so the
        // next field is found by the stored length. A length of 0 gives an empty string.
        if (!need(n)) return {};
        const char* p = reinterpret_cast<const char*>(data_ + pos_);
        const void* nul = std::memchr(p, 0, n);
        std::string s(p, nul != nullptr ? static_cast<const char*>(nul) - p : n);
        pos_ += n;
        return s;
    }
    // A length byte and that many bytes.
    std::string counted_text() { return text(static_cast<size_t>(byte())); }
    // Bytes up to a 0 or 255, which is consumed.
    std::vector<uint8_t> sizes() {
        // Bytes 8, 10, 0 give {8, 10} with the cursor behind the 0. Running out of bytes before an
        // end mark marks the cursor as failed and returns what was gathered.
        std::vector<uint8_t> out;
        for (;;) {
            if (!need(1)) return out;
            uint8_t b = data_[pos_++];
            if (b == kSizesEnd0 || b == kSizesEnd255) return out;
            out.push_back(b);
        }
    }
    // Does not move the cursor, but at the end of the data it sets the failure flag as well as
    // returning -1.
    int peek() { return need(1) ? data_[pos_] : -1; }
    void fail() { ok_ = false; }

private:
    bool need(size_t n) {
        // pos_ never passes size_, so the subtraction cannot wrap, while pos_ + n could for a huge
        // n. A failure sticks: later reads fail too, even those that would fit.
        if (!ok_ || n > size_ - pos_) {
            ok_ = false;
            return false;
        }
        return true;
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// A NUL-ended string at the start of [p, p + n): its length, or -1 without NUL.
long nul_string_length(const uint8_t* p, size_t n) {
    const void* nul = std::memchr(p, 0, n);
    return nul != nullptr ? static_cast<const uint8_t*>(nul) - p : -1;
}

bool read_named(const std::vector<uint8_t>& body, unsigned count) {
    // The reader appends, so a second record of the same type adds to the table. A reservation too
    // large for memory throws bad_alloc, which clr_font_file_parse turns into a failed read.
    g_named.reserve(count);
    size_t pos = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (pos >= body.size()) return false;
        const size_t length = body[pos];
        // Four bytes is the least: the three fixed ones and the NUL of an empty name. The upper
        // test keeps the entry inside the body, so a length of 12 with 10 bytes left fails.
        if (length < kNamedHead + 1 || length > body.size() - pos) return false;
        const uint8_t* entry = body.data() + pos;
        const size_t rest = length - kNamedHead;
        NamedColour c{};
        c.value = static_cast<int>(entry[1] << 8 | entry[2]);
        const long name_len = nul_string_length(entry + kNamedHead, rest);
        if (name_len < 0) return false;
        c.name.assign(reinterpret_cast<const char*>(entry + kNamedHead), static_cast<size_t>(name_len));
        // Bytes left after the name's NUL are the alias. With L = 15, name "red" and alias
        // "scarlet", rest is 12, the name takes 4 and the alias search gets 8 bytes. A lone second
        // NUL gives an empty alias with has_alias set.
        if (static_cast<size_t>(name_len) + 1 < rest) {
            const uint8_t* alias = entry + kNamedHead + name_len + 1;
            const long alias_len = nul_string_length(alias, rest - static_cast<size_t>(name_len) - 1);
            if (alias_len < 0) return false;
            c.alias.assign(reinterpret_cast<const char*>(alias), static_cast<size_t>(alias_len));
            c.has_alias = true;
        }
        g_named.push_back(std::move(c));
        // Steps by the stored length and not by the strings found, so bytes behind the last NUL of
        // an entry are passed over.
        pos += length;
    }
    return true;
}

bool read_map(const std::vector<uint8_t>& body, unsigned count) {
    g_colorfile_map.reserve(count);
    size_t pos = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (pos >= body.size()) return false;
        const size_t length = body[pos];
        if (length < kMapHead || length > body.size() - pos) return false;
        const uint8_t* entry = body.data() + pos;
        ColourMapEntry m{};
        m.key = entry[1];
        m.kind = entry[2];
        m.value = static_cast<int>(entry[3] << 8 | entry[4]);
        const size_t rest = length - kMapHead;
        // A single leftover byte is ignored and the entry counts as unnamed; from two bytes on a
        // NUL is required, or the read fails.
        if (rest >= 2) {
            const long name_len = nul_string_length(entry + kMapHead, rest);
            if (name_len < 0) return false;
            m.name.assign(reinterpret_cast<const char*>(entry + kMapHead), static_cast<size_t>(name_len));
            m.has_name = true;
        }
        g_colorfile_map.push_back(std::move(m));
        pos += length;
    }
    return true;
}

bool read_styles(const std::vector<uint8_t>& body, unsigned count) {
    g_styles.reserve(count);
    size_t pos = 0;
    for (unsigned i = 0; i < count; ++i) {
        // pos stays within the body because each length was checked against what was left, so the
        // subtraction cannot wrap. The three fixed bytes must be there before the two-byte length
        // is read.
        if (body.size() - pos < kStyleHead) return false;
        const size_t length = be_get_u16(body.data(), pos);
        if (length < kStyleHead + 1 || length > body.size() - pos) return false;
        const uint8_t* entry = body.data() + pos;
        const long name_len = nul_string_length(entry + kStyleHead, length - kStyleHead);
        if (name_len < 0) return false;
        g_styles.push_back({std::string(reinterpret_cast<const char*>(entry + kStyleHead),
                                        static_cast<size_t>(name_len)),
                            entry[2]});
        pos += length;
    }
    return true;
}

bool same_name_ignoring_case(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The slot of a family name: a fixed number for the five device families, else
// the next free number (-1 when the slots are used up).
int family_number(const std::string& name) {
    // The fixed names are tried first, so "PDF" gets slot 4 and uses up no free number.
    for (int i = 0; i < FONT_FAMILY_FIRST_OTHER; ++i)
        if (same_name_ignoring_case(name, kFixedFamilies[i])) return i;
    // Numbers 5 to 254 leave room for 250 other families in one run of the program. Names read
    // earlier are not looked up, so reading a file with ten such families a second time takes ten
    // new numbers.
    if (g_next_family >= FONT_FAMILY_SLOTS) return -1;
    return g_next_family++;
}

bool face_less(const FontFace& a, const FontFace& b) { return a.name < b.name; }

bool read_families(const std::vector<uint8_t>& body) {
    Cursor c(body.data(), body.size());
    for (;;) {
        // The end mark 255 stands where the next name's length byte would be, so it has to be seen
        // before anything is consumed. A body that stops without the mark fails here.
        const int next = c.peek();
        if (next < 0) return false;
        if (next == kFamiliesEnd) return true;
        auto family = std::make_unique<FontFamily>();
        family->name = c.counted_text();
        family->sizes = c.sizes();
        family->default_face = c.counted_text();
        family->second_name = c.counted_text();
        family->default_size = c.byte();
        family->reserved = c.byte();
        const unsigned faces = c.u16();
        // One test covers all the reads above, since a failure in any of them sticks.
        if (!c.ok()) return false;
        // Each face takes at least five bytes; a count beyond that is damage.
        if (static_cast<size_t>(faces) * 5 > c.left()) return false;
        family->faces.reserve(faces);
        for (unsigned i = 0; i < faces; ++i) {
            FontFace face{};
            face.flags = c.u16();
            face.sizes = c.sizes();
            face.name = c.counted_text();
            face.device = c.counted_text();
            if (!c.ok()) return false;
            family->faces.push_back(std::move(face));
        }
        // The sort must be stable, as the header promises file order for equal names.
        std::stable_sort(family->faces.begin(), family->faces.end(), face_less);
        const int number = family_number(family->name);
        // A second family with one of the five fixed names replaces the first and frees it. A
        // family that gets no slot is dropped, and the read goes on.
        if (number >= 0) g_families[static_cast<size_t>(number)] = std::move(family);
    }
}

int read_with(KvFile* file, void*) { return clr_font_file_parse(file); }

}  // namespace

const std::vector<NamedColour>& clr_named_colours() { return g_named; }
const std::vector<ColourMapEntry>& clr_colour_map() { return g_colorfile_map; }
const std::vector<BoxStyle>& clr_box_styles() { return g_styles; }

const FontFamily* clr_font_family(int number) {
    if (number < 0 || number >= FONT_FAMILY_SLOTS) return nullptr;
    return g_families[static_cast<size_t>(number)].get();
}

void clr_font_tables_free() {
    g_named.clear();
    // clear() keeps the capacity, so shrink_to_fit asks for the memory to be given back too.
    g_named.shrink_to_fit();
    g_colorfile_map.clear();
    g_colorfile_map.shrink_to_fit();
    g_styles.clear();
    g_styles.shrink_to_fit();
    for (auto& f : g_families) f.reset();
}

int clr_font_file_parse(KvFile* file) {
    // Comes before any check, so a file of the wrong kind costs the caller the earlier tables as
    // well.
    clr_font_tables_free();
    KvFileHeader header{};
    if (kv_file_header_read(file, &header) != 0 || header.kind != COLOUR_FILE_KIND) return -1;
    const long file_size = kv_file_size(file);
    int result = 0;
    try {
        for (;;) {
            KvRecordHeader rec{};
            if (kv_rec_header_read(file, &rec) != 0 || kv_file_error(file) != 0) {
                result = -1;
                break;
            }
            if (rec.type == KV_REC_END) break;
            // The stored length counts the record header, whose size depends on the form, so the
            // body is what remains.
            const long body_size = rec.length - (rec.short_form ? KV_REC_SHORT_SIZE : KV_REC_LONG_SIZE);
            // Tested before the buffer is made, so a damaged length cannot ask for more memory
            // than the file has bytes.
            if (body_size < 0 || file_size < 0 || rec.position + rec.length > file_size) {
                result = -1;
                break;
            }
            std::vector<uint8_t> body(static_cast<size_t>(body_size));
            if (body_size > 0 && kv_file_read(file, body.data(), body_size) != body_size) {
                result = -1;
                break;
            }
            bool ok = false;
            switch (rec.type) {
            case CLR_REC_NAMED: ok = read_named(body, rec.count); break;
            case CLR_REC_MAP: ok = read_map(body, rec.count); break;
            case CLR_REC_STYLES: ok = read_styles(body, rec.count); break;
            case CLR_REC_FAMILIES: ok = read_families(body); break;
            default: ok = false; break;
            }
            // The next header is looked for at the end the record's own length gives, whatever
            // part of the body the reader used.
            if (!ok || kv_file_seek(file, rec.position + rec.length, 0) != rec.position + rec.length) {
                result = -1;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        result = -1;
    }
    // Failures of the loop and of memory meet here, so callers see either the whole file or empty
    // tables.
    if (result != 0) {
        clr_font_tables_free();
        return -1;
    }
    return 0;
}

int clr_font_file_read_open(KvFile* file) { return clr_font_file_parse(file); }

int clr_font_file_read(const char* name) {
    if (name == nullptr || *name == '\0') {
        clr_font_tables_free();
        return -1;
    }
    const int result = kv_with_object_file(read_with, name, OBJ_COLOURS, nullptr);
    // A failure before read_with is called would leave the earlier tables in place, so they are
    // freed here too.
    if (result != 0) clr_font_tables_free();
    return result != 0 ? -1 : 0;
}

// ---- Writing ----

namespace {

// Appends a length byte and the string with its NUL; false when it does not fit.
bool put_counted(std::vector<uint8_t>& out, const std::string& s) {
    // The stored length counts the NUL and must not reach 255, which would read as the end of the
    // families, so 253 characters is the most. An inner NUL would cut the string on reading.
    if (s.size() + 1 > 254 || s.find('\0') != std::string::npos) return false;
    out.push_back(static_cast<uint8_t>(s.size() + 1));
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
    return true;
}

bool put_sizes(std::vector<uint8_t>& out, const std::vector<uint8_t>& sizes) {
    for (uint8_t s : sizes) {
        // Either value inside the list would end it early on reading and shift all the fields
        // behind it.
        if (s == kSizesEnd0 || s == kSizesEnd255) return false;
        out.push_back(s);
    }
    out.push_back(kSizesEnd0);
    return true;
}

bool plain_text(const std::string& s) { return s.find('\0') == std::string::npos; }

int colorfile_write_record(KvFile* file, int type, unsigned count, const std::vector<uint8_t>& body) {
    // A table without entries gets no record at all, which reads back as an empty table.
    if (body.empty()) return 0;
    KvRecordHeader rec{};
    rec.type = type;
    rec.count = count;
    rec.short_form = KV_REC_SHORT_SIZE + static_cast<long>(body.size()) <= KV_REC_SHORT_MAX ? 1 : 0;
    if (kv_rec_begin(file, &rec) != 0) return -1;
    if (kv_file_write(file, body.data(), static_cast<long>(body.size())) != static_cast<long>(body.size()))
        return -1;
    return kv_rec_end(file, &rec);
}

}  // namespace

int clr_font_file_write(KvFile* file, const ColourFileContent& content) {
    std::vector<uint8_t> named;
    for (const auto& c : content.colours) {
        if (!plain_text(c.name) || !plain_text(c.alias)) return -1;
        size_t length = kNamedHead + c.name.size() + 1 + (c.has_alias ? c.alias.size() + 1 : 0);
        // One byte holds the length of the whole entry. A name without alias can have 251
        // characters, 3 + 251 + 1 = 255; with an alias the two share 250.
        if (length > 255 || c.value < 0 || c.value > 0xffff) return -1;
        named.push_back(static_cast<uint8_t>(length));
        be_append_u16(named, static_cast<unsigned>(c.value));
        named.insert(named.end(), c.name.begin(), c.name.end());
        named.push_back(0);
        if (c.has_alias) {
            named.insert(named.end(), c.alias.begin(), c.alias.end());
            named.push_back(0);
        }
    }
    std::vector<uint8_t> map;
    for (const auto& m : content.map) {
        if (!plain_text(m.name)) return -1;
        // A name needs at least two bytes (a character and its NUL).
        if (m.has_name && m.name.empty()) return -1;
        size_t length = kMapHead + (m.has_name ? m.name.size() + 1 : 0);
        if (length > 255 || m.key < 0 || m.key > 255 || m.kind < 0 || m.kind > 255 || m.value < 0 ||
            m.value > 0xffff)
            return -1;
        map.push_back(static_cast<uint8_t>(length));
        map.push_back(static_cast<uint8_t>(m.key));
        map.push_back(static_cast<uint8_t>(m.kind));
        be_append_u16(map, static_cast<unsigned>(m.value));
        if (m.has_name) {
            map.insert(map.end(), m.name.begin(), m.name.end());
            map.push_back(0);
        }
    }
    std::vector<uint8_t> styles;
    for (const auto& s : content.styles) {
        if (!plain_text(s.name) || s.number < 0 || s.number > 255) return -1;
        be_append_u16(styles, static_cast<unsigned>(kStyleHead + s.name.size() + 1));
        styles.push_back(static_cast<uint8_t>(s.number));
        styles.insert(styles.end(), s.name.begin(), s.name.end());
        styles.push_back(0);
    }
    std::vector<uint8_t> families;
    for (const auto& f : content.families) {
        // The chain appends the fields in the order read_families takes them and stops at the
        // first that does not fit.
        if (!put_counted(families, f.name) || !put_sizes(families, f.sizes) ||
            !put_counted(families, f.default_face) || !put_counted(families, f.second_name))
            return -1;
        if (f.default_size < 0 || f.default_size > 255 || f.reserved < 0 || f.reserved > 255 ||
            f.faces.size() > 0xffff)
            return -1;
        families.push_back(static_cast<uint8_t>(f.default_size));
        families.push_back(static_cast<uint8_t>(f.reserved));
        be_append_u16(families, static_cast<unsigned>(f.faces.size()));
        for (const auto& face : f.faces) {
            if (face.flags > 0xffff) return -1;
            be_append_u16(families, face.flags);
            if (!put_sizes(families, face.sizes) || !put_counted(families, face.name) ||
                !put_counted(families, face.device))
                return -1;
        }
    }
    // Without families the body must stay empty, so that no record is written for it.
    if (!content.families.empty()) families.push_back(kFamiliesEnd);
    if (content.colours.size() > 0xffff || content.map.size() > 0xffff || content.styles.size() > 0xffff)
        return -1;

    KvFileHeader header{COLOUR_FILE_VERSION, 0, COLOUR_FILE_KIND, 0};
    if (kv_file_header_write(file, &header) != 0) return -1;
    // The families record carries count 0, as its reader goes by the end mark and not by the
    // count.
    if (colorfile_write_record(file, CLR_REC_NAMED, static_cast<unsigned>(content.colours.size()), named) != 0 ||
        colorfile_write_record(file, CLR_REC_MAP, static_cast<unsigned>(content.map.size()), map) != 0 ||
        colorfile_write_record(file, CLR_REC_STYLES, static_cast<unsigned>(content.styles.size()), styles) != 0 ||
        colorfile_write_record(file, CLR_REC_FAMILIES, 0, families) != 0)
        return -1;
    if (kv_rec_write_end(file, -1) != 0) return -1;
    return kv_file_error(file) != 0 ? -1 : 0;
}
