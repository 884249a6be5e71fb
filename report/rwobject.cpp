// Report component objects, their trees and their stored form; see rwobject.h.
#include "report/rwobject.h"

#include <cstring>

#include "foundation/bigendian.h"
#include "props/attrlist.h"
#include "report/rwevent.h"
#include "report/rwpicture.h"
#include "report/rwservice.h"
#include "screens/screenrec.h"

namespace {

// The sizes of an object's ints and strings arrays. rw_cobj_new allocates both from this table and
// copies the sizes into the object, and the later loops and range checks use the object's own
// counts.
struct TypeShape {
    int ints;
    int strings;
};

// Member counts by type (index = type).
constexpr TypeShape kShapes[] = {{0, 0}, {0, 0}, {3, 5}, {2, 3}, {1, 2}, {3, 3}, {0, 0}};

// Guards the table lookup in rw_cobj_new: a type outside this range would index past kShapes.
bool valid_object_type(int type) { return type >= RW_REPORT && type <= RW_PARAMETER; }

// A member id packs three numbers: the index from bit 16 up, the class in bits 8-15 and the type
// in bits 0-7. For example 0x00020301 is index 2, class 3, type 1. Callers reject negative ids
// first, so the shift cannot give a negative index.
int member_index(int32_t member) { return member >> 16; }
int member_class(int32_t member) { return (member >> 8) & 0xff; }
int member_type(int32_t member) { return member & 0xff; }

// Null comes back both for a null text and for a failed copy, so the setters test the text itself
// before they take null as an error.
char* copy_text(const char* text) { return text != nullptr ? rw_strndup(text, -1) : nullptr; }

}  // namespace

// ---- Objects ----------------------------------------------------------------------

RwObject* rw_cobj_new(int type) {
    if (!valid_object_type(type)) return nullptr;
    auto* object = static_cast<RwObject*>(rw_alloc(sizeof(RwObject)));
    if (object == nullptr) return nullptr;
    object->header.kind = OBJ_KIND_REPORT;
    object->type = static_cast<uint16_t>(type);
    object->record_size = sizeof(RwObject);
    const TypeShape shape = kShapes[type];
    if (shape.strings > 0) {
        object->strings = static_cast<char**>(rw_alloc(sizeof(char*) * static_cast<size_t>(shape.strings)));
        if (object->strings == nullptr) {
            rw_cobj_free(object);
            return nullptr;
        }
        // The count is stored once the array exists. A failure before this point leaves it at
        // zero, and rw_cobj_free then has no strings to visit.
        object->string_count = shape.strings;
    }
    if (shape.ints > 0) {
        object->ints = static_cast<int32_t*>(rw_alloc(sizeof(int32_t) * static_cast<size_t>(shape.ints)));
        if (object->ints == nullptr) {
            rw_cobj_free(object);
            return nullptr;
        }
        object->int_count = shape.ints;
    }
    return object;
}

// Frees one object with its name, members and extensions. Its children and siblings are left
// alone, so a caller that still needs object->next must read it first; rw_tree_free is the one
// that releases whole trees.
void rw_cobj_free(RwObject* object) {
    if (object == nullptr) return;
    obj_release_refs(object);
    edit_list_free(&object->header.ext);
    ext_chain_free(object->header.ext);
    for (int k = 0; k < object->string_count; ++k) rw_free(object->strings[k]);
    rw_free(object->strings);
    rw_free(object->ints);
    rw_free(object->name);
    rw_free(object);
}

// Null clears the name. The copy is made before the old name is freed, so a failure (1) leaves the
// object as it was, and the new name may even point into the old one.
int rw_cobj_set_name(RwObject* object, const char* name) {
    if (object == nullptr) return 1;
    char* copy = nullptr;
    if (name != nullptr && (copy = copy_text(name)) == nullptr) return 1;
    rw_free(object->name);
    object->name = copy;
    return 0;
}

// Sets a string member to a copy of the text, or clears it for null. Returns 1, with the old text
// kept, when the id is of another type or class, its index is too high or the copy fails.
int rw_cobj_set_string(RwObject* object, int32_t member, const char* text) {
    if (object == nullptr || member < 0 || member_type(member) != object->type) return 1;
    if (member_class(member) != RW_CLASS_STRING || object->strings == nullptr) return 1;
    const int index = member_index(member);
    if (index >= object->string_count) return 1;
    char* copy = nullptr;
    if (text != nullptr && (copy = copy_text(text)) == nullptr) return 1;
    rw_free(object->strings[index]);
    object->strings[index] = copy;
    return 0;
}

// Handles int and flag members; a string id gives 1. The id must carry the object's own type,
// which keeps an index meant for one type from writing into the members of another.
int rw_cobj_set_int(RwObject* object, int32_t member, int32_t value) {
    if (object == nullptr || member < 0 || member_type(member) != object->type) return 1;
    const int index = member_index(member);
    switch (member_class(member)) {
        case RW_CLASS_INT:
            if (object->ints == nullptr || index >= object->int_count) return 1;
            object->ints[index] = value;
            return 0;
        case RW_CLASS_FLAG: {
            // Flags share one 32-bit word, so the index is taken modulo 32 to keep the shift
            // defined: index 5 is bit 5, and index 33 would be bit 1.
            const uint32_t bit = 1u << (index % 32);
            object->flags = value != 0 ? object->flags | bit : object->flags & ~bit;
            return 0;
        }
        default:
            return 1;
    }
}

// The text still belongs to the object and is gone after the next set of that member or when the
// object is freed. The type in the id is not compared here, so the caller must pass an id of the
// object's type.
const char* rw_cobj_get_string(const RwObject* object, int32_t member) {
    if (object == nullptr || member < 0 || member_class(member) != RW_CLASS_STRING) return nullptr;
    const int index = member_index(member);
    if (object->strings == nullptr || index >= object->string_count) return nullptr;
    return object->strings[index];
}

// Returns 0 for a null object, a string id or an index out of range, which a caller cannot tell
// from a stored 0. A flag comes back as 0 or 1.
int32_t rw_cobj_get_int(const RwObject* object, int32_t member) {
    if (object == nullptr || member < 0) return 0;
    const int index = member_index(member);
    switch (member_class(member)) {
        case RW_CLASS_INT:
            if (object->ints == nullptr || index >= object->int_count) return 0;
            return object->ints[index];
        case RW_CLASS_FLAG:
            return (object->flags >> (index % 32)) & 1u;
        default:
            return 0;
    }
}

