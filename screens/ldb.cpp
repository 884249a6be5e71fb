// Local data blocks: screens loaded only to hold named values.
//
// A block is opened like any screen (quietly, without entry and exit
// processing), taken off the window stack and linked in at the head of the
// block list, so that the block loaded last is found first. Its handle is the
// screen's object id, kept in the window-id slot. Only active blocks take part
// in name lookups and screen transfers; the get and put families reach every
// block. Field widgets cache the entry of their name together with the
// generation counter, which moves whenever a cached link may have become
// stale: a block registered or unloaded, a block's active state changed.
//
// Loading compacts each field's attribute list to what a value holder needs
// (name, formats, null edit, edit mask, C type, memos, XML mapping): functions,
// status texts and the like are dropped.
//
// Block names are also matched as screen file names (blanks dropped, the
// default screen extension added); that naming is built here until the screen
// file-name service exists.
#include "screens/ldb.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/libmember.h"
#include "foundation/library.h"
#include "foundation/libscreen.h"
#include "foundation/msgdisplay.h"
#include "foundation/setup.h"
#include "foundation/textutil.h"
#include "interaction/selgroup.h"
#include "interaction/smservices.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "screens/fieldaccess.h"
#include "screens/fieldindex.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "sm_display.h"
#include "sm_lib.h"
#include "sm_msg.h"
#include "sm_setup.h"
#include "sm_window.h"

