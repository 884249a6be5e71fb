// A writer of library files in format 6, the read-only format of earlier
// runtime versions, in both of its layouts. The runtime only reads them; tests
// and the fuzz seeds are made with this writer.
//
//   Lib6Member screen{"main.scr", screen_bytes};
//   std::vector<uint8_t> lib = lib6_indexed({screen}, true);     // 0x0601, types
//   std::vector<uint8_t> old = lib6_records({screen}, "tool -b"); // record layout
//
// The layouts are described at the head of foundation/lib6.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ost_test {

struct Lib6Member {
    Lib6Member(std::string name_, std::vector<uint8_t> data_, int type_ = -1)
        : name(std::move(name_)), data(std::move(data_)), type(type_) {}

    std::string name;
    std::vector<uint8_t> data;
    // Indexed layout with a type record: the type entry (-1 leaves the type to
    // the data). Record layout: the member header's subtype (the object type;
    // 1 and 2 mark a deleted member, see deleted).
    int type = -1;
    // Record layout: the two stamps' user names and date-time texts.
    std::string reserved_user, reserved_time;
    std::string modified_user, modified_time;
    // Record layout: written as a deleted member (subtype 1).
    bool deleted = false;
};

// Version words of the layouts.
constexpr unsigned kLib6Untyped = 0x0500;
constexpr unsigned kLib6Typed = 0x0601;
constexpr unsigned kLib6Records = 0x0600;

// The indexed layout: version 0x0601 with a type record, else 0x0500. Each
// member's size goes into the directory's signed 16 bits and, with a type
// record, the rest into the entry's high part.
std::vector<uint8_t> lib6_indexed(const std::vector<Lib6Member>& members, bool type_record);
// The record layout (version 0x0600 unless given), with a
// configuration-management record when cm is not empty.
std::vector<uint8_t> lib6_records(const std::vector<Lib6Member>& members, const std::string& cm = "",
                                  unsigned version = kLib6Records);

}  // namespace ost_test