// Copies one member, or for id 0 the flags and all members, between objects of the same type. The
// name, the attributes and the child lists stay as they are in the target.
int rw_cobj_copy_members(const RwObject* source, RwObject* target, int32_t member) {
    if (source == nullptr || target == nullptr || source->type != target->type) return 1;
    // Copying an object onto itself has nothing to do, and leaving here spares freeing and copying
    // its own strings.
    if (source == target) return 0;
    if (member == 0) {
        target->flags = source->flags;
        for (int k = 0; k < source->int_count && k < target->int_count; ++k) target->ints[k] = source->ints[k];
        for (int k = 0; k < source->string_count && k < target->string_count; ++k) {
            // A failure here leaves a partly copied target: the flags, the ints and the earlier
            // strings already hold the source's values.
            if (rw_cobj_set_string(target, rw_member(k, RW_CLASS_STRING, target->type), source->strings[k]) != 0) return 1;
        }
        return 0;
    }
    if (member < 0 || member_type(member) != source->type) return 1;
    switch (member_class(member)) {
        case RW_CLASS_STRING:
            // The index is checked before the getter is asked, because the getter's null for a bad
            // index would look like a cleared string.
            if (member_index(member) >= source->string_count) return 1;
            return rw_cobj_set_string(target, member, rw_cobj_get_string(source, member));
        case RW_CLASS_INT:
            if (member_index(member) >= source->int_count) return 1;
            return rw_cobj_set_int(target, member, rw_cobj_get_int(source, member));
        case RW_CLASS_FLAG:
            return rw_cobj_set_int(target, member, rw_cobj_get_int(source, member));
        default:
            return 1;
    }
}

// ---- Trees ------------------------------------------------------------------------

namespace {

// The child lists of an object that it owns, in stored order.
int owned_lists(const RwObject* object, int* out) {
    // Fills out with the indexes of the owned lists and returns how many, at most 3, which is the
    // size callers give the array. Freeing, searching and owner setting all depend on it, so a new
    // child list must be added here too. The links first_detail and back are not lists of their
    // own and must not be followed for freeing.
    switch (object->type) {
        case RW_REPORT: out[0] = 1; out[1] = 0; return 2;
        case RW_FORMAT: out[0] = 0; out[1] = 1; out[2] = 2; return 3;
        case RW_DETAIL: out[0] = 0; out[1] = 1; return 2;
        case RW_GROUP: out[0] = 1; out[1] = 2; return 2;
        default: return 0;
    }
}

}  // namespace

// Frees a list with everything below it: siblings by the loop, children by recursion. The whole
// chain after the given object goes too, so to free a single object its next must be cleared
// first, as rw_tree_remove does.
void rw_tree_free(RwObject* list) {
    while (list != nullptr) {
        // Read before rw_cobj_free releases the memory that holds it.
        RwObject* next = list->next;
        int lists[3];
        const int n = owned_lists(list, lists);
        for (int k = 0; k < n; ++k) rw_tree_free(list->list[lists[k]]);
        rw_cobj_free(list);
        list = next;
    }
}

// Splices a whole chain in behind object: with A, B and the chain X, Y the result is A, X, Y, B.
// The chain must not already be linked elsewhere. Owners and the back links of groups are not
// touched here.
void rw_tree_insert_after(RwObject* object, RwObject* list) {
    if (object == nullptr || list == nullptr) return;
    RwObject* last = list;
    while (last->next != nullptr) last = last->next;
    last->next = object->next;
    object->next = list;
}

namespace {

// Declared ahead because walk_list and walk_children call each other, one level of the tree at a
// time.
int walk_list(RwObject* list, RwVisitFn visit, void* datum);

// Walks the child lists of one object in report order and gives formats and groups their extra
// calls: the header call comes before the header's statements, the footer call before the
// footer's. A nonzero answer from any call is returned at once. This order differs from
// owned_lists for no type but says which list is which.
int walk_children(RwObject* object, RwVisitFn visit, void* datum) {
    int result = 0;
    switch (object->type) {
        case RW_REPORT:
            if ((result = walk_list(object->list[1], visit, datum)) != 0) return result;
            return walk_list(object->list[0], visit, datum);
        case RW_FORMAT:
            if ((result = visit(object, RW_PAGE_HEADER, datum)) != 0) return result;
            if ((result = walk_list(object->list[0], visit, datum)) != 0) return result;
            if ((result = visit(object, RW_PAGE_FOOTER, datum)) != 0) return result;
            if ((result = walk_list(object->list[1], visit, datum)) != 0) return result;
            return walk_list(object->list[2], visit, datum);
        case RW_DETAIL:
            if ((result = walk_list(object->list[0], visit, datum)) != 0) return result;
            return walk_list(object->list[1], visit, datum);
        case RW_GROUP:
            if ((result = visit(object, RW_GROUP_HEADER, datum)) != 0) return result;
            if ((result = walk_list(object->list[1], visit, datum)) != 0) return result;
            if ((result = visit(object, RW_GROUP_FOOTER, datum)) != 0) return result;
            return walk_list(object->list[2], visit, datum);
        default:
            return 0;
    }
}

// Every object of a list is entered and its children walked before the next
// sibling; the objects are left in reverse order once the whole list is done.
// Siblings are kept on a vector so a long list does not nest calls.
int walk_list(RwObject* list, RwVisitFn visit, void* datum) {
    std::vector<RwObject*> entered;
    int result = 0;
    // The next link is read after the object and its children were visited, and the object is used
    // again for its RW_LEAVE call, so a visitor must not free it in between.
    for (RwObject* object = list; object != nullptr && result == 0; object = object->next) {
        entered.push_back(object);
        if ((result = visit(object, RW_ENTER, datum)) != 0) break;
        result = walk_children(object, visit, datum);
    }
    // A stopped walk returns the visitor's value without any RW_LEAVE calls for the objects
    // already entered at this level. A visitor that opens something on RW_ENTER must close it by
    // itself in that case.
    if (result != 0) return result;
    // For siblings A, B the calls are enter A, A's children, enter B, B's children, leave B, leave
    // A. So A is still open while B is walked.
    for (auto it = entered.rbegin(); it != entered.rend(); ++it) {
        if ((result = visit(*it, RW_LEAVE, datum)) != 0) return result;
    }
    return 0;
}

}  // namespace

int rw_tree_walk(RwObject* list, RwVisitFn visit, void* datum) {
    if (visit == nullptr) return 0;
    return walk_list(list, visit, datum);
}

// ---- Trees of screens -------------------------------------------------------------