namespace {

// Keeps loaded value screens in a doubly linked list and serves name lookups, linked screen fields
// and direct reads and writes from it. Loading opens a screen through the normal window code,
// detaches it from the window stack and registers it; unloading puts it back on the stack so that
// the normal close can run. The installed hooks let the field and window layers reach the blocks
// without calling this code by name. Every change that can alter which entry a name finds must
// advance g_generation, because widgets trust their cached link while the numbers agree.
constexpr int kLdbDebuggerLdb = 2;
constexpr int kDebuggerLdbInit = 5;
constexpr int kLdbNameMax = 255;

ScreenRecord* g_head = nullptr;       // the block list, newest first
// Compared with the ldb_generation stored in each widget. ldb_register increments it before
// linking a block, so it has left 0 by the time the list first becomes non-empty.
int32_t g_generation = 0;
bool g_lookups_off = false;
bool g_link_suspended = false;
// Holds one list head per push; the rest of each saved list hangs on the records' own below links.
// Blocks in a saved list cannot be found by name or handle until they are popped.
std::vector<ScreenRecord*> g_ldb_stack;   // saved lists of sm_ldb_push

bool is_active(const ScreenRecord* block) { return (block->flags & SCR_LDB_ACTIVE) != 0; }

// ---- Names ---------------------------------------------------------------------

// The file name a block name stands for, as screens are opened by name; an
// empty string when it cannot be built.
std::string block_file_name(const char* name) {
    char built[SCREEN_FILE_NAME_MAX + 1];
    if (ext_screen_file_name(name, built) != 0) return {};
    return built;
}

// The given name is tried as it stands and then in its built file-name form, so either spelling
// finds the block. Callers build file_name once and reuse it for the whole walk over the list. A
// block without a name never matches.
bool block_name_matches(const ScreenRecord* block, const char* name, const std::string& file_name) {
    return block->name != nullptr &&
           (txt_name_cmp(block->name, name) == 0 || txt_name_cmp(block->name, file_name.c_str()) == 0);
}

// ---- Attribute compaction -------------------------------------------------------

// The codes a block field keeps, in the order of the rebuilt list.
constexpr int kKeptCodes[][2] = {
    {45, 46},              // date-time edit: the system one when both are there
    {47, 0},               // amount edit
    {ED_NULLFLD, 0},
    {ED_EDITMASK, 0},
    {16, 0},               // C type
    {51, 0},               // alternative screen C function
    {27, 0}, {28, 0}, {29, 0}, {30, 0}, {31, 0}, {32, 0}, {33, 0}, {34, 0}, {35, 0},   // memos
    {122, 0}, {123, 0}, {124, 0}, {125, 0},   // XML tag, attributes, prefix, postfix
    {ED_NAMED, 0},
};

// Appends the run of items with the code that begins at item.
void append_run(std::vector<uint8_t>* out, const uint8_t* item) {
    // An item starts with its total length, then its code, and a zero length ends the list. Only
    // adjacent items with the same code are copied, so a run of three goes over whole and the walk
    // stops at the first different code.
    const int code = item[1];
    while (item[0] != 0 && item[1] == code) {
        out->insert(out->end(), item, item + item[0]);
        item += item[0];
    }
}

// Rebuilds the list in a separate buffer before replacing it, because the items are copied
// straight out of the old list. The result follows the order of kKeptCodes, not the order of the
// original list.
void compact_field(FieldRecord* field) {
    const uint8_t* list = edit_list_of(field->header.ext);
    if (list == nullptr) return;
    std::vector<uint8_t> kept;
    for (const auto& slot : kKeptCodes) {
        const uint8_t* item = edit_find_in(list, slot[0]);
        // The second code of a pair is a fallback, used only when the first is absent; a 0 there
        // means no fallback. With 45 and 46 both present, only the 45 run is kept.
        if (item == nullptr && slot[1] != 0) item = edit_find_in(list, slot[1]);
        if (item != nullptr) append_run(&kept, item);
    }
    // With nothing kept the list is freed altogether, so no list consisting of a bare terminator
    // is stored.
    if (kept.empty()) {
        edit_list_free(&field->header.ext);
        return;
    }
    kept.push_back(0);
    edit_list_set(&field->header.ext, kept.data(), kept.size());
}

void compact_attributes(ScreenRecord* screen) {
    for (int n = 1; n <= screen->element_count; ++n) {
        ElementRecord* element = screen->elements[n - 1];
        // A field can own several elements, and each of them appears in the screen's table. Acting
        // only on the field's first element compacts it once: a field with elements 4, 5 and 6 is
        // handled at 4 and skipped at 5 and 6.
        if (element == nullptr || element->field == nullptr || element != &element->field->elements[0]) continue;
        compact_field(element->field);
    }
}

// ---- The list ------------------------------------------------------------------

void link_at_head(ScreenRecord* block) {
    block->above = nullptr;
    block->below = g_head;
    if (g_head != nullptr) g_head->above = block;
    g_head = block;
}

// Works for a block anywhere in the list: without a block above it, the head moves on instead.
// Both links are cleared afterwards because the window stack uses the same two fields.
void ldb_unlink(ScreenRecord* block) {
    if (block->above != nullptr) block->above->below = block->below;
    else g_head = block->below;
    if (block->below != nullptr) block->below->above = block->above;
    block->above = block->below = nullptr;
}

// Expects a block that is already off the window stack, since link_at_head overwrites its above
// and below links. Compaction is skipped for a screen already flagged as a block. Registration
// does not set the active flag, so a caller that wants the block in name lookups has to switch it
// on afterwards.
int ldb_register(ScreenRecord* block) {
    if ((block->flags & SCR_LDB) == 0) compact_attributes(block);
    block->flags |= SCR_LDB;
    ++g_generation;
    link_at_head(block);
    ObjectId handle = pr_id_assign(0, OBJ_KIND_SCREEN, block);
    block->window_id = static_cast<uint32_t>(handle);
    return handle;
}

// Takes the current screen off the window stack; it was pushed last.
ScreenRecord* take_off_stack() {
    WindowStack& ws = scr_window_stack();
    ScreenRecord* screen = ws.current;
    // The hook runs while the screen is still on the stack, before any link is changed.
    if (scr_window_hooks().screen_invalidate != nullptr) scr_window_hooks().screen_invalidate(screen);
    ScreenRecord* below = screen->below;
    ws.current = below;
    if (below != nullptr) below->above = nullptr;
    // The top moves down with the current screen, and the base is cleared when this was the only
    // screen. The screen's own links are then emptied so that it can join the block list.
    if (ws.top == screen) ws.top = below;
    if (ws.base == screen) ws.base = nullptr;
    screen->below = screen->above = nullptr;
    return screen;
}

// Opens a screen quietly; the opened screen off the stack, or null.
template <typename Open>
ScreenRecord* open_quietly(Open open) {
    // Both settings are saved and put back rather than simply switched off, so a call made while
    // the display is already suspended leaves it suspended.
    const int internal = scr_open_internal_set(1);
    const bool suspended = scr_display_suspended();
    scr_display_suspend(true);
    ScreenRecord* before = scr_current();
    const int result = open();
    scr_display_suspend(suspended);
    scr_open_internal_set(internal);
    ScreenRecord* now = scr_current();
    // A zero result alone is not enough: the current screen must also have changed. Otherwise
    // take_off_stack would remove a window that was there before the call.
    if (result != 0 || now == nullptr || now == before) return nullptr;
    return take_off_stack();
}

// The block must leave the block list before its links are reused for the window stack. It is then
// made top and current, because sm_close_screen takes no argument and works on the window stack.
// The display is suspended around the close, and its earlier state is restored.
void unload(ScreenRecord* block) {
    ++g_generation;
    ldb_unlink(block);
    WindowStack& ws = scr_window_stack();
    block->below = ws.top;
    block->above = nullptr;
    if (ws.top != nullptr) ws.top->above = block;
    else ws.base = block;
    ws.top = ws.current = block;
    const bool suspended = scr_display_suspended();
    scr_display_suspend(true);
    sm_close_screen();
    scr_display_suspend(suspended);
}

// Ends because unload unlinks the block first, which moves g_head to the next one. Only the
// current list is emptied; lists saved by sm_ldb_push are left alone.
void unload_all() {
    while (g_head != nullptr) unload(g_head);
}

// Clears the block's unprotected fields with the block current for the call.
int clear_unprotected(ScreenRecord* block) {
    if (block == nullptr) return -1;
    const bool suspended = scr_display_suspended();
    scr_display_suspend(true);
    {
        ScrCurrentScope on(block);
        sm_cl_unprot();
    }
    scr_display_suspend(suspended);
    return 0;
}

// ---- States --------------------------------------------------------------------

int state_get(ScreenRecord* block, int state) {
    if (block == nullptr) return -1;
    if (state == LDB_ACTIVE) return is_active(block) ? 1 : 0;
    if (state == LDB_READ_ONLY) return (block->flags & SCR_READ_ONLY) != 0 ? 1 : 0;
    return -1;
}

// Returns 0 when the state changed, 1 when the block was already in that state, and -1 for an
// unknown block or state. Any non-zero value of on counts as on.
int state_set(ScreenRecord* block, int state, int on) {
    if (block == nullptr || (state != LDB_ACTIVE && state != LDB_READ_ONLY)) return -1;
    const uint32_t bit = state == LDB_ACTIVE ? SCR_LDB_ACTIVE : SCR_READ_ONLY;
    const uint32_t flags = on != 0 ? (block->flags | bit) : (block->flags & ~bit);
    if (flags == block->flags) return 1;
    // Only the active state decides which entry a name finds, so a read-only change leaves the
    // cached links valid. The early return above also avoids making every widget look up its name
    // again when nothing changed.
    if (state == LDB_ACTIVE) ++g_generation;
    block->flags = flags;
    return 0;
}

int handle_of(const ScreenRecord* block) { return block != nullptr ? static_cast<int>(block->window_id) : -1; }

// The next block after `from` (null: the first) whose active state is `active`.
ScreenRecord* next_in_state(ScreenRecord* from, bool active) {
    for (ScreenRecord* b = from != nullptr ? from->below : g_head; b != nullptr; b = b->below)
        if (is_active(b) == active) return b;
    return nullptr;
}

// Two failures are kept apart: -2 when the starting handle is unknown, and -1, from handle_of,
// when no later block has the wanted state. The starting block may itself be in either state.
int next_handle_in_state(int handle, bool active) {
    ScreenRecord* block = ldb_find_by_handle(handle);
    if (block == nullptr) return -2;
    return handle_of(next_in_state(block, active));
}

// ---- Get and put ---------------------------------------------------------------

// Resolves the reference on one block; true when it names an item of it.
bool resolve_on_block(ItemRef* ref, ScreenRecord* block, const char* name, int field, int occurrence, int mode) {
    fld_ref_init(ref);
    if (fld_ref_resolve_on_screen(ref, block, name, field, 0, occurrence, mode) == nullptr) return false;
    // Resolution may end on a screen other than the block asked for. Such a reference is released
    // and counted as not found, so the caller neither reads nor writes outside the block and need
    // not free anything on false.
    if (fld_ref_screen(ref) == block) return true;
    fld_ref_free(ref, 0);
    return false;
}

// The block(s) to use: -2 when a named or given block is unknown or none is
// loaded; else 0 with *only the block (null: every block).
int blocks_for(const char* block_name, int handle, ScreenRecord** only) {
    *only = nullptr;
    // A block name takes precedence over a handle, and handle 0 means that no handle was given.
    // With neither, *only stays null and the caller walks the whole list.
    if (g_head == nullptr) return -2;
    if (block_name != nullptr) {
        *only = ldb_find_by_name(block_name);
        return *only != nullptr ? 0 : -2;
    }
    if (handle != 0) {
        *only = ldb_find_by_handle(handle);
        return *only != nullptr ? 0 : -2;
    }
    return 0;
}

// The get and put worker: text null reads into buffer.
int get_put(char* buffer, const char* text, const char* name, int field, int occurrence, const char* block_name,
            int handle) {
    ScreenRecord* only = nullptr;
    if (int r = blocks_for(block_name, handle, &only); r != 0) return r;
    const int mode = text != nullptr ? REF_WRITE : REF_READ;
    ItemRef ref;
    // A single loop serves both cases: with a chosen block it runs once, otherwise it follows the
    // list from the newest block. Activity is not tested, so inactive blocks are reached too.
    for (ScreenRecord* b = only != nullptr ? only : g_head; b != nullptr; b = only != nullptr ? nullptr : b->below) {
        if (!resolve_on_block(&ref, b, name, field, occurrence, mode)) continue;
        // The first block that resolves the reference decides the result. If the read or write
        // then fails, its code is returned and older blocks are not tried. -1 below means that no
        // block had the item.
        int result = text != nullptr ? fld_ref_put(&ref, text) : fld_ref_get_text(buffer, &ref);
        fld_ref_free(&ref, 0);
        return result;
    }
    return -1;
}

// 0 stands for "not found" here, including for an unknown block or a null name.
int field_number_in(ScreenRecord* block, const char* field_name) {
    if (block == nullptr || field_name == nullptr) return 0;
    return scr_fldno_by_name(field_name, block);
}

// ---- Start-up ------------------------------------------------------------------

// Opens the library, loads each member as an active block and releases the
// library again, unless it was open before (an application library stays).
int load_library(const char* name, void*) {
    // Has to be asked before sm_l_open, since afterwards the library would count as open in either
    // case.
    const bool open_before = lib_number_by_path(name) > 0;
    const int library = sm_l_open(name);
    if (library < 1) return 0;
    // A local guard, so that each return below closes the library when this function was the one
    // to open it.
    struct Release {
        int library;
        bool keep;
        ~Release() {
            if (!keep) sm_l_close(library);
        }
    } release{library, open_before};
    KvLibrary* lib = kv_lib_find(library);
    if (lib == nullptr) return 0;
    // The names are copied first so that the iterator is finished and freed before any member is
    // opened as a screen.
    std::vector<std::string> members;
    if (KvEntryIterator* entries = kv_lib_entries_new(lib, -1)) {
        while (KvLibMember* member = kv_lib_entries_next(entries))
            if (member->name != nullptr) members.emplace_back(member->name);
        kv_lib_entries_free(entries);
    }
    for (const std::string& member : members) {
        ScreenRecord* block = open_quietly([&] { return sm_l_window(library, member.c_str(), 0, 0); });
        // The first member that cannot be opened ends the loading of this library. Blocks
        // registered before it stay loaded and active, and the function still returns 0.
        if (block == nullptr) break;
        ldb_register(block);
        state_set(block, LDB_ACTIVE, 1);
    }
    return 0;
}

int load_named(const char* name, void*) {
    const int handle = sm_ldb_load(name);
    if (handle > 0) sm_ldb_h_state_set(handle, LDB_ACTIVE, 1);
    return 0;
}

// ---- Hooks -----------------------------------------------------------------------

ScreenRecord* active_next(ScreenRecord* prev) { return next_in_state(prev, true); }

ItemRef* hook_ref_by_name(ItemRef* ref, const char* name, const char*, int occurrence, int mode) {
    return ldb_ref_by_name(ref, name, occurrence, mode);
}

// A linked fill: the structure from the screen's element, the value from the
// entry converted to the field's format.
ItemRef* hook_link_fill(ItemRef* ref, ElementRecord* element, int occurrence, int mode) {
    // A null return means that the link supplies no value. That covers a suspended link, an
    // element without a field, a field without an entry, and an occurrence for which no reference
    // can be built.
    if (g_link_suspended || element == nullptr || element->field == nullptr) return nullptr;
    FieldRecord* entry = ldb_link_of_widget(element->field);
    if (entry == nullptr) return nullptr;
    ItemRef entry_ref;
    fld_ref_init(&entry_ref);
    // The entry is resolved before ref is touched, so a missing occurrence leaves ref as it was.
    // From here on each exit has to free entry_ref.
    if (fld_ref_for_widget_occ(&entry_ref, entry, occurrence, REF_READ) == nullptr) return nullptr;
    if (fld_ref_fill_from_element(ref, element, occurrence, REF_WHOLE) == nullptr) {
        fld_ref_free(&entry_ref, 0);
        return nullptr;
    }
    (void)mode;
    ldb_value_for_screen(&entry_ref, ref);
    fld_ref_free(&entry_ref, 0);
    // Set last, once the structure and the converted value are both in place, to mark the
    // reference as backed by a block entry.
    ref->flags |= REF_LDB_LINKED;
    return ref;
}

// The entry reference of a linked screen reference at its occurrence.
bool linked_entry(const ItemRef* ref, ItemRef* entry_ref, int mode) {
    auto* element = static_cast<ElementRecord*>(ref->object);
    if (element == nullptr || element->field == nullptr) return false;
    FieldRecord* entry = ldb_link_of_widget(element->field);
    fld_ref_init(entry_ref);
    return entry != nullptr && fld_ref_for_widget_occ(entry_ref, entry, ref->occurrence, mode) != nullptr;
}

// Runs opposite to the fill: the screen value is converted into the entry's reference, and that
// reference is then stored. The result is the one from storing the entry.
int hook_link_store(ItemRef* ref) {
    ItemRef entry_ref;
    if (!linked_entry(ref, &entry_ref, REF_WRITE)) return -1;
    ldb_value_from_screen(ref, &entry_ref);
    const int result = fld_ref_store(&entry_ref, 1);
    fld_ref_free(&entry_ref, 0);
    return result;
}

int hook_link_clear(ItemRef* ref, int only_this_array) {
    ItemRef entry_ref;
    if (!linked_entry(ref, &entry_ref, REF_WHOLE)) return -1;
    const int result = fld_ref_clear(&entry_ref, only_this_array);
    fld_ref_free(&entry_ref, 0);
    return result;
}

int hook_link_num_occurs(ItemRef* ref) {
    ItemRef entry_ref;
    if (!linked_entry(ref, &entry_ref, REF_WHOLE)) return -1;
    const int result = fld_ref_num_occurs(&entry_ref);
    fld_ref_free(&entry_ref, 0);
    return result;
}

void hook_store() { sm_lstore(); }
void hook_get(int flag) { sm_allget(flag); }

}  // namespace

