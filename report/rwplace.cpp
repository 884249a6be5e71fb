// Placement entries; see rwplace.h.
#include "report/rwplace.h"

#include <cstdint>
#include <vector>

#include "foundation/bigendian.h"
#include "props/attrlist.h"
#include "props/objhdr.h"

namespace {

// Reads and writes an object's placement record through its attribute list. Reading starts from
// the defaults and replaces what the record's length covers; writing builds the data in the same
// order and leaves length and code to edit_put.
constexpr int kHeader = 2;   // length and code bytes

// Sign-extends, so ff ff is -1, the same as a field cut off; 27 0f is 9999.
int be16_at(const uint8_t* item, int length, int offset) {
    if (offset + 2 > length) return -1;
    return static_cast<int16_t>(static_cast<uint16_t>(item[offset] << 8 | item[offset + 1]));
}

// The text from offset up to its zero byte or the end of the item; the
// offset moves past it.
std::string text_at(const uint8_t* item, int length, int* offset) {
    std::string text;
    int k = *offset;
    while (k < length && item[k] != 0) text += static_cast<char>(item[k++]);
    *offset = k < length ? k + 1 : k;
    return text;
}

}  // namespace

RwPlacementEntry rw_placement_read(ScreenObject* object) {
    RwPlacementEntry entry;
    if (object == nullptr) return entry;
    const uint8_t* item = edit_find(object->ext, RW_PLACEMENT_CODE);
    if (item == nullptr || item[0] < 3) return entry;
    const int length = item[0];
    if (length >= 4) entry.placement = be16_at(item, length, 2);
    if (length >= 6) entry.value = be16_at(item, length, 4);
    if (length >= 8) entry.context = be16_at(item, length, 6);
    // In a record shorter than this, text_at stops at once and the three texts stay empty.
    int offset = 8;
    entry.source = text_at(item, length, &offset);
    entry.initialize_in = text_at(item, length, &offset);
    entry.update_in = text_at(item, length, &offset);
    return entry;
}

int rw_placement_write(ScreenObject* object, const RwPlacementEntry& entry) {
    std::vector<uint8_t> data;
    be_append_u16(data, static_cast<uint32_t>(entry.placement));
    be_append_u16(data, static_cast<uint32_t>(entry.value));
    be_append_u16(data, static_cast<uint32_t>(entry.context));
    for (const std::string* text : {&entry.source, &entry.initialize_in, &entry.update_in}) {
        data.insert(data.end(), text->begin(), text->end());
        data.push_back(0);
    }
    // Numbers, zero bytes and header take 6 + 3 + 2 = 11 bytes, leaving 244 of 255 for the texts
    // together.
    if (data.size() + kHeader > EDIT_ITEM_MAX) return -1;
    return edit_put(&object->ext, RW_PLACEMENT_CODE, data.data(), static_cast<int>(data.size())) == 0 ? 0 : -2;
}