RwScreenExt* rw_screen_ext(ScreenRecord* screen) {
    // Finds the report extension without creating it; null means that the screen has none. The
    // cast needs RwScreenExt to begin with the header that the extension chain links.
    if (screen == nullptr) return nullptr;
    return reinterpret_cast<RwScreenExt*>(ext_find(screen->header.ext, EXT_REPORT));
}

RwScreenExt* rw_screen_ext_make(ScreenRecord* screen) {
    if (screen == nullptr) return nullptr;
    // Returns the existing extension or adds one; null when there is no screen or it could not be
    // added.
    return reinterpret_cast<RwScreenExt*>(ext_get_or_add(&screen->header, EXT_REPORT, sizeof(RwScreenExt)));
}

// Null both for a screen without a report extension and for one whose extension holds no tree.
RwObject* rw_tree_root(ScreenRecord* screen) {
    RwScreenExt* ext = rw_screen_ext(screen);
    return ext != nullptr ? ext->root : nullptr;
}

// Returns the address of the list head inside the extension, so that a caller can change the list
// through it. The address is good only as long as the extension stays on the screen.
RwGraphEntry** rw_screen_graph_list(ScreenRecord* screen) {
    RwScreenExt* ext = rw_screen_ext(screen);
    return ext != nullptr ? &ext->graphs : nullptr;
}

namespace {

// The slot that points to the object: the screen's root, a parent's list
// head or the previous sibling's next; null when the object is not found.
RwObject** find_slot(RwObject** head, const RwObject* object) {
    // Searches depth first: an object, then the lists below it, then its next sibling. Working
    // with the address of the link lets the caller unlink an object the same way whether it is
    // first in its list or not.
    for (RwObject** at = head; *at != nullptr; at = &(*at)->next) {
        if (*at == object) return at;
        int lists[3];
        const int n = owned_lists(*at, lists);
        for (int k = 0; k < n; ++k) {
            if (RwObject** found = find_slot(&(*at)->list[lists[k]], object)) return found;
        }
    }
    return nullptr;
}

// Marks the whole list and everything below it with the screen. rw_tree_remove finds its tree
// through this owner, so a tree that was just attached to a screen must pass through here.
void set_owner(RwObject* list, ScreenRecord* screen) {
    for (; list != nullptr; list = list->next) {
        list->header.owner = screen;
        int lists[3];
        const int n = owned_lists(list, lists);
        for (int k = 0; k < n; ++k) set_owner(list->list[lists[k]], screen);
    }
}

}  // namespace

// Unlinks an object from its screen's tree or inclusion list and frees it with its children.
// Returns -1, with nothing changed, when it has no owner with a report extension or is not found
// in either list.
int rw_tree_remove(RwObject* object) {
    if (object == nullptr) return -1;
    RwScreenExt* ext = rw_screen_ext(object->header.owner);
    if (ext == nullptr) return -1;
    RwObject** slot = find_slot(&ext->root, object);
    if (slot == nullptr) slot = find_slot(&ext->inclusions, object);
    if (slot == nullptr) return -1;
    RwObject* follower = object->next;
    // The next group's back link points to the group being removed, so it takes over that group's
    // own link. With detail D and groups G1, G2, removing G1 makes G2 point back to D.
    if (object->type == RW_GROUP && follower != nullptr && follower->type == RW_GROUP) follower->back = object->back;
    *slot = follower;
    // rw_tree_free releases the whole sibling chain, so without this the objects that stay in the
    // list would be freed as well.
    object->next = nullptr;
    rw_tree_free(object);
    return 0;
}

// Reads bit 23 of the screen's flags; a null screen stands for the current one. With no current
// screen either, the answer is 0.
int rw_screen_compat_get(ScreenRecord* screen) {
    if (screen == nullptr) screen = scr_current();
    if (screen == nullptr) return 0;
    return (screen->flags >> 23) & 1u;
}

// Returns the former setting, so a caller can put it back later, or -1 when there is no screen at
// all.
int rw_screen_compat_set(ScreenRecord* screen, int value) {
    if (screen == nullptr) screen = scr_current();
    if (screen == nullptr) return -1;
    const int old = rw_screen_compat_get(screen);
    if (value != 0) screen->flags |= 1u << 23;
    else screen->flags &= ~(1u << 23);
    return old;
}

// ---- Writing the stream ------------------------------------------------------------