// ---- Internal interface ------------------------------------------------------------

ScreenRecord* ldb_find_by_name(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    const std::string file_name = block_file_name(name);
    for (ScreenRecord* b = g_head; b != nullptr; b = b->below)
        if (block_name_matches(b, name, file_name)) return b;
    return nullptr;
}

ScreenRecord* ldb_find_by_handle(int handle) {
    if (handle <= 0) return nullptr;
    for (ScreenRecord* b = g_head; b != nullptr; b = b->below)
        if (static_cast<int>(b->window_id) == handle) return b;
    return nullptr;
}

// Compares addresses only and does not read through the argument, so it can be asked about a
// pointer whose block may already be unloaded.
ScreenRecord* ldb_find_record(ScreenRecord* block) {
    for (ScreenRecord* b = g_head; b != nullptr; b = b->below)
        if (b == block) return b;
    return nullptr;
}

// Null starts the walk. A non-null prev must still be a valid record, because its link is read
// without checking that it is in the list.
ScreenRecord* ldb_next(ScreenRecord* prev) { return prev == nullptr ? g_head : prev->below; }

// *block is both input and output. On entry a non-null block limits the search to it, and null
// searches the active blocks from the newest. On return it holds the block that has the entry, or
// null together with a result of 0. Callers repeating a search must therefore set it again.
int ldb_find_entry(const char* name, ScreenRecord** block) {
    ScreenRecord* given = *block;
    *block = nullptr;
    if (g_lookups_off || name == nullptr) return 0;
    if (given != nullptr) {
        if (!is_active(given)) return 0;
        const int number = scr_fldno_by_name(name, given);
        if (number >= 1 && number <= given->element_count) *block = given;
        return *block != nullptr ? number : 0;
    }
    for (ScreenRecord* b = g_head; b != nullptr; b = b->below) {
        if (!is_active(b)) continue;
        const int number = scr_fldno_by_name(name, b);
        // A number outside 1 to element_count does not count as an entry, and the search goes on
        // to the next block.
        if (number >= 1 && number <= b->element_count) {
            *block = b;
            return number;
        }
    }
    return 0;
}

