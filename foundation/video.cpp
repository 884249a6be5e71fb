// Video files: loading the terminal parameter table, the values derived from it
// and the built-in parameters of the presentation layer. The file format and
// the entry numbers are described in video.h.
//
// A load builds the new string area and table completely before it replaces
// the loaded ones, so a file that turns out damaged leaves the parameters in
// use untouched.
#include "foundation/video.h"

#include <array>
#include <cstring>
#include <memory>

#include "foundation/bigendian.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/objsearch.h"
#include "interaction/keycodes.h"
#include "interaction/refresh.h"
#include "screens/inquire.h"
#include "sm_display.h"
#include "sm_option.h"
#include "sm_setup.h"

namespace {

// Kept apart from the -1 for bad files and arguments, so that callers can tell a lack of memory
// from a damaged file.
constexpr int kVideoNoMemory = -6;
constexpr unsigned kVideoFixedAttr = 4112;
// Index of the byte that supplies the flags belonging to an attribute word; the word itself is
// bytes 0 and 1 of the same entry.
constexpr size_t kCompanionByte = 8;
constexpr int kBuiltinSize = 254;
constexpr size_t kVideoCharTableSize = 512;

// The byte strings of the built-in texts; each ends with a NUL.
const uint8_t kEmptyText[] = {0};
const uint8_t kDefault74[] = {0x20, 0x68, 0};
const uint8_t kDefault75[] = {0x10, 0x80, 0};
const uint8_t kDefault78[] = {0xEF, 0xEE, 0};
const uint8_t kDefault79[] = {0x00, 0x84, 0};
const uint8_t kDefaultDropdown[] = "v";
const uint8_t kDefaultScaleGlyphs[] = "<>-#^v|#";
const uint8_t kDefaultSelected[] = "X";
const uint8_t kDefaultUnselected[] = " ";
const uint8_t kBuiltinSize254[] = {kBuiltinSize, 0};
const uint8_t kBuiltinFlags[] = {2, 0};
const uint8_t kBuiltinStatusAttr[] = {0x87, 0x87, 0};
const uint8_t kBuiltinBell[] = "7";
const uint8_t kBuiltinMouse[] = "PI";

// The entries point into area, into the constant texts above, or to a text given to
// video_entry_set. Moving the table leaves the heap block where it is, so the pointers stay valid;
// replacing it frees the old block and with it what earlier entry pointers referred to.
struct VideoTable {
    std::unique_ptr<uint8_t[]> area;  // the string area and a guard NUL
    size_t area_size = 0;
    std::array<VideoValue, VIDEO_ENTRIES> entries{};
};

struct EntryName {
    int number;
    const char* name;
};
const EntryName kEntryNames[] = {
    {VID_START, "start"},
    {VID_LEAVE, "leave"},
    {VID_LINES, "lines"},
    {VID_COLUMNS, "columns"},
    {VID_CLEAR_DISPLAY, "clear_display"},
    {VID_CLEAR_LINE, "clear_line"},
    {VID_RESET, "reset"},
    {VID_CURSOR_ON, "cursor_on"},
    {VID_CURSOR_OFF, "cursor_off"},
    {VID_CURSOR_MOVE, "cursor_move"},
    {VID_BORDER_GLYPHS, "border_glyphs"},
    {VID_BOX_GLYPHS, "box_glyphs"},
    {VID_ATTRIBUTES, "attributes"},
    {VID_ATTR_STRINGS, "attr_strings"},
    {VID_COLOUR_STRINGS, "colour_strings"},
    {VID_CHAR_TABLE, "char_table"},
    {VID_GRAPHICS, "graphics"},
    {VID_COLOURS, "colours"},
    {VID_ERASE_CHARS, "erase_chars"},
    {VID_ATTR_FLAGS, "attr_flags"},
    {VID_STATUS_CLEAR, "status_clear"},
    {VID_STATUS_CLEAR_2, "status_clear_2"},
    {VID_CURSOR_DISPLAY, "cursor_display"},
    {VID_STATUS_ATTR, "status_attr"},
    {VID_STATUS_LINES, "status_lines"},
    {VID_CURSOR_INSERT, "cursor_insert"},
    {VID_CURSOR_OVERTYPE, "cursor_overtype"},
    {VID_BELL, "bell"},
    {VID_SELECTED_MARK, "selected_mark"},
    {VID_UNSELECTED_MARK, "unselected_mark"},
    {VID_CHARSET_ATTRS, "charset_attrs"},
    {VID_MOUSE, "mouse"},
    {VID_DROPDOWN_MARK, "dropdown_mark"},
    {VID_SCALE_GLYPHS, "scale_glyphs"},
};

VideoTable g_video;
VideoDerived g_derived{};

template <size_t N>
VideoValue text_value(const uint8_t (&text)[N]) {
    // N counts the terminating NUL, as do the sizes of entries set from a text.
    return {text, N};
}

VideoValue empty_value() { return text_value(kEmptyText); }

// Only the first byte decides: an entry that starts with 0 counts as empty even when other bytes
// follow. Binary values therefore have to be read with value_byte.
bool value_empty(const VideoValue& v) { return v.bytes == nullptr || v.size == 0 || v.bytes[0] == 0; }

// Bytes beyond the size read as 0, so callers need not check an entry's length first.
int value_byte(const VideoValue& v, size_t k) { return v.bytes != nullptr && k < v.size ? v.bytes[k] : 0; }

unsigned value_word(const VideoValue& v) {
    // The high byte comes first: the bytes 0x12, 0x34 give 0x1234.
    return static_cast<unsigned>(value_byte(v, 0) << 8 | value_byte(v, 1));
}

// The entry's text up to its NUL (never past the bytes it has).
std::string_view video_value_text(const VideoValue& v) {
    if (v.bytes == nullptr) return {};
    // The search is bounded by the size, so a value without a NUL is taken whole.
    const auto* p = static_cast<const uint8_t*>(std::memchr(v.bytes, 0, v.size));
    size_t n = p != nullptr ? static_cast<size_t>(p - v.bytes) : v.size;
    return {reinterpret_cast<const char*>(v.bytes), n};
}

// The lines left for screens on a display of `lines` lines: less the terminal
// lines the status line keeps (entry 50), less one when the status line has no
// line of its own.
int usable_lines_of(const VideoTable& t, int lines) {
    const auto& e = t.entries;
    int usable = lines;
    if (!value_empty(e[VID_STATUS_LINES])) {
        const int flags = value_byte(e[VID_STATUS_LINES], 2);
        // Bit 1 matters only when bit 2 is set. On 24 lines a flag byte of 3 leaves 23 and one of
        // 2 leaves 22; a missing VID_STATUS_CLEAR then costs one line more.
        if (flags & 2) usable -= (flags & 1) ? 1 : 2;
    }
    if (value_empty(e[VID_STATUS_CLEAR])) usable -= 1;
    return usable;
}

// The bits of the derived flag word that the parameters give: bit 0x02 of
// entry 26's flag set, which besides its attribute bits widens the zoom
// window's border allowance.
unsigned flag_word_of(const VideoTable& t) {
    return static_cast<unsigned>(value_byte(t.entries[VID_ATTR_FLAGS], 0)) & VIDEO_FLAG_WIDE_ZOOM_BORDER;
}

// Computes the derived values and fills the defaults of empty entries.
void derive(VideoTable& t, VideoDerived& d) {
    auto& e = t.entries;
    // Works on the caller's table and values, not the loaded ones; the exception is option
    // SMSGPOS, which is written directly. A load must therefore call this only after its last
    // check of the file.
    d = VideoDerived{};
    d.loaded = true;
    d.lines = value_byte(e[VID_LINES], 0);
    d.usable_lines = usable_lines_of(t, d.lines);
    const bool status_own_line = !value_empty(e[VID_STATUS_CLEAR]);
    // A position that is already set survives only when the status line has no line of its own.
    // With 24 usable lines the position becomes 25, just below the screens.
    if (sm_option(SMSGPOS, OPTION_READ_ONLY) == 0 || status_own_line) sm_option(SMSGPOS, d.usable_lines + 1);
    d.columns = value_byte(e[VID_COLUMNS], 0);

    d.normal_attr = value_word(e[VID_ATTRIBUTES]);
    d.normal_flags = static_cast<unsigned>(value_byte(e[VID_ATTRIBUTES], kCompanionByte));
    d.second_attr = value_word(e[VID_COLOURS]);
    d.second_flags = static_cast<unsigned>(value_byte(e[VID_COLOURS], kCompanionByte));
    d.fixed_attr = kVideoFixedAttr;
    const int flags = value_byte(e[VID_ATTR_FLAGS], 0);
    // Bit 4 chooses which word is widened, bits 1 and 2 which of its bytes gets its low three bits
    // set. A normal word of 0x8080 with flags 3 becomes 0x8787.
    unsigned& word = (flags & 4) ? d.second_attr : d.normal_attr;
    if (flags & 1) word |= 0x0007;
    if (flags & 2) word |= 0x0700;
    d.flags = flag_word_of(t);

    // The two entries are replaced as a pair: when the file gives either one, its partner is left
    // alone and not mixed with a default. Entries 78 and 79 follow the same rule.
    if (value_empty(e[74]) && value_empty(e[75])) {
        e[74] = text_value(kDefault74);
        e[75] = text_value(kDefault75);
    }
    if (value_empty(e[78]) && value_empty(e[79])) {
        e[78] = text_value(kDefault78);
        e[79] = text_value(kDefault79);
    }
    if (value_empty(e[VID_DROPDOWN_MARK])) e[VID_DROPDOWN_MARK] = text_value(kDefaultDropdown);
    if (value_empty(e[VID_SCALE_GLYPHS])) e[VID_SCALE_GLYPHS] = text_value(kDefaultScaleGlyphs);
    if (value_empty(e[VID_SELECTED_MARK])) e[VID_SELECTED_MARK] = text_value(kDefaultSelected);
    if (value_empty(e[VID_UNSELECTED_MARK])) e[VID_UNSELECTED_MARK] = text_value(kDefaultUnselected);
    // An overtype text that equals the cursor-off text is treated as not given. The comparison
    // runs only to the first NUL.
    if (video_value_text(e[VID_CURSOR_OVERTYPE]) == video_value_text(e[VID_CURSOR_OFF]))
        e[VID_CURSOR_OVERTYPE] = empty_value();
}

// Hands the character table to the key tables and rebuilds them. 0 or -6.
int rebuild_key_tables() {
    // Reads the loaded table, so g_video must be assigned before this is called. An entry with
    // fewer than 512 bytes available counts as no table, which keeps the key code from being
    // handed a shorter one.
    const VideoValue chars = g_video.entries[VID_CHAR_TABLE];
    if (chars.bytes != nullptr && chars.size >= kVideoCharTableSize)
        key_char_table_set(chars.bytes, kVideoCharTableSize);
    else
        key_char_table_set(nullptr, 0);
    return key_tables_init() != 0 ? kVideoNoMemory : 0;
}

// Gives video_file_read the signature of the callback that the file helpers take; the context
// pointer is not used.
int video_read_image(KvFile* file, void*) { return video_file_read(file); }

// The attribute words and their companion bytes become the inquiry words that
// the display masks its attributes with; an application may change them.
void attribute_words_load() {
    // Runs at every load, so values that an application has put into these words are overwritten
    // by the new parameters.
    inq_integer(I_LMASK) = static_cast<int>(g_derived.normal_attr);
    inq_integer(I_AMASK) = static_cast<int>(g_derived.second_attr);
    inq_integer(I_LFLAGS) = static_cast<int>(g_derived.normal_flags);
    inq_integer(I_AFLAGS) = static_cast<int>(g_derived.second_flags);
}

}  // namespace