namespace {

// The size of a record head: 2 bytes kind, 2 value, 4 field and 2 data length, all big-endian.
// put_record and StreamReader::next must agree on these offsets.
constexpr size_t kHead = 10;

// The record kinds as stored in screens, so the numbers must not change. The writer uses 1 to 9; a
// skip record and a shared group are accepted by the reader but not produced by object_kind.
enum StreamKind : int {
    SK_SKIP = 0,
    SK_REPORT = 1,
    SK_PARAMETER = 2,
    SK_FORMAT = 3,
    SK_GROUP = 4,
    SK_DETAIL = 5,
    SK_SELECTOR = 6,
    SK_STATEMENT = 7,
    SK_MEMBER = 8,
    SK_ATTRIBUTES = 9,
    SK_SHARED_GROUP = 10,
};

// The value of an SK_SELECTOR record: it says which header or footer list the statements after it
// belong to.
enum Selector { SEL_PAGE_HEADER = 0, SEL_PAGE_FOOTER = 1, SEL_GROUP_HEADER = 2, SEL_GROUP_FOOTER = 3 };

// Appends one record. Value and length are stored in 16 bits, so callers keep the data within
// 65535 bytes; the reader takes the value as signed and the length as unsigned.
void put_record(std::vector<uint8_t>& out, int kind, int value, uint32_t field, const uint8_t* data, size_t length) {
    // Kept as an offset, because the resize may move the buffer and would leave a pointer
    // dangling.
    const size_t at = out.size();
    out.resize(at + kHead + length);
    be_put_s16(out.data(), at, kind);
    be_put_s16(out.data(), at + 2, value);
    be_put_s32(out.data(), at + 4, static_cast<int32_t>(field));
    be_put_s16(out.data(), at + 8, static_cast<int32_t>(length));
    if (length > 0) std::memcpy(out.data() + at + kHead, data, length);
}

// Stores a text with its zero byte, so "Sum" has length 4. Null has length 0 and an empty text
// length 1, which lets the reader tell them apart.
void put_text_record(std::vector<uint8_t>& out, int kind, int value, uint32_t field, const char* text) {
    if (text == nullptr) {
        put_record(out, kind, value, field, nullptr, 0);
        return;
    }
    // Texts longer than a 16-bit length can say are cut.
    const size_t length = std::min<size_t>(std::strlen(text) + 1, 0xffff);
    std::vector<uint8_t> data(reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + length);
    // Matters for a cut text, whose last byte would otherwise be a letter: 70000 characters are
    // stored as 65534 and a zero byte.
    data.back() = 0;
    put_record(out, kind, value, field, data.data(), length);
}

int object_kind(const RwObject* object) {
    switch (object->type) {
        case RW_REPORT: return SK_REPORT;
        case RW_FORMAT: return SK_FORMAT;
        case RW_DETAIL: return SK_DETAIL;
        case RW_GROUP: return SK_GROUP;
        case RW_STATEMENT: return SK_STATEMENT;
        default: return SK_PARAMETER;
    }
}

// The object's attribute records from the first of that code to the end of
// the list, and two zero bytes; nothing when it has none of that code.
void put_attribute_run(std::vector<uint8_t>& out, const RwObject* object, int code) {
    const uint8_t* items = edit_list_of(object->header.ext);
    const uint8_t* first = items != nullptr ? edit_find_in(items, code) : nullptr;
    if (first == nullptr) {
        put_record(out, SK_ATTRIBUTES, 0, static_cast<uint32_t>(code), nullptr, 0);
        return;
    }
    const size_t whole = edit_list_length(items);
    // With a list of 20 bytes and the first match at offset 8, 20 - 8 - 1 = 11 bytes are taken,
    // and the two zero bytes make it 13. Records of other codes may be among them;
    // StreamReader::attributes stops at the first of those.
    const size_t run = whole - static_cast<size_t>(first - items) - 1;  // without the terminator
    std::vector<uint8_t> data(first, first + run);
    data.push_back(0);
    data.push_back(0);
    // The size also goes into the signed 16-bit value, hence this limit. A record split by the cut
    // is left out on reading, since its length byte then reaches past the data.
    if (data.size() > 0x7fff) data.resize(0x7fff);
    put_record(out, SK_ATTRIBUTES, static_cast<int>(data.size()), static_cast<uint32_t>(code), data.data(), data.size());
}

// Writes an object's own records: first its head with flags and name, then ints, strings and
// attributes. They must come before the records of its children, because the reader gives
// attributes to the object it made last.
void put_object(std::vector<uint8_t>& out, const RwObject* object) {
    const int kind = object_kind(object);
    const int value = kind == SK_STATEMENT ? static_cast<int16_t>(rw_cobj_get_int(object, RW_STMT_KIND)) : 0;
    put_text_record(out, kind, value, object->flags, object->name);
    for (int k = 0; k < object->int_count; ++k) {
        // An int member travels in the 16-bit value, so -32768 to 32767 come back unchanged, while
        // 70000 would come back as 4464.
        put_record(out, SK_MEMBER, static_cast<int16_t>(object->ints[k] & 0xffff),
                   static_cast<uint32_t>(rw_member(k, RW_CLASS_INT, object->type)), nullptr, 0);
    }
    for (int k = 0; k < object->string_count; ++k) {
        put_text_record(out, SK_MEMBER, 0, static_cast<uint32_t>(rw_member(k, RW_CLASS_STRING, object->type)),
                        object->strings[k]);
    }
    // Each code gets a record even when the object has no such attribute; the empty record makes
    // the reader remove that code.
    for (int code : kRwAttrCodes) put_attribute_run(out, object, code);
}

void put_list(std::vector<uint8_t>& out, const RwObject* list, bool siblings);

// Writes nothing for an empty list, so the reader leaves that header or footer as it stands.
void put_selected(std::vector<uint8_t>& out, int selector, const RwObject* list) {
    if (list == nullptr) return;
    put_record(out, SK_SELECTOR, selector, 0, nullptr, 0);
    put_list(out, list, true);
}

// Writes the objects of a list, each followed by its children. With siblings false it stops after
// the first object, though its children are still written in full.
void put_list(std::vector<uint8_t>& out, const RwObject* list, bool siblings) {
    for (const RwObject* object = list; object != nullptr; object = siblings ? object->next : nullptr) {
        put_object(out, object);
        switch (object->type) {
            case RW_REPORT:
                put_list(out, object->list[1], true);
                put_list(out, object->list[0], true);
                break;
            case RW_FORMAT:
                put_selected(out, SEL_PAGE_HEADER, object->list[0]);
                put_selected(out, SEL_PAGE_FOOTER, object->list[1]);
                put_list(out, object->list[2], true);
                break;
            // The statements must come before the groups: a group record ends the detail's
            // statement list in the reader, and a later statement would then have no list to go
            // to.
            case RW_DETAIL:
                put_list(out, object->list[0], true);
                put_list(out, object->list[1], true);
                break;
            case RW_GROUP:
                put_selected(out, SEL_GROUP_HEADER, object->list[1]);
                put_selected(out, SEL_GROUP_FOOTER, object->list[2]);
                break;
            default:
                break;
        }
    }
}

}  // namespace

// The inclusions must come first, because the reader takes the parameters at the start of a stream
// as the inclusion list. A root that itself begins with parameters would be read that way too;
// rw_tree_copy joins the two lists again.
std::vector<uint8_t> rw_stream_build(const RwObject* inclusions, const RwObject* root) {
    std::vector<uint8_t> out;
    put_list(out, inclusions, true);
    put_list(out, root, true);
    return out;
}

// Cuts the stream into attribute records that fit an edit list: a length byte, the code, the data
// and a zero byte. A chunk of 100 bytes gets the length byte 103. The length is one byte, so
// RW_TREE_CHUNK must not exceed 252.
std::vector<uint8_t> rw_stream_frame(const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> out;
    for (size_t at = 0; at < stream.size(); at += RW_TREE_CHUNK) {
        const size_t take = std::min(RW_TREE_CHUNK, stream.size() - at);
        out.push_back(static_cast<uint8_t>(take + 3));
        out.push_back(RW_TREE_CODE);
        out.insert(out.end(), stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + take));
        out.push_back(0);
    }
    // After the chunks come a two-byte record of code 0 and the zero byte that ends the list.
    out.push_back(2);
    out.push_back(0);
    out.push_back(0);
    return out;
}

// ---- Reading the stream ------------------------------------------------------------