GroupRecord* ldb_find_group(const char* name, ScreenRecord** block) {
    ScreenRecord* given = *block;
    *block = nullptr;
    if (g_lookups_off || name == nullptr) return nullptr;
    // Uses *block in the same way as ldb_find_entry; with a given block the step expression ends
    // the loop after one pass.
    for (ScreenRecord* b = given != nullptr ? given : g_head; b != nullptr; b = given != nullptr ? nullptr : b->below) {
        if (!is_active(b)) continue;
        if (GroupRecord* group = grp_find(name, b)) {
            *block = b;
            return group;
        }
    }
    return nullptr;
}

// Tries the field and then the group of a block before moving to an older block. A group in a
// newer block therefore wins over a field of the same name in an older one.
ScreenObject* ldb_entry_by_name(const char* name) {
    if (g_lookups_off || name == nullptr) return nullptr;
    for (ScreenRecord* b = g_head; b != nullptr; b = b->below) {
        if (!is_active(b)) continue;
        const int number = scr_fldno_by_name(name, b);
        if (number >= 1 && number <= b->element_count) {
            ElementRecord* element = b->elements[number - 1];
            if (element != nullptr && element->field != nullptr) return &element->field->header;
        }
        if (GroupRecord* group = grp_find(name, b)) return &group->header;
    }
    return nullptr;
}

