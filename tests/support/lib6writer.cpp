// Format-6 library writer for tests; see lib6writer.h.
#include "support/lib6writer.h"

#include <algorithm>

#include "support/objwriter.h"

namespace ost_test {

namespace {

constexpr unsigned kLibraryKind = 6;

// The 25 bytes of a stamp: user (9, zero-padded) and date-time text (16).
void put_stamp(BeBytes& body, const std::string& user, const std::string& time) {
    // The text is cut to 8 characters so that at least one zero always follows: a 7-character name
    // gets two, and longer names get one.
    body.text(user.substr(0, 8)).zeros(9 - std::min<size_t>(user.size(), 8));
    body.text(time.substr(0, 15)).zeros(16 - std::min<size_t>(time.size(), 15));
}

}  // namespace

std::vector<uint8_t> lib6_indexed(const std::vector<Lib6Member>& members, bool type_record) {
    BeBytes names, directory, data, types;
    for (const Lib6Member& m : members) {
        const auto size = static_cast<int32_t>(m.data.size());
        // The low half is signed, so the high part below must make up for a negative value: a size
        // of 40000 gives low -25536 and high (40000 + 25536) / 65536 = 1, and 1 * 65536 - 25536 is
        // 40000 again.
        const auto low = static_cast<int16_t>(size & 0xFFFF);
        // Both offsets are taken before this member's name and data are appended, so they point at
        // its start.
        directory.s16(static_cast<int>(names.size())).u32(static_cast<uint32_t>(data.size())).s16(low);
        types.s16(m.type).u16(static_cast<unsigned>((size - low) / 65536));
        names.text0(m.name);
        data.bytes(m.data);
    }
    ObjWriter w;
    w.header(type_record ? kLib6Typed : kLib6Untyped, kLibraryKind)
        .record(10, 0, 0, names)
        .record(11, 0, static_cast<unsigned>(members.size()), directory)
        .long_record(20, 0, 0, data);
    if (type_record) w.record(30, 0, static_cast<unsigned>(members.size()), types);
    w.end();
    return w.bytes();
}

std::vector<uint8_t> lib6_records(const std::vector<Lib6Member>& members, const std::string& cm, unsigned version) {
    ObjWriter w;
    w.header(version, kLibraryKind);
    for (const Lib6Member& m : members) {
        BeBytes header;
        put_stamp(header, m.reserved_user, m.reserved_time);
        put_stamp(header, m.modified_user, m.modified_time);
        header.text(m.name);
        // The deleted flag overrides the type. Otherwise only the low byte is kept, so the default
        // type of -1 is written as 255.
        w.record(40, m.deleted ? 1 : static_cast<unsigned>(m.type & 0xFF), 0, header);
        w.long_record(41, 0, 0, m.data);
    }
    if (!cm.empty()) w.record(42, 0, 0, BeBytes().text(cm));
    w.end();
    return w.bytes();
}

}  // namespace ost_test