namespace {

// A record as read. The data pointer refers to the caller's buffer and nothing is copied, so it
// must not be used after that buffer is gone.
struct StreamRecord {
    int kind;
    int value;
    uint32_t field;
    const uint8_t* data;
    size_t length;
};

// Rebuilds trees from the flat stream. The records carry no nesting, so the reader remembers the
// current object of each type and hangs a new one on the place they imply. It owns all it has
// built until run hands the lists over; the destructor frees the rest, such as a half-built tree
// after an error.
class StreamReader {
public:
    StreamReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    ~StreamReader() {
        rw_tree_free(first_);
        rw_tree_free(shared_);
        rw_tree_free(inclusions_);
    }

    int run(RwObject** inclusions, RwObject** root, std::string* error);

private:
    // Reads the next record; false at the end, or with error_ set when the
    // record does not fit.
    bool next(StreamRecord* record);
    bool peek_kind(int* kind) const;
    // Keeps the first error, since later ones may merely follow from it, and returns false so that
    // a caller can write return fail(...).
    bool fail(const char* what) {
        if (error_.empty()) error_ = what;
        return false;
    }
    bool apply(const StreamRecord& r);
    bool new_object(int type, const StreamRecord& r, RwObject** made);
    void append_top(RwObject* object);
    // True when the top-level list has begun with another type. An empty list gives false, so a
    // stream may start with a detail, group or statement, as rw_tree_copy needs for copying parts
    // of a tree.
    bool starts_with_other(int type) const { return first_ != nullptr && first_->type != type; }
    bool give_shared();
    bool make_format(const StreamRecord* r);
    bool member(const StreamRecord& r);
    bool attributes(const StreamRecord& r, RwObject* object);
    void fix_up(RwObject* list, int place);

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    std::string error_;