// The buffer must hold kLdbNameMax + 1 characters, 256 in all. It is emptied first, so it is a
// valid string even when the widget is null or has no name.
bool ldb_widget_name(const FieldRecord* widget, char* buffer) {
    buffer[0] = '\0';
    return widget != nullptr && edit_text(widget->header.ext, ED_NAMED, buffer, kLdbNameMax + 1) > 0;
}

// Returns the cached link while the widget's generation equals the global one, and otherwise looks
// up the widget's name again. The check for lookups being off comes before the cache, so a stored
// link is not used while they are disabled.
FieldRecord* ldb_link_of_widget(FieldRecord* widget) {
    if (!ldb_in_use() || widget == nullptr) return nullptr;
    if (widget->ldb_generation == g_generation) return reinterpret_cast<FieldRecord*>(widget->ldb_link);
    widget->ldb_link = nullptr;
    // The generation is stored before the lookup, so a failure is cached as well. A widget without
    // a name or entry returns null directly until the generation moves again.
    widget->ldb_generation = g_generation;
    char name[kLdbNameMax + 1];
    if (!ldb_widget_name(widget, name)) return nullptr;
    // A name whose entry is a selection group links the field to nothing.
    ScreenObject* entry = ldb_entry_by_name(name);
    // The kind is checked before the cast because the lookup can also return the header of a
    // group.
    auto* field = entry != nullptr && entry->kind == OBJ_KIND_WIDGET ? reinterpret_cast<FieldRecord*>(entry) : nullptr;
    widget->ldb_link = reinterpret_cast<LdbEntry*>(field);
    return field;
}