const char* video_entry_name(int number) {
    for (const EntryName& e : kEntryNames)
        if (e.number == number) return e.name;
    return nullptr;
}

int video_entry_number(const char* name) {
    if (name == nullptr) return -1;
    for (const EntryName& e : kEntryNames)
        if (std::strcmp(e.name, name) == 0) return e.number;
    return -1;
}

VideoValue video_entry(int number) {
    if (number < 0 || number >= VIDEO_ENTRIES) return {nullptr, 0};
    // The bytes are not copied. The result is good only until the next load or video_free replaces
    // the table.
    return g_video.entries[static_cast<size_t>(number)];
}

const char* video_entry_text(int number) {
    VideoValue v = video_entry(number);
    // Null for a number out of range and for an entry without bytes. For entries loaded from a
    // file, the guard NUL behind the area ends even a last text that lacks its own.
    return reinterpret_cast<const char*>(v.bytes);
}

int video_entry_byte(int number, size_t k) { return value_byte(video_entry(number), k); }

bool video_entry_empty(int number) { return value_empty(video_entry(number)); }

int video_entry_set(int number, const char* text) {
    if (number < 0 || number >= VIDEO_ENTRIES) return -1;
    // Keeps the pointer, not a copy, so the text must live as long as the entry does. The derived
    // values and the key tables are not computed again, and a later load replaces the entry.
    g_video.entries[static_cast<size_t>(number)] =
        text == nullptr ? VideoValue{nullptr, 0}
                        : VideoValue{reinterpret_cast<const uint8_t*>(text), std::strlen(text) + 1};
    return 0;
}