    // The lists the reader owns are inclusions_, first_ and shared_; the remaining pointers are
    // positions inside them and are not freed by themselves.
    RwObject* inclusions_ = nullptr;
    RwObject* first_ = nullptr;
    RwObject* top_tail_ = nullptr;
    RwObject* report_ = nullptr;
    RwObject* format_ = nullptr;
    // Groups meant for several details. They are kept aside as a pattern, and give_shared puts
    // copies of them into the details.
    RwObject* shared_ = nullptr;
    RwObject* shared_tail_ = nullptr;
    RwObject* group_ = nullptr;         // the last group made (for selectors and members)
    RwObject* detail_group_ = nullptr;  // the last group of the current detail
    RwObject* parameter_ = nullptr;
    RwObject* detail_ = nullptr;
    RwObject* first_detail_ = nullptr;
    // The last statement of the list being filled. While it is null, the next statement goes to
    // the end of the list at slot_.
    RwObject* statement_ = nullptr;
    RwObject** slot_ = nullptr;
    // The object that receives the following attribute records.
    RwObject* last_ = nullptr;
};

bool StreamReader::next(StreamRecord* r) {
    // A stream that ends exactly between two records is a normal end and sets no error; a rest
    // shorter than a head is damage.
    if (at_ >= size_) return false;
    if (size_ - at_ < kHead) return fail("a record head past the end");
    r->kind = static_cast<uint16_t>(be_get_s16(data_, at_));
    r->value = be_get_s16(data_, at_ + 2);
    r->field = static_cast<uint32_t>(be_get_s32(data_, at_ + 4));
    r->length = static_cast<uint16_t>(be_get_s16(data_, at_ + 8));
    // Compared by subtraction, which cannot wrap because the head was just found to fit.
    if (r->length > size_ - at_ - kHead) return fail("a data length past the end");
    r->data = data_ + at_ + kHead;
    at_ += kHead + r->length;
    return true;
}

// Looks at the kind without moving on, so that run can see where the inclusion list ends. A rest
// shorter than a head also gives false, and the next call of next then reports it.
bool StreamReader::peek_kind(int* kind) const {
    if (size_ - at_ < kHead) return false;
    *kind = static_cast<uint16_t>(be_get_s16(data_, at_));
    return true;
}

// Makes an object of a record: its flags, its name (the data as a text whose
// last byte is made zero).
bool StreamReader::new_object(int type, const StreamRecord& r, RwObject** made) {
    RwObject* object = rw_cobj_new(type);
    if (object == nullptr) return fail("out of memory");
    object->flags = r.field;
    if (r.length > 0) {
        // The last byte is taken to be the zero byte, so a length of 4 copies 3 characters. A
        // record without data leaves the name null.
        object->name = rw_strndup(reinterpret_cast<const char*>(r.data), static_cast<int>(r.length - 1));
        if (object->name == nullptr) {
            rw_cobj_free(object);
            return fail("out of memory");
        }
    }
    *made = object;
    last_ = object;
    return true;
}

void StreamReader::append_top(RwObject* object) {
    if (first_ == nullptr) first_ = object;
    else top_tail_->next = object;
    top_tail_ = object;
}

// Every detail (of kind 4) of the format just finished gets its own copy of
// the shared groups after its own groups.
bool StreamReader::give_shared() {
    if (shared_ == nullptr) return true;
    // Without a format the details, if there are any, are the top-level list itself.
    RwObject* details = format_ != nullptr ? format_->list[2] : first_;
    for (RwObject* d = details; d != nullptr; d = d->next) {
        if (d->type != RW_DETAIL || rw_cobj_get_int(d, RW_DETAIL_KIND) != RW_DETAIL_DETAIL) continue;
        // Each detail needs its own copy, because rw_tree_free will free the groups once for every
        // detail that holds them.
        RwObject* copy = rw_tree_copy(shared_);
        if (copy == nullptr) return fail("out of memory");
        RwObject** end = &d->list[1];
        while (*end != nullptr) end = &(*end)->next;
        *end = copy;
    }
    return true;
}

// Clears the head and the tail along with the list, so that no later record is appended to freed
// objects.
void drop(RwObject** list, RwObject** tail) {
    rw_tree_free(*list);
    *list = nullptr;
    if (tail != nullptr) *tail = nullptr;
}

// A new format after the current one (or the report's first, or a top-level
// object), with the previous format's members.
bool StreamReader::make_format(const StreamRecord* r) {
    // A null record stands for a format that the stream implies but does not contain; it gets no
    // name and no flags.
    RwObject* format = nullptr;
    const StreamRecord none{SK_FORMAT, 0, 0, nullptr, 0};
    if (!new_object(RW_FORMAT, r != nullptr ? *r : none, &format)) return false;
    RwObject* previous = format_;
    if (previous != nullptr) {
        rw_cobj_copy_members(previous, format, 0);
        // Copying the members also copied the previous format's flags, so the record's own are put
        // back here.
        format->flags = r != nullptr ? r->field : 0;
        format->next = previous->next;
        previous->next = format;
        // If the previous format ended the top-level list, the new one now does; a stale tail
        // would lose objects at the next append_top.
        if (top_tail_ == previous) top_tail_ = format;
    } else if (report_ != nullptr && report_->list[0] == nullptr) {
        report_->list[0] = format;
    } else if (report_ != nullptr) {
        RwObject* last = report_->list[0];
        while (last->next != nullptr) last = last->next;
        last->next = format;
    } else {
        append_top(format);
    }
    format_ = format;
    // The positions inside the previous format are given up, so that the next detail starts this
    // format's own list and a statement must wait for a detail or a selector.
    detail_ = nullptr;
    first_detail_ = nullptr;
    detail_group_ = nullptr;
    group_ = nullptr;
    statement_ = nullptr;
    slot_ = nullptr;
    return true;
}

// Applies a member record to the current object of the type named in its id, so a member must
// follow its own object and come before the next one of that type.
bool StreamReader::member(const StreamRecord& r) {
    const int32_t id = static_cast<int32_t>(r.field);
    if (id < 0) return fail("a negative member id");
    RwObject* target = nullptr;
    switch (member_type(id)) {
        case RW_REPORT: target = report_; break;
        case RW_FORMAT: target = format_; break;
        case RW_DETAIL: target = detail_; break;
        case RW_GROUP: target = group_; break;
        case RW_STATEMENT: target = statement_; break;
        case RW_PARAMETER: target = parameter_; break;
        default: return fail("a member of an unknown type");
    }
    if (target == nullptr) return fail("a member without its object");
    switch (member_class(id)) {
        case RW_CLASS_STRING: {
            char* text = nullptr;
            if (r.length > 0) {
                text = rw_strndup(reinterpret_cast<const char*>(r.data), static_cast<int>(r.length - 1));
                if (text == nullptr) return fail("out of memory");
            }
            const int failed = rw_cobj_set_string(target, id, text);
            // A colon in any string of a statement sets the flag RW_STMT_HAS_COLON; a string
            // without one leaves the flag as it is.
            if (failed == 0 && target->type == RW_STATEMENT && text != nullptr && std::strchr(text, ':') != nullptr) {
                rw_cobj_set_int(target, RW_STMT_HAS_COLON, 1);
            }
            // rw_cobj_set_string stored its own copy, so this one is freed whether the call
            // succeeded or not.
            rw_free(text);
            return failed == 0 || fail("a member id outside its object");
        }
        case RW_CLASS_INT:
        case RW_CLASS_FLAG:
            return rw_cobj_set_int(target, id, r.value) == 0 || fail("a member id outside its object");
        default:
            return fail("a member of an unknown class");
    }
}

// Replaces the object's records of the code (and its family) by the leading
// run of records of that code in the data; empty data removes them.
bool StreamReader::attributes(const StreamRecord& r, RwObject* object) {
    if (object == nullptr) return fail("attributes without an object");
    // An attribute code is a single byte in the edit list, and 0 is not accepted as one.
    if (r.field == 0 || r.field > 255) return fail("a bad attribute code");
    const int code = static_cast<int>(r.field);
    std::vector<uint8_t> run;
    for (size_t at = 0; at + 2 <= r.length;) {
        const size_t length = r.data[at];
        // The run ends at a zero byte, at another code or at a length that reaches past the data.
        // With records of 5 and 4 bytes of this code and then one of another, 9 bytes are kept.
        if (length < 2 || length > r.length - at || r.data[at + 1] != code) break;
        run.insert(run.end(), r.data + at, r.data + at + length);
        at += length;
    }
    run.push_back(0);
    return edit_put_family(&object->header.ext, code, run.data()) == 0 || fail("out of memory");
}

bool StreamReader::apply(const StreamRecord& r) {
    RwObject* made = nullptr;
    switch (r.kind) {
        case SK_SKIP:
            return true;
        case SK_REPORT:
            // Shared groups belong to the format read so far, so they are handed out before the
            // new report drops them and resets the positions.
            if (!give_shared()) return false;
            drop(&shared_, &shared_tail_);
            if (!new_object(RW_REPORT, r, &made)) return false;
            if (report_ != nullptr) {
                made->next = report_->next;
                report_->next = made;
                if (top_tail_ == report_) top_tail_ = made;
            } else {
                append_top(made);
            }
            report_ = made;
            // Nothing of the earlier report may receive further records, so its positions are
            // cleared together.
            format_ = group_ = detail_group_ = detail_ = first_detail_ = statement_ = parameter_ = nullptr;
            slot_ = nullptr;
            return true;
        case SK_PARAMETER:
            // Outside a report, parameters are accepted only as a top-level list of their own.
            if (report_ == nullptr && starts_with_other(RW_PARAMETER)) return fail("a parameter outside a report");
            if (!new_object(RW_PARAMETER, r, &made)) return false;
            if (parameter_ != nullptr) {
                made->next = parameter_->next;
                parameter_->next = made;
                if (top_tail_ == parameter_) top_tail_ = made;
            } else if (report_ != nullptr && report_->list[1] == nullptr) {
                report_->list[1] = made;
            } else if (report_ != nullptr) {
                RwObject* last = report_->list[1];
                while (last->next != nullptr) last = last->next;
                last->next = made;
            } else {
                append_top(made);
            }
            parameter_ = made;
            return true;
        case SK_FORMAT:
            if (r.value < 0 || r.value > 3) return fail("a bad format value");
            // Must come before the drop and before make_format, because the copies go to the
            // details of the format that is still current.
            if (!give_shared()) return false;
            if (r.value == 1) return true;
            // Value 0 starts without shared groups. With 2 and 3 they are kept, and the new
            // format's details get copies as well.
            if (r.value == 0) drop(&shared_, &shared_tail_);
            {
                RwObject* previous = format_;
                if (!make_format(&r)) return false;
                // Value 3 also takes over the page header and footer of the previous format, as
                // copies. A selector that follows replaces the copied list.
                if (r.value == 3 && previous != nullptr) {
                    for (int k = 0; k < 2; ++k) {
                        if (previous->list[k] == nullptr) continue;
                        if ((format_->list[k] = rw_tree_copy(previous->list[k])) == nullptr) return fail("out of memory");
                    }
                }
            }
            return true;
        case SK_DETAIL:
            // A detail directly under a report, for example, has no format to hang on, so one is
            // made for it.
            if (detail_ == nullptr && format_ == nullptr && starts_with_other(RW_DETAIL)) {
                if (!make_format(nullptr)) return false;
            }
            if (!new_object(RW_DETAIL, r, &made)) return false;
            // The record's value serves as the detail's first int member. put_object writes 0 here
            // and the true number in a member record, which then overwrites this one.
            made->ints[0] = r.value;
            if (detail_ != nullptr) {
                made->next = detail_->next;
                detail_->next = made;
                if (top_tail_ == detail_) top_tail_ = made;
            } else if (format_ != nullptr && format_->list[2] == nullptr) {
                format_->list[2] = made;
            } else if (format_ != nullptr) {
                RwObject* last = format_->list[2];
                while (last->next != nullptr) last = last->next;
                last->next = made;
            } else {
                append_top(made);
            }
            if (first_detail_ == nullptr) first_detail_ = made;
            detail_ = made;
            detail_group_ = group_ = statement_ = nullptr;
            // Statements after a detail go to its own list without a selector.
            slot_ = &made->list[0];
            return true;
        case SK_GROUP:
            if (detail_ == nullptr && starts_with_other(RW_GROUP)) return fail("a group before any detail");
            if (!new_object(RW_GROUP, r, &made)) return false;
            // detail_group_ rather than group_ is used, since group_ may be a shared group, which
            // is not in this detail's list.
            if (detail_group_ != nullptr) {
                made->next = detail_group_->next;
                detail_group_->next = made;
                if (top_tail_ == detail_group_) top_tail_ = made;
            } else if (detail_ != nullptr) {
                RwObject** end = &detail_->list[1];
                while (*end != nullptr) end = &(*end)->next;
                *end = made;
            } else {
                append_top(made);
            }
            detail_group_ = group_ = made;
            statement_ = nullptr;
            // A group has two statement lists, so a selector must name one before a statement can
            // follow.
            slot_ = nullptr;
            return true;
        case SK_SHARED_GROUP:
            if (!new_object(RW_GROUP, r, &made)) return false;
            if (shared_tail_ != nullptr) shared_tail_->next = made;
            else shared_ = made;
            // group_ moves here so that members and selectors fill the shared group, while
            // detail_group_ stays and the detail's own groups go on where they were.
            shared_tail_ = group_ = made;
            statement_ = nullptr;
            slot_ = nullptr;
            return true;
        case SK_SELECTOR: {
            RwObject** slot = nullptr;
            switch (r.value) {
                case SEL_PAGE_HEADER: slot = format_ != nullptr ? &format_->list[0] : nullptr; break;
                case SEL_PAGE_FOOTER: slot = format_ != nullptr ? &format_->list[1] : nullptr; break;
                case SEL_GROUP_HEADER: slot = group_ != nullptr ? &group_->list[1] : nullptr; break;
                case SEL_GROUP_FOOTER: slot = group_ != nullptr ? &group_->list[2] : nullptr; break;
                default: return fail("a bad list selector");
            }
            if (slot == nullptr) return fail("a list selector without its object");
            // A selector replaces the list it names, which is how a format made with value 3 gets
            // rid of a header it copied.
            drop(slot, nullptr);
            slot_ = slot;
            // Otherwise the next statement would be linked behind the last one of another list.
            statement_ = nullptr;
            last_ = nullptr;  // it may have been one of the statements just freed
            return true;
        }
        case SK_STATEMENT:
            // With no list open, statements are allowed only when they form the top-level list
            // themselves.
            if (statement_ == nullptr && slot_ == nullptr && starts_with_other(RW_STATEMENT)) {
                return fail("a statement outside a list");
            }
            if (!new_object(RW_STATEMENT, r, &made)) return false;
            made->ints[0] = r.value;
            if (statement_ != nullptr) {
                made->next = statement_->next;
                statement_->next = made;
                if (top_tail_ == statement_) top_tail_ = made;
            } else if (slot_ != nullptr) {
                RwObject** end = slot_;
                while (*end != nullptr) end = &(*end)->next;
                *end = made;
            } else {
                append_top(made);
            }
            statement_ = made;
            return true;
        case SK_MEMBER:
            return member(r);
        case SK_ATTRIBUTES:
            return attributes(r, last_);
        default:
            return fail("an unknown record kind");
    }
}

// Placements of statements, first details of formats and back links of groups.
void StreamReader::fix_up(RwObject* list, int place) {
    // Runs once over the finished tree, since all this follows from where an object ended up and
    // not from the stream. Place is where statements found directly in this list belong.
    for (RwObject* object = list; object != nullptr; object = object->next) {
        switch (object->type) {
            case RW_REPORT:
                fix_up(object->list[0], RW_PLACE_BODY);
                break;
            case RW_FORMAT:
                object->first_detail = object->list[2];
                fix_up(object->list[0], RW_PLACE_PAGE_HEADER);
                fix_up(object->list[1], RW_PLACE_PAGE_FOOTER);
                fix_up(object->list[2], RW_PLACE_BODY);
                break;
            case RW_DETAIL: {
                fix_up(object->list[0], RW_PLACE_BODY);
                // The first group points back to its detail and each further one to the group
                // before it: with detail D and groups G1, G2, G1 leads to D and G2 to G1.
                RwObject* outer = object;
                for (RwObject* g = object->list[1]; g != nullptr; g = g->next) {
                    g->back = outer;
                    outer = g;
                }
                fix_up(object->list[1], RW_PLACE_BODY);
                break;
            }
            case RW_GROUP:
                fix_up(object->list[1], RW_PLACE_GROUP_HEADER);
                fix_up(object->list[2], RW_PLACE_GROUP_FOOTER);
                break;
            case RW_STATEMENT:
                // Overwrites the value that a member record may have brought, so the place follows
                // the list the statement is in.
                object->ints[2] = place;
                break;
            default:
                break;
        }
    }
}

// Reads the inclusions, then the tree, and hands both over only if no record failed. After an
// error it returns -1, the two results are untouched and the destructor frees what was built.
int StreamReader::run(RwObject** inclusions, RwObject** root, std::string* error) {
    StreamRecord r{};
    // The inclusion list: the leading parameter and attribute records.
    RwObject* inclusion_tail = nullptr;
    int kind = 0;
    while (error_.empty() && peek_kind(&kind) && (kind == SK_PARAMETER || kind == SK_ATTRIBUTES)) {
        if (!next(&r)) break;
        if (kind == SK_ATTRIBUTES) {
            // An attribute record before the first parameter has no object and is an error.
            if (!attributes(r, inclusion_tail)) break;
            continue;
        }
        RwObject* made = nullptr;
        if (!new_object(RW_PARAMETER, r, &made)) break;
        if (inclusion_tail != nullptr) inclusion_tail->next = made;
        else inclusions_ = made;
        inclusion_tail = made;
    }
    last_ = nullptr;
    while (error_.empty() && next(&r)) {
        if (!apply(r)) break;
    }
    // The last format has no later format or report record to trigger this, so its details get the
    // shared groups here.
    if (error_.empty()) give_shared();
    if (!error_.empty()) {
        if (error != nullptr) *error = error_;
        return -1;
    }
    // A stream of nothing but shared groups yields those groups as the tree; clearing shared_
    // keeps the destructor from freeing them.
    if (first_ == nullptr) {
        first_ = shared_;
        shared_ = nullptr;
    }
    fix_up(first_, RW_PLACE_BODY);
    *inclusions = inclusions_;
    *root = first_;
    // Ownership passes to the caller, so the destructor must no longer see the lists.
    inclusions_ = first_ = nullptr;
    return 0;
}

}  // namespace