void ldb_link_invalidate(FieldRecord* widget) {
    if (widget == nullptr) return;
    widget->ldb_link = nullptr;
    // 0 forces a new lookup, because the global generation is at least 1 whenever a block is
    // loaded.
    widget->ldb_generation = 0;
    const ScreenRecord* owner = widget->header.owner;
    // A field belonging to a block may be the cached entry of many screen widgets. Clearing its
    // own link would not reach them, so the generation moves for all.
    if (owner != nullptr && (owner->flags & SCR_LDB) != 0) ++g_generation;
}

ItemRef* ldb_ref_for_widget(ItemRef* ref, FieldRecord* widget, int occurrence, int mode) {
    FieldRecord* entry = ldb_link_of_widget(widget);
    if (entry == nullptr) return nullptr;
    fld_ref_init(ref);
    return fld_ref_for_widget_occ(ref, entry, occurrence, mode);
}

// Looks through the fields of the active blocks first and turns to groups only when none matches.
// The block pointer is reset before the second search because a non-null value would limit it to
// one block.
ItemRef* ldb_ref_by_name(ItemRef* ref, const char* name, int occurrence, int mode) {
    ScreenRecord* block = nullptr;
    if (const int number = ldb_find_entry(name, &block); number != 0)
        return ldb_ref_for_entry(ref, block, number, occurrence, mode);
    block = nullptr;
    if (ldb_find_group(name, &block) == nullptr) return nullptr;
    return grp_ref_init_on(ref, block, name, occurrence, mode);
}

ItemRef* ldb_ref_for_entry(ItemRef* ref, ScreenRecord* block, int number, int occurrence, int mode) {
    return fld_ref_resolve_on_screen(ref, block, nullptr, number, 0, occurrence, mode);
}

bool ldb_hooks_installed() { return fld_item_hooks().ldb_ref_by_name == hook_ref_by_name; }

bool ldb_in_use() { return !g_lookups_off && g_head != nullptr; }
int32_t ldb_generation() { return g_generation; }

// Returns the previous setting so that a caller can restore it and nested uses work. Among the
// link hooks here only hook_link_fill tests it; store, clear and count still go to the entry.
bool ldb_link_suspend(bool on) {
    const bool before = g_link_suspended;
    g_link_suspended = on;
    return before;
}
bool ldb_link_suspended() { return g_link_suspended; }

// Only assigns fixed function pointers, so repeating it is harmless. Both sm_ldb_init and
// sm_ldb_load call it, which lets a block be loaded without the start-up call.
void ldb_hooks_install() {
    FldItemHooks& items = fld_item_hooks();
    items.ldb_ref_by_name = hook_ref_by_name;
    items.ldb_link_fill = hook_link_fill;
    items.ldb_link_store = hook_link_store;
    items.ldb_link_clear = hook_link_clear;
    items.ldb_link_num_occurs = hook_link_num_occurs;
    items.ldb_next = ldb_next;
    PrIdHooks& ids = pr_id_hooks();
    ids.ldb_active_next = active_next;
    ids.ldb_screen_by_name = ldb_find_by_name;
    ScrWindowHooks& windows = scr_window_hooks();
    windows.ldb_store = hook_store;
    windows.ldb_get = hook_get;
}