const VideoDerived* video_derived() { return &g_derived; }

int video_display_size_set(int lines, int columns) {
    if (lines < 1 || lines > 254 || columns < 1 || columns > 254) return -1;
    if (!g_derived.loaded) return -1;
    // Taken before the size changes, to recognise a message line that still sits at its default
    // place.
    const int old_position = g_derived.usable_lines + 1;
    g_derived.lines = lines;
    g_derived.usable_lines = usable_lines_of(g_video, lines);
    g_derived.columns = columns;
    const int position = sm_option(SMSGPOS, OPTION_READ_ONLY);
    // A line at the old default follows the new size: going from 24 to 50 usable lines moves it
    // from 25 to 51. Any other position stays unless the display has become too short for it.
    if (position == old_position || position > g_derived.usable_lines + 1)
        sm_option(SMSGPOS, g_derived.usable_lines + 1);
    return 0;
}

void video_display_taken(int lines, int columns, bool presentation) {
    if (!g_derived.loaded) return;
    // The count is taken as already usable, without the deductions of usable_lines_of; the full
    // line count and SMSGPOS are left as they are.
    g_derived.usable_lines = lines;
    g_derived.columns = columns;
    if (presentation) g_derived.flags |= VIDEO_FLAG_DRIVER | VIDEO_FLAG_DRIVER_DRAWS;
}