// Both results are null after an error. An empty stream is no error: it returns 0 with both null,
// so a caller must test the root as well.
int rw_stream_read(const uint8_t* data, size_t size, RwObject** inclusions, RwObject** root, std::string* error) {
    *inclusions = nullptr;
    *root = nullptr;
    StreamReader reader(data, size);
    return reader.run(inclusions, root, error);
}

// Copies by writing the objects to a stream and reading them back, so the copy has just what a
// stored tree keeps: attributes of the codes in kRwAttrCodes and ints of 16 bits. The owner is not
// set. Statements copied without their parent are placed as body until fix_up runs over the tree
// they join. Null means an empty list or a failure.
RwObject* rw_tree_copy(const RwObject* first, bool siblings) {
    if (first == nullptr) return nullptr;
    std::vector<uint8_t> stream;
    put_list(stream, first, siblings);
    // A copy is read without an inclusion phase: a leading parameter is part
    // of the copy, so the parameter records are made objects of the tree.
    RwObject* inclusions = nullptr;
    RwObject* root = nullptr;
    if (rw_stream_read(stream.data(), stream.size(), &inclusions, &root) != 0) return nullptr;
    if (inclusions != nullptr) {
        // The copied list began with parameters: they lead the copy.
        RwObject* last = inclusions;
        while (last->next != nullptr) last = last->next;
        last->next = root;
        root = inclusions;
    }
    return root;
}