// ---- Exported ------------------------------------------------------------------------

extern "C" {

int sm_ldb_init(void) {
    ldb_hooks_install();
    unload_all();
    if (scr_window_hooks().debugger != nullptr) scr_window_hooks().debugger(kLdbDebuggerLdb, kDebuggerLdbInit, nullptr);
    // No message is shown: neither through the message path nor as the
    // error-output lines that library opens write before the display exists.
    const int suppressed = msg_suppressed;
    msg_suppressed = 1;
    const sm_err_print_hook print = err_print_set_hook([](const char*, int) { return 0; });
    // Libraries come before single screens. As each new block goes to the head of the list, the
    // screens named in the second option are found before library members, and within each list
    // the later one wins.
    if (const char* libraries = setup_string_option(SO_LDBLIBNAME))
        setup_list_foreach(libraries, load_library, nullptr);
    if (const char* screens = setup_string_option(SO_LDBNAME)) setup_list_foreach(screens, load_named, nullptr);
    err_print_set_hook(print);
    msg_suppressed = suppressed;
    return 0;
}

// Returns the new handle, or -1 when the screen cannot be opened. A null or empty name loads the
// screen called "ldb".
int sm_ldb_load(const char* name) {
    ldb_hooks_install();
    const char* screen = name == nullptr || *name == '\0' ? "ldb" : name;
    ScreenRecord* block = open_quietly([&] { return sm_r_window(screen, 0, 0); });
    if (block == nullptr) return -1;
    return ldb_register(block);
}

int sm_ldb_unload(const char* name) {
    ScreenRecord* block = ldb_find_by_name(name);
    if (block == nullptr) return -1;
    unload(block);
    return 0;
}

int sm_ldb_h_unload(int handle) {
    ScreenRecord* block = ldb_find_by_handle(handle);
    if (block == nullptr) return -1;
    unload(block);
    return 0;
}

int sm_ldb_state_get(const char* name, int state) { return state_get(ldb_find_by_name(name), state); }
int sm_ldb_h_state_get(int handle, int state) { return state_get(ldb_find_by_handle(handle), state); }
int sm_ldb_state_set(const char* name, int state, int on) { return state_set(ldb_find_by_name(name), state, on); }
int sm_ldb_h_state_set(int handle, int state, int on) { return state_set(ldb_find_by_handle(handle), state, on); }

int sm_ldb_is_loaded(const char* name) { return ldb_find_by_name(name) != nullptr ? 1 : 0; }
int sm_ldb_handle(const char* name) { return handle_of(ldb_find_by_name(name)); }

char* sm_ldb_name(int handle) {
    ScreenRecord* block = ldb_find_by_handle(handle);
    return block != nullptr ? block->name : nullptr;
}

// Finds the next older block that goes by the same name, since one screen may be loaded several
// times. Returns -2 for an unknown handle and -1 when the block has no name or no further match
// exists.
int sm_ldb_next_handle(int handle) {
    ScreenRecord* block = ldb_find_by_handle(handle);
    if (block == nullptr) return -2;
    if (block->name == nullptr) return -1;
    const std::string file_name = block_file_name(block->name);
    for (ScreenRecord* b = block->below; b != nullptr; b = b->below)
        if (block_name_matches(b, block->name, file_name)) return handle_of(b);
    return -1;
}

int sm_ldb_get_active(void) { return handle_of(next_in_state(nullptr, true)); }
int sm_ldb_get_inactive(void) { return handle_of(next_in_state(nullptr, false)); }
int sm_ldb_get_next_active(int handle) { return next_handle_in_state(handle, true); }
int sm_ldb_get_next_inactive(int handle) { return next_handle_in_state(handle, false); }

int sm_ldb_push(void) {
    if (g_head == nullptr) return -1;
    try {
        // The head is saved before it is cleared, so running out of memory returns -2 with the
        // current list still in use.
        g_ldb_stack.push_back(g_head);
    } catch (const std::bad_alloc&) {
        return -2;
    }
    g_head = nullptr;
    ++g_generation;
    return 0;
}

int sm_ldb_pop(void) {
    // The current blocks are unloaded even when no list has been saved; the call then returns -1
    // with an empty list. Unloading has to come before the head is replaced, or those blocks could
    // no longer be reached.
    unload_all();
    if (g_ldb_stack.empty()) return -1;
    g_head = g_ldb_stack.back();
    g_ldb_stack.pop_back();
    ++g_generation;
    return 0;
}

// Returns the previous setting as 1 for enabled and 0 for disabled. Switching from on to off
// returns 1 and advances the generation; repeating it returns 0 and leaves the generation alone.
// get_put does not test this switch.
int sm_dd_able(int on) {
    const int before = g_lookups_off ? 0 : 1;
    if (g_lookups_off != (on == 0)) ++g_generation;   // names may now find another item
    g_lookups_off = on == 0;
    return before;
}

int sm_n_ldb_fldno(const char* field_name, const char* block_name) {
    return field_number_in(ldb_find_by_name(block_name), field_name);
}
int sm_n_ldb_h_fldno(const char* field_name, int handle) {
    return field_number_in(ldb_find_by_handle(handle), field_name);
}

// The get and put families differ only in how they name the item: by number, by name ("n"), by
// number and occurrence ("o"), or by name and occurrence ("i"). The "h" forms choose the block by
// handle. A null block name or a handle of 0 searches every loaded block.
int sm_ldb_getfield(char* buffer, int field_number, const char* block_name) {
    return get_put(buffer, nullptr, nullptr, field_number, 0, block_name, 0);
}
int sm_n_ldb_getfield(char* buffer, const char* field_name, const char* block_name) {
    return get_put(buffer, nullptr, field_name, 0, 0, block_name, 0);
}
int sm_o_ldb_getfield(char* buffer, int field_number, int occurrence, const char* block_name) {
    return get_put(buffer, nullptr, nullptr, field_number, occurrence, block_name, 0);
}
int sm_i_ldb_getfield(char* buffer, const char* field_name, int occurrence, const char* block_name) {
    return get_put(buffer, nullptr, field_name, 0, occurrence, block_name, 0);
}
int sm_ldb_h_getfield(char* buffer, int field_number, int handle) {
    return get_put(buffer, nullptr, nullptr, field_number, 0, nullptr, handle);
}
int sm_n_ldb_h_getfield(char* buffer, const char* field_name, int handle) {
    return get_put(buffer, nullptr, field_name, 0, 0, nullptr, handle);
}
int sm_o_ldb_h_getfield(char* buffer, int field_number, int occurrence, int handle) {
    return get_put(buffer, nullptr, nullptr, field_number, occurrence, nullptr, handle);
}
int sm_i_ldb_h_getfield(char* buffer, const char* field_name, int occurrence, int handle) {
    return get_put(buffer, nullptr, field_name, 0, occurrence, nullptr, handle);
}

// A null text becomes an empty one here and in the other put functions, because get_put takes a
// null text as a request to read.
int sm_ldb_putfield(int field_number, const char* block_name, const char* text) {
    return get_put(nullptr, text != nullptr ? text : "", nullptr, field_number, 0, block_name, 0);
}
int sm_n_ldb_putfield(const char* field_name, const char* block_name, const char* text) {
    return get_put(nullptr, text != nullptr ? text : "", field_name, 0, 0, block_name, 0);
}
int sm_o_ldb_putfield(int field_number, int occurrence, const char* block_name, const char* text) {
    return get_put(nullptr, text != nullptr ? text : "", nullptr, field_number, occurrence, block_name, 0);
}
int sm_i_ldb_putfield(const char* field_name, int occurrence, const char* block_name, const char* text) {
    return get_put(nullptr, text != nullptr ? text : "", field_name, 0, occurrence, block_name, 0);
}
int sm_ldb_h_putfield(int field_number, int handle, const char* text) {
    return get_put(nullptr, text != nullptr ? text : "", nullptr, field_number, 0, nullptr, handle);
}
int sm_n_ldb_h_putfield(const char* field_name, int handle, const char* text) {
    return get_put(nullptr, text != nullptr ? text : "", field_name, 0, 0, nullptr, handle);
}
int sm_o_ldb_h_putfield(int field_number, int occurrence, int handle, const char* text) {
    return get_put(nullptr, text != nullptr ? text : "", nullptr, field_number, occurrence, nullptr, handle);
}
int sm_i_ldb_h_putfield(const char* field_name, int occurrence, int handle, const char* text) {
    return get_put(nullptr, text != nullptr ? text : "", field_name, 0, occurrence, nullptr, handle);
}

}  // extern "C"

// Gives 0 once the clearing call has been made and -1 when no loaded block has the handle.
// Inactive blocks are cleared too.
int ldb_clear_unprotected(int handle) { return clear_unprotected(ldb_find_by_handle(handle)); }

int ldb_n_clear_unprotected(const char* name) { return clear_unprotected(ldb_find_by_name(name)); }