std::string video_format(int number, int p1, int p2) {
    const std::string_view pattern = video_value_text(video_entry(number));
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Only one character after the "%" is looked at: "%1;%2" with 5 and 10 gives "5;10", and
        // "%10" with p1 = 7 gives "70". A "%" at the end or before another character is copied as
        // it stands.
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            const char next = pattern[i + 1];
            if (next == '1' || next == '2') {
                out += std::to_string(next == '1' ? p1 : p2);
                ++i;
                continue;
            }
            if (next == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

int video_file_read(KvFile* file) {
    KvFileHeader header{};
    if (kv_file_header_read(file, &header) != 0 || header.kind != VIDEO_FILE_KIND) return -1;
    const long file_size = kv_file_size(file);

    // The string area.
    KvRecordHeader rec{};
    if (kv_rec_header_read(file, &rec) != 0 || kv_file_error(file) != 0 || rec.type != VIDEO_REC_STRINGS)
        return -1;
    const long header_size = rec.short_form ? KV_REC_SHORT_SIZE : KV_REC_LONG_SIZE;
    // A record's length includes its header, so the header is taken off to get the body. A length
    // smaller than the header gives a negative size, refused below before it can reach the
    // allocation.
    const long area_size = rec.length - header_size;
    if (area_size < 0 || file_size < 0 || rec.position + rec.length > file_size) return -1;
    VideoTable table;
    // The extra byte holds the guard NUL, which also makes an empty area a valid allocation.
    table.area.reset(new (std::nothrow) uint8_t[static_cast<size_t>(area_size) + 1]);
    if (!table.area) return kVideoNoMemory;
    table.area_size = static_cast<size_t>(area_size);
    table.area[table.area_size] = 0;
    if (area_size > 0 && kv_file_read(file, table.area.get(), area_size) != area_size) return -1;

    // The offsets.
    if (kv_file_seek(file, rec.position + rec.length, 0) != rec.position + rec.length) return -1;
    KvRecordHeader offsets{};
    if (kv_rec_header_read(file, &offsets) != 0 || kv_file_error(file) != 0 ||
        offsets.type != VIDEO_REC_OFFSETS)
        return -1;
    const long offsets_header = offsets.short_form ? KV_REC_SHORT_SIZE : KV_REC_LONG_SIZE;
    const long offsets_body = offsets.length - offsets_header;
    if (offsets_body < 0 || static_cast<long>(offsets.count) * 2 > offsets_body) return -1;
    // Extra offsets in the file are ignored, which also bounds the read into raw; entries the file
    // does not reach get offset 0 below and become empty.
    const int used = offsets.count < static_cast<unsigned>(VIDEO_ENTRIES) ? static_cast<int>(offsets.count)
                                                                         : VIDEO_ENTRIES;
    uint8_t raw[VIDEO_ENTRIES * 2];
    if (used > 0 && kv_file_read(file, raw, used * 2) != used * 2) return -1;
    for (int i = 0; i < VIDEO_ENTRIES; ++i) {
        // Going through uint16_t keeps offsets above 32767 from turning negative.
        const unsigned offset = i < used ? static_cast<uint16_t>(be_get_s16(raw, static_cast<size_t>(i) * 2)) : 0;
        if (offset == 0) {
            table.entries[static_cast<size_t>(i)] = empty_value();
            continue;
        }
        if (offset >= table.area_size) return -1;
        // The file stores no lengths and values may contain zero bytes, so an entry is given
        // everything up to the guard NUL. With an area of 20 bytes, offset 5 gets a size of 16. A
        // size therefore bounds reading but does not tell where the value ends.
        table.entries[static_cast<size_t>(i)] = {table.area.get() + offset, table.area_size + 1 - offset};
    }

    VideoDerived derived{};
    derive(table, derived);
    // From here on the new parameters are in use. The order matters: the attribute words are taken
    // from g_derived and the key tables from g_video, so both must be in place first.
    g_video = std::move(table);
    g_derived = derived;
    attribute_words_load();
    // A failure here concerns only the key tables; the new parameters stay loaded.
    if (rebuild_key_tables() != 0) return kVideoNoMemory;
    dsp_charset_init();
    return 0;
}

int video_load_image(const void* image, long length) {
    if (image == nullptr) return -1;
    // A length of 0 or less means that the caller does not know the size, as with sm_vinit, so the
    // image is opened without one.
    if (length <= 0) return kv_with_memory_file(video_read_image, image, nullptr);
    KvFile* file = kv_memfile_open_data(image, length);
    if (file == nullptr) return kVideoNoMemory;
    const int result = video_file_read(file);
    kv_file_close(file, 0);
    return result;
}

int video_builtin_params() {
    VideoTable table;
    // These parameters do not pass through derive: entries not set below stay empty without its
    // default texts, and SMSGPOS is left alone.
    table.entries.fill(empty_value());
    table.entries[VID_LINES] = text_value(kBuiltinSize254);
    table.entries[VID_COLUMNS] = text_value(kBuiltinSize254);
    // Null bytes make rebuild_key_tables pass no character table.
    table.entries[VID_CHAR_TABLE] = {nullptr, 0};
    table.entries[VID_ATTR_FLAGS] = text_value(kBuiltinFlags);
    table.entries[VID_STATUS_ATTR] = text_value(kBuiltinStatusAttr);
    table.entries[VID_BELL] = text_value(kBuiltinBell);
    table.entries[VID_MOUSE] = text_value(kBuiltinMouse);
    g_video = std::move(table);
    g_derived = VideoDerived{};
    g_derived.loaded = true;
    g_derived.builtin = true;
    g_derived.lines = kBuiltinSize;
    g_derived.usable_lines = kBuiltinSize;
    g_derived.columns = kBuiltinSize;
    g_derived.normal_attr = 0x8787;
    g_derived.flags = flag_word_of(g_video);
    attribute_words_load();
    return rebuild_key_tables();
}

void video_free() {
    // Frees the string area, so pointers obtained from video_entry or video_entry_text must not be
    // used afterwards.
    g_video = VideoTable{};
    g_derived = VideoDerived{};
}

extern "C" int sm_n_vinit(const char* name) {
    if (name == nullptr || *name == '\0') return -1;
    return kv_with_object_file(video_read_image, name, OBJ_VIDEO, nullptr);
}

extern "C" int sm_vinit(const void* image) { return video_load_image(image, 0); }

// ---- Writing ----

int video_file_write(KvFile* file, const VideoFileContent& content) {
    if (content.entries.size() > static_cast<size_t>(VIDEO_ENTRIES)) return -1;
    // The leading NUL keeps offset 0 free for empty entries. The entries "ab", empty and "c" get
    // the offsets 1, 0 and 4 in an area of six bytes.
    std::vector<uint8_t> area{0};  // offset 0: the empty text
    // At least one offset, so that the offset record has a body and is kept.
    std::vector<uint8_t> offsets(content.entries.empty() ? 2 : content.entries.size() * 2);
    for (size_t i = 0; i < content.entries.size(); ++i) {
        const auto& bytes = content.entries[i];
        unsigned offset = 0;
        if (!bytes.empty()) {
            // Offsets are stored in 16 bits, so a text may not begin beyond 65535.
            if (area.size() > 0xffff) return -1;
            offset = static_cast<unsigned>(area.size());
            area.insert(area.end(), bytes.begin(), bytes.end());
            // The added NUL ends the entry for readers that take it as text; zero bytes inside the
            // entry are stored unchanged.
            area.push_back(0);
        }
        be_put_s16(offsets.data(), i * 2, static_cast<int16_t>(static_cast<uint16_t>(offset)));
    }
    KvFileHeader header{VIDEO_FILE_VERSION, 0, VIDEO_FILE_KIND, 0};
    if (kv_file_header_write(file, &header) != 0) return -1;

    KvRecordHeader strings{};
    strings.type = VIDEO_REC_STRINGS;
    // The short form is chosen only when the record fits its limit with the header included.
    strings.short_form = KV_REC_SHORT_SIZE + static_cast<long>(area.size()) <= KV_REC_SHORT_MAX ? 1 : 0;
    // The strings go first because video_file_read expects this record directly after the file
    // header and the offsets behind it.
    if (kv_rec_begin(file, &strings) != 0) return -1;
    if (kv_file_write(file, area.data(), static_cast<long>(area.size())) != static_cast<long>(area.size()))
        return -1;
    if (kv_rec_end(file, &strings) != 0) return -1;

    KvRecordHeader table{};
    table.type = VIDEO_REC_OFFSETS;
    table.short_form = 1;
    // Taken from the offsets and not from the entries: empty content writes one offset of 0, which
    // reads back as an empty entry.
    table.count = static_cast<unsigned>(offsets.size() / 2);
    if (kv_rec_begin(file, &table) != 0) return -1;
    if (kv_file_write(file, offsets.data(), static_cast<long>(offsets.size())) != static_cast<long>(offsets.size()))
        return -1;
    if (kv_rec_end(file, &table) != 0) return -1;
    if (kv_rec_write_end(file, -1) != 0) return -1;
    // Asks the file for its error state once more, so that an error not reported by the single
    // calls still fails the write.
    return kv_file_error(file) != 0 ? -1 : 0;
}