// ---- Trees of screens: the stored form ---------------------------------------------

namespace {

// The stream of the screen's leading run of code-61 records.
std::vector<uint8_t> stored_stream(ScreenRecord* screen) {
    std::vector<uint8_t> stream;
    const uint8_t* items = edit_list_of(screen->header.ext);
    if (items == nullptr) return stream;
    const uint8_t* item = edit_find_in(items, RW_TREE_CODE);
    // The test for 3 stops at the zero byte that ends the list before the code is read, and it
    // makes sure that the data range below is not negative.
    for (; item != nullptr && item[0] >= 3 && item[1] == RW_TREE_CODE; item += item[0]) {
        // Strips what rw_stream_frame added: a record with the length byte 103 gives back its 100
        // bytes without length, code and closing zero.
        stream.insert(stream.end(), item + 2, item + item[0] - 1);
    }
    return stream;
}

// A list with only its closing zero replaces the records by nothing.
void remove_stored(ScreenRecord* screen) {
    const uint8_t none[] = {0};
    edit_put_family(&screen->header.ext, RW_TREE_CODE, none);
}

}  // namespace

// Replaces the screen's trees by its stored form. Returns 0 when done, 1 when there is no screen
// or no stored tree and -1 on damage or lack of memory; in the last two cases the trees in use
// stay.
int rw_tree_read(ScreenRecord* screen) {
    if (screen == nullptr) return 1;
    const std::vector<uint8_t> stream = stored_stream(screen);
    RwObject* inclusions = nullptr;
    RwObject* root = nullptr;
    if (rw_stream_read(stream.data(), stream.size(), &inclusions, &root) != 0) return -1;
    if (root == nullptr) {
        rw_tree_free(inclusions);
        return 1;
    }
    RwScreenExt* ext = rw_screen_ext_make(screen);
    if (ext == nullptr) {
        rw_tree_free(inclusions);
        rw_tree_free(root);
        return -1;
    }
    // Freed only now that the new trees and the extension are certain. Pointers into the old trees
    // are invalid from here on.
    rw_tree_free(ext->root);
    rw_tree_free(ext->inclusions);
    ext->root = root;
    ext->inclusions = inclusions;
    set_owner(root, screen);
    set_owner(inclusions, screen);
    return 0;
}

// Stores the tree and makes it the screen's own; a null root removes both forms. On success the
// screen owns root, on -1 the caller still does. Root must be the current root or a separate tree,
// since the old tree is freed.
int rw_tree_write(ScreenRecord* screen, RwObject* root) {
    if (screen == nullptr) return -1;
    RwScreenExt* ext = rw_screen_ext(screen);
    if (ext == nullptr && root != nullptr) {
        if ((ext = rw_screen_ext_make(screen)) == nullptr) return -1;
        // Done when the extension is first made, as no cell size can have been kept in it before.
        rw_cell_size_compute(screen);
    }
    if (root == nullptr) {
        remove_stored(screen);
    } else {
        const std::vector<uint8_t> framed = rw_stream_frame(rw_stream_build(ext->inclusions, root));
        if (edit_put_family(&screen->header.ext, RW_TREE_CODE, framed.data()) != 0) return -1;
    }
    if (ext != nullptr) {
        // Writing the tree the screen already holds is the usual way to save changes, and it must
        // not be freed then.
        if (ext->root != root) rw_tree_free(ext->root);
        ext->root = root;
        set_owner(root, screen);
    }
    return 0;
}

// Takes everything of the report off a screen: both trees, the pictures, the extension and the
// stored records. Pointers into the trees are invalid afterwards.
void rw_screen_release(ScreenRecord* screen) {
    RwScreenExt* ext = rw_screen_ext(screen);
    if (ext != nullptr) {
        rw_tree_free(ext->root);
        rw_tree_free(ext->inclusions);
        // Cleared at once, so that the calls below cannot reach freed trees through the extension.
        ext->root = ext->inclusions = nullptr;
        picture_list_free(screen);
        ext_detach(&screen->header.ext, EXT_REPORT, 1);
    }
    // Outside the test, because a screen whose stored tree was never read has records but perhaps
    // no extension.
    remove_stored(screen);
}
