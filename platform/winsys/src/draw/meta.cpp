// Windows metafiles in memory: recording, the bytes, and playback.
//
//   offset  size  header (18 bytes, little-endian)
//   0       2     type (1: memory)
//   2       2     header size in 16-bit words (9)
//   4       2     version (0x0300)
//   6       4     whole size in words
//   10      2     object count
//   12      4     largest record in words
//   16      2     0
// Then records: size in words (4 bytes, the 3-word record head included),
// function (2 bytes), parameters (16-bit words), up to the end record
// (size 3, function 0). Text records hold a count, the 1252 bytes padded to a
// word, then y and x. SetMetaFileBitsEx refuses bytes whose header or any
// record size does not fit what was given; playback skips records whose
// function it does not know and never reads past a record.
#include <algorithm>
#include <cstring>
#include <string>

#include "draw/objects.h"
#include "platform/littleendian.h"

namespace ws {

namespace {

constexpr size_t kHeaderBytes = 18;
constexpr uint16_t kHeaderWords = 9;
constexpr uint16_t kMetafileVersion = 0x0300;
// The smallest size a record can have: two words of size and one of function. Holding records to
// it also guarantees that a walk over them moves forward.
constexpr uint32_t kRecordHeadWords = 3;
constexpr size_t kMaxObjects = 1024;

constexpr uint16_t kEof = 0x0000;
constexpr uint16_t kSetBkColor = 0x0201;
constexpr uint16_t kSetBkMode = 0x0102;
constexpr uint16_t kSetMapMode = 0x0103;
constexpr uint16_t kSetRop2 = 0x0104;
constexpr uint16_t kSetTextColor = 0x0209;
constexpr uint16_t kSetWindowOrg = 0x020B;
constexpr uint16_t kSetWindowExt = 0x020C;
constexpr uint16_t kLineTo = 0x0213;
constexpr uint16_t kMoveTo = 0x0214;
constexpr uint16_t kRectangle = 0x041B;
constexpr uint16_t kPolygon = 0x0324;
constexpr uint16_t kPolyline = 0x0325;
constexpr uint16_t kSelectObject = 0x012D;
constexpr uint16_t kDeleteObject = 0x01F0;
constexpr uint16_t kCreatePen = 0x02FA;
constexpr uint16_t kCreateBrush = 0x02FC;
constexpr uint16_t kTextOut = 0x0521;
constexpr uint16_t kCreateFont = 0x02FB;
// y, x, count, options, the rectangle (left, top, right, bottom) when the
// options clip or fill, the bytes padded to a whole word, then the advances
// when given.
constexpr uint16_t kExtTextOut = 0x0A32;
// A font record: height, width, escapement, orientation and weight as words,
// then italic, underline, strike-out, character set, output precision, clip
// precision, quality and pitch and family as bytes, then the face name in up
// to 32 bytes ending with a 0.
constexpr size_t kFontFixedWords = 9;
constexpr size_t kFontFaceBytes = 32;

// Instances come from CloseMetaFile, which writes the header itself, or from SetMetaFileBitsEx
// after valid(), so bytes holds at least a whole header.
struct Metafile : GdiObject {
    Metafile() : GdiObject(Kind::metafile) {}
    std::vector<uint8_t> bytes;  // header and records
};

// A null result means the context is not recording. The meta_ functions turn it into false, which
// tells the caller to carry out the operation itself.
MetaRecorder* recorder_of(HDC dc) {
    Dc* d = gdi_of<Dc>(dc, Kind::dc);
    return d != nullptr ? d->recorder.get() : nullptr;
}

// Each parameter keeps only its low 16 bits, so wider values such as colours must be split by the
// caller. Two parameters give a size of 3 + 2 = 5 words, and largest counts the head as well.
void append(MetaRecorder* r, uint16_t function, const std::vector<int>& words) {
    const uint32_t size = kRecordHeadWords + static_cast<uint32_t>(words.size());
    le_append_u32(r->records, size);
    le_append_u16(r->records, function);
    for (int w : words) le_append_u16(r->records, static_cast<uint32_t>(w));
    r->largest = std::max(r->largest, size);
}

// Parameters are signed: 0xFFFF reads as -1, which is how negative coordinates survive the 16-bit
// form.
int16_t s16(const uint8_t* p) { return static_cast<int16_t>(le_get_u16(p, 0)); }

// Checks the bytes: a whole header and records that each fit; true when they
// end with the end record or exactly at the end.
bool valid(const uint8_t* bytes, size_t size) {
    if (size < kHeaderBytes || le_get_u16(bytes, 2) != kHeaderWords) return false;
    size_t at = kHeaderBytes;
    while (at < size) {
        // The size and function take 6 bytes, which must be there before either is read.
        if (size - at < 6) return false;
        const uint32_t words = le_get_u32(bytes, at);
        // A size under 3 words could stop the walk from advancing. The remaining bytes are halved,
        // rather than the size doubled, so a huge size cannot overflow the comparison.
        if (words < kRecordHeadWords || words > (size - at) / 2) return false;
        // The walk ends here, so bytes after the end record are accepted without a check.
        if (le_get_u16(bytes, at + 4) == kEof) return true;
        at += static_cast<size_t>(words) * 2;
    }
    return at == size;
}

// A colour spans two parameter words, low word first. It is read straight from the bytes, so the
// caller must know that both words are present.
COLORREF colour_at(const uint8_t* p) { return le_get_u32(p, 0); }

}  // namespace

// True means that the call has been recorded and the caller must not carry it out as well, as
// SetMapMode shows by returning at once.
bool meta_record(HDC dc, uint16_t function, std::initializer_list<int> words) {
    MetaRecorder* r = recorder_of(dc);
    if (r == nullptr) return false;
    append(r, function, std::vector<int>(words));
    return true;
}

bool meta_points(HDC dc, uint16_t function, const POINT* points, int count) {
    MetaRecorder* r = recorder_of(dc);
    if (r == nullptr) return false;
    // The braces make a vector of one element holding count, not count elements. The points follow
    // with x before y, unlike the y, x order of the single-position records.
    std::vector<int> words{count};
    for (int i = 0; i < count; ++i) {
        words.push_back(points[i].x);
        words.push_back(points[i].y);
    }
    append(r, function, words);
    return true;
}

bool meta_text(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, int count, const int* dx) {
    MetaRecorder* r = recorder_of(dc);
    if (r == nullptr) return false;
    // A rectangle matters only when it is filled or clipped to. One passed with neither option is
    // dropped, and the text can still take the shorter plain record.
    const bool boxed = rect != nullptr && (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    const bool plain = !boxed && options == 0 && dx == nullptr;
    std::vector<int> words;
    if (plain) {
        words.push_back(count);
    } else {
        words = {y, x, count, static_cast<int>(options & (ETO_OPAQUE | ETO_CLIPPED))};
        if (boxed) words.insert(words.end(), {rect->left, rect->top, rect->right, rect->bottom});
    }
    // The bytes padded to a whole word.
    for (int i = 0; i < count; i += 2) {
        // The first byte of each pair goes in the low half, so the little-endian words keep the
        // text in order: "abc" gives 0x6261 and 0x0063. The unsigned casts stop bytes above 127
        // from sign-extending over their neighbour.
        const int low = static_cast<unsigned char>(text[i]);
        const int high = i + 1 < count ? static_cast<unsigned char>(text[i + 1]) : 0;
        words.push_back(low | (high << 8));
    }
    // The plain record has its position after the text, where the extended one already put it in
    // front.
    if (plain) {
        words.push_back(y);
        words.push_back(x);
    } else if (dx != nullptr) {
        // One advance for each byte of text. No flag marks them; playback infers them from the
        // record's length.
        words.insert(words.end(), dx, dx + count);
    }
    append(r, plain ? kTextOut : kExtTextOut, words);
    return true;
}

bool meta_select(HDC dc, HGDIOBJ object) {
    MetaRecorder* r = recorder_of(dc);
    if (r == nullptr) return false;
    // An object already in the table has had its create record, so only a select record is added
    // for it.
    auto slot = std::find(r->objects.begin(), r->objects.end(), object);
    if (slot == r->objects.end()) {
        std::vector<int> words;
        uint16_t function;
        if (const Brush* b = gdi_of<Brush>(object, Kind::brush)) {
            function = kCreateBrush;
            // The colour is split into its low and high 16 bits, as a parameter holds one word:
            // 0x00332211 becomes 0x2211 and 0x0033.
            words = {static_cast<int>(b->style), static_cast<int>(b->colour & 0xFFFF), static_cast<int>(b->colour >> 16),
                     static_cast<int>(b->hatch)};
        } else if (const Pen* p = gdi_of<Pen>(object, Kind::pen)) {
            function = kCreatePen;
            // The 0 after the width fills a word that playback skips, which puts the colour in
            // words 3 and 4, at byte offset 6.
            words = {static_cast<int>(p->style), p->width, 0, static_cast<int>(p->colour & 0xFFFF),
                     static_cast<int>(p->colour >> 16)};
        } else if (const Font* f = gdi_of<Font>(object, Kind::font)) {
            function = kCreateFont;
            const LOGFONTA& lf = f->lf;
            // The byte fields are packed in pairs, low byte first, so that playback can read them
            // as eight consecutive bytes.
            words = {lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfOrientation, lf.lfWeight,
                     lf.lfItalic | (lf.lfUnderline << 8), lf.lfStrikeOut | (lf.lfCharSet << 8),
                     lf.lfOutPrecision | (lf.lfClipPrecision << 8), lf.lfQuality | (lf.lfPitchAndFamily << 8)};
            char face[kFontFaceBytes] = {};
            // At most 31 bytes are copied into the zeroed buffer, so the name always ends with a
            // 0.
            std::memcpy(face, lf.lfFaceName, std::min(sizeof face - 1, sizeof lf.lfFaceName));
            for (size_t i = 0; i < kFontFaceBytes; i += 2)
                words.push_back(static_cast<unsigned char>(face[i]) | (static_cast<unsigned char>(face[i + 1]) << 8));
        } else {
            // Other kinds of object have no create record here; the selection counts as handled
            // and leaves nothing in the metafile.
            return true;
        }
        append(r, function, words);
        // The first empty slot is taken before the table grows, the same rule PlayMetaFile
        // follows, so indexes agree on both sides. With slots A, empty, C a new object gets index
        // 1.
        slot = std::find(r->objects.begin(), r->objects.end(), nullptr);
        if (slot == r->objects.end()) {
            r->objects.push_back(object);
            // push_back may move the storage, so the iterator is taken afresh.
            slot = r->objects.end() - 1;
        } else {
            *slot = object;
        }
    }
    // Selection names the object by its slot index, since a handle would mean nothing when the
    // metafile is played.
    append(r, kSelectObject, {static_cast<int>(slot - r->objects.begin())});
    return true;
}

}  // namespace ws

using namespace ws;

extern "C" {

HDC CreateMetaFileA(LPCSTR file) {
    if (file != nullptr) return nullptr;  // only memory metafiles
    HDC h = dc_create(false, false);
    // The recorder is what makes this a recording context: recorder_of finds it and the drawing
    // calls are stored from here on.
    gdi_of<Dc>(h, Kind::dc)->recorder = std::make_unique<MetaRecorder>();
    return h;
}

HMETAFILE CloseMetaFile(HDC dc) {
    MetaRecorder* r = recorder_of(dc);
    if (r == nullptr) return nullptr;
    // The end record goes in before the header is written, so that the whole size and the largest
    // record take it into account.
    append(r, kEof, {});
    auto m = std::make_unique<Metafile>();
    std::vector<uint8_t>& b = m->bytes;
    le_append_u16(b, 1);
    le_append_u16(b, kHeaderWords);
    le_append_u16(b, kMetafileVersion);
    // Bytes are halved into words. An empty recording has just the 6-byte end record, giving (18 +
    // 6) / 2 = 12.
    le_append_u32(b, static_cast<uint32_t>((kHeaderBytes + r->records.size()) / 2));
    le_append_u16(b, static_cast<uint32_t>(r->objects.size()));
    le_append_u32(b, r->largest);
    le_append_u16(b, 0);
    b.insert(b.end(), r->records.begin(), r->records.end());
    // The recorder belongs to the context, so everything needed from r must be copied out before
    // this call.
    DeleteDC(dc);
    return gdi_add<HMETAFILE>(std::move(m));
}

BOOL DeleteMetaFile(HMETAFILE metafile) {
    if (gdi_of<Metafile>(metafile, Kind::metafile) == nullptr) return FALSE;
    world().gdi.remove(value_of(metafile));
    return TRUE;
}

UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID out) {
    const Metafile* m = gdi_of<Metafile>(metafile, Kind::metafile);
    if (m == nullptr) return 0;
    // A null buffer asks for the size needed; a buffer that is too small gets nothing and the
    // result is 0.
    if (out == nullptr) return static_cast<UINT>(m->bytes.size());
    if (size < m->bytes.size()) return 0;
    std::memcpy(out, m->bytes.data(), m->bytes.size());
    return static_cast<UINT>(m->bytes.size());
}

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* bytes) {
    if (bytes == nullptr || !valid(bytes, size)) return nullptr;
    auto m = std::make_unique<Metafile>();
    // The metafile keeps its own copy, so the caller may free or reuse its buffer afterwards.
    m->bytes.assign(bytes, bytes + size);
    return gdi_add<HMETAFILE>(std::move(m));
}

BOOL PlayMetaFile(HDC dc, HMETAFILE metafile) {
    const Metafile* m = gdi_of<Metafile>(metafile, Kind::metafile);
    if (m == nullptr || gdi_of<Dc>(dc, Kind::dc) == nullptr) return FALSE;
    const std::vector<uint8_t> bytes = m->bytes;  // playback may delete the metafile
    std::vector<HGDIOBJ> objects;
    // Whatever the records change in the context is undone by the matching RestoreDC at the end.
    const int saved = SaveDC(dc);
    size_t at = kHeaderBytes;
    while (at + 6 <= bytes.size()) {
        const uint32_t words = le_get_u32(bytes.data(), at);
        const uint16_t function = le_get_u16(bytes.data(), at + 4);
        // A record that does not fit ends playback rather than being skipped, as its size cannot
        // lead to the next one. The clean-up after the loop still runs.
        if (function == kEof || words < kRecordHeadWords || words > (bytes.size() - at) / 2) break;
        const uint8_t* p = bytes.data() + at + 6;
        const size_t n = words - kRecordHeadWords;  // parameter words
        // A parameter beyond the record reads as 0, so short records need no check of their own
        // where w is used.
        auto w = [&](size_t i) { return i < n ? s16(p + 2 * i) : int16_t{0}; };
        switch (function) {
            // colour_at reads four bytes directly, without the bound that w applies, hence the
            // check for two words.
            case kSetBkColor: if (n >= 2) SetBkColor(dc, colour_at(p)); break;
            case kSetTextColor: if (n >= 2) SetTextColor(dc, colour_at(p)); break;
            case kSetBkMode: SetBkMode(dc, w(0)); break;
            case kSetRop2: SetROP2(dc, w(0)); break;
            case kSetMapMode: SetMapMode(dc, w(0)); break;
            case kSetWindowOrg: SetWindowOrgEx(dc, w(1), w(0), nullptr); break;
            case kSetWindowExt: SetWindowExtEx(dc, w(1), w(0), nullptr); break;
            case kMoveTo: MoveToEx(dc, w(1), w(0), nullptr); break;
            case kLineTo: LineTo(dc, w(1), w(0)); break;
            // The record holds bottom, right, top, left, so the words are taken in reverse.
            case kRectangle: Rectangle(dc, w(3), w(2), w(1), w(0)); break;
            case kPolygon:
            case kPolyline: {
                const size_t count = n >= 1 ? static_cast<size_t>(std::max<int16_t>(w(0), 0)) : 0;
                // After the count word, n - 1 words hold (n - 1) / 2 points, so 3 points need at
                // least 7 words. The break leaves only the switch, and playback goes on with the
                // next record.
                if (count == 0 || (n - 1) / 2 < count) break;  // points beyond the record
                std::vector<POINT> points;
                for (size_t i = 0; i < count; ++i) points.push_back({w(1 + 2 * i), w(2 + 2 * i)});
                if (function == kPolygon)
                    Polygon(dc, points.data(), static_cast<int>(count));
                else
                    Polyline(dc, points.data(), static_cast<int>(count));
                break;
            }
            case kTextOut: {
                const int count = n >= 1 ? w(0) : -1;
                const size_t text_words = count > 0 ? (static_cast<size_t>(count) + 1) / 2 : 0;
                // Count, y and x take three words besides the text. With count 5 the text fills 3
                // words, so n must be at least 6, with y in word 4 and x in word 5.
                if (count <= 0 || n < 3 + text_words) break;  // the text would run past the record
                const std::string text(reinterpret_cast<const char*>(p + 2), static_cast<size_t>(count));
                TextOutA(dc, w(2 + text_words), w(1 + text_words), text.data(), count);
                break;
            }
            case kExtTextOut: {
                if (n < 4) break;
                const int count = w(2);
                const UINT options = static_cast<UINT>(w(3)) & (ETO_OPAQUE | ETO_CLIPPED);
                // The text starts after the four fixed words, or after eight when an option brings
                // a rectangle with it.
                const size_t first = options != 0 ? 8 : 4;
                const size_t text_words = count > 0 ? (static_cast<size_t>(count) + 1) / 2 : 0;
                if (count < 0 || n < first + text_words) break;  // the text would run past the record
                // Without options these words are not a rectangle, and box is then not passed on.
                const RECT box{w(4), w(5), w(6), w(7)};
                const std::string text(reinterpret_cast<const char*>(p + 2 * first), static_cast<size_t>(count));
                std::vector<int> dx;
                // The advances are used only if the record has one for every byte of text;
                // otherwise dx stays empty and null is passed.
                if (n >= first + text_words + static_cast<size_t>(count))
                    for (int i = 0; i < count; ++i) dx.push_back(w(first + text_words + static_cast<size_t>(i)));
                ExtTextOutA(dc, w(1), w(0), options, options != 0 ? &box : nullptr, text.data(), static_cast<UINT>(count),
                            dx.empty() ? nullptr : dx.data());
                break;
            }
            case kCreateBrush:
            case kCreatePen:
            case kCreateFont: {
                // Caps the object table, so a metafile full of create records cannot make objects
                // without limit.
                if (objects.size() >= kMaxObjects) break;
                HGDIOBJ made = nullptr;
                if (function == kCreateBrush && n >= 4) {
                    LOGBRUSH lb{static_cast<UINT>(w(0)), colour_at(p + 2), static_cast<ULONG_PTR>(w(3))};
                    made = CreateBrushIndirect(&lb);
                } else if (function == kCreatePen && n >= 5) {
                    made = CreatePen(w(0), w(1), colour_at(p + 6));
                } else if (function == kCreateFont && n >= kFontFixedWords) {
                    LOGFONTA lf{};
                    lf.lfHeight = w(0);
                    lf.lfWidth = w(1);
                    lf.lfEscapement = w(2);
                    lf.lfOrientation = w(3);
                    lf.lfWeight = w(4);
                    // The byte fields begin after five words, at byte 10, and the face name
                    // follows at b + 8, which is byte 18 or word 9.
                    const uint8_t* b = p + 10;
                    lf.lfItalic = b[0];
                    lf.lfUnderline = b[1];
                    lf.lfStrikeOut = b[2];
                    lf.lfCharSet = b[3];
                    lf.lfOutPrecision = b[4];
                    lf.lfClipPrecision = b[5];
                    lf.lfQuality = b[6];
                    lf.lfPitchAndFamily = b[7];
                    // The face name: as many bytes as the record holds, up to its 0.
                    const size_t room = std::min<size_t>((n - kFontFixedWords) * 2, LF_FACESIZE - 1);
                    // room is at most LF_FACESIZE - 1 and lf starts zeroed, so the name stays
                    // terminated even when the record has no 0.
                    for (size_t i = 0; i < room && b[8 + i] != 0; ++i) lf.lfFaceName[i] = static_cast<char>(b[8 + i]);
                    made = CreateFontIndirectA(&lf);
                }
                if (made == nullptr) break;
                auto slot = std::find(objects.begin(), objects.end(), nullptr);
                if (slot == objects.end())
                    objects.push_back(made);
                else
                    *slot = made;
                break;
            }
            case kSelectObject:
                // A negative index turns into a huge size_t, so the one comparison rejects it
                // along with indexes past the end.
                if (static_cast<size_t>(w(0)) < objects.size() && objects[static_cast<size_t>(w(0))] != nullptr)
                    SelectObject(dc, objects[static_cast<size_t>(w(0))]);
                break;
            case kDeleteObject:
                if (static_cast<size_t>(w(0)) < objects.size() && objects[static_cast<size_t>(w(0))] != nullptr) {
                    DeleteObject(objects[static_cast<size_t>(w(0))]);
                    // Emptying the slot lets a later create record reuse it and keeps the final
                    // loop from deleting the object twice.
                    objects[static_cast<size_t>(w(0))] = nullptr;
                }
                break;
            default: break;  // a record this layer does not draw
        }
        // The step follows the record's own size, not what its case consumed, so unknown functions
        // and extra parameters are passed over.
        at += static_cast<size_t>(words) * 2;
    }
    // The saved state comes back first, so the objects made during playback are no longer selected
    // when they are deleted.
    RestoreDC(dc, saved);
    for (HGDIOBJ o : objects)
        if (o != nullptr) DeleteObject(o);
    return TRUE;
}

}  // extern "C"
