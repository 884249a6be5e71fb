// The registry of installed functions: hook slots and function lists.
//
// A hook slot holds a private copy of at most one InstalledFunction. A function
// list is an array of InstalledFunction copies followed by one sentinel record;
// the sentinel's flags byte is kSortPending after records were appended, and the
// next search sorts the list by name and clears it. The names and functions the
// records point to are not copied: installers pass static tables.
//
// Some kinds ask for work after a change: the key filter is worked out again when
// a playback, recording or playback-check function changes; scroll methods are
// initialised by calling them with (null, 0), and one that answers 0 is reported
// and disabled; the key sources are told when a timer list changes.
#include "foundation/install.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/errmsg.h"
#include "foundation/oshooks.h"
#include "foundation/textutil.h"
#include "interaction/fieldexit.h"
#include "interaction/inputtimer.h"
#include "interaction/keyhandler.h"
#include "interaction/keysource.h"
#include "interaction/scrollarray.h"
#include "screens/scropen.h"
#include "sm_install.h"
#include "sm_keys.h"

InstUnknownNameHook inst_unknown_name_hook = nullptr;

namespace {

constexpr int kFirstLowSlot = 1;
constexpr int kLastLowSlot = 14;
constexpr int kFirstHighSlot = 100;
constexpr int kLastHighSlot = 106;
constexpr int kLowSlotCount = kLastLowSlot - kFirstLowSlot + 1;
constexpr int kHighSlotCount = kLastHighSlot - kFirstHighSlot + 1;
// The submenu, repaint and double-click observers' slots sit after the function
// lists' kinds.
constexpr int kSlotCount = kLowSlotCount + kHighSlotCount + 3;
constexpr int kFirstList = 15;
constexpr int kLastList = 30;
constexpr int kListCount = kLastList - kFirstList + 1;

constexpr unsigned char kSortPending = 1;    // sentinel flags: sort before searching
constexpr unsigned char kMissFlags = 2;      // flags of a failed search's result
constexpr int kMsgScrollInitSlot = 32831;    // a scroll method in a slot failed to start
constexpr int kMsgScrollInitList = 32832;    // a scroll method of list 18 failed to start

struct HookSlot {
    bool used = false;
    InstalledFunction record{};
};

// The records of one list kind followed by the sentinel; empty before the first
// install.
struct FunctionList {
    std::vector<InstalledFunction> records;
};

std::array<HookSlot, kSlotCount> slots;

// The lists live for the whole process and are never destroyed, not even at
// exit: records may point to names that only the lists keep (sm_slib_install).
std::array<FunctionList, kListCount>& all_lists() {
    static auto* lists = new std::array<FunctionList, kListCount>();
    return *lists;
}
InstalledFunction slot_result{};
std::array<InstalledFunction, 2> search_results{};
int next_search_result = 0;

int install_slot_index(int kind) {
    if (kind >= kFirstLowSlot && kind <= kLastLowSlot) return kind - kFirstLowSlot;
    if (kind >= kFirstHighSlot && kind <= kLastHighSlot) return kLowSlotCount + kind - kFirstHighSlot;
    if (kind == IK_SUBMENU_OPENED) return kLowSlotCount + kHighSlotCount;
    if (kind == IK_REPAINT) return kLowSlotCount + kHighSlotCount + 1;
    if (kind == IK_DOUBLE_CLICK) return kLowSlotCount + kHighSlotCount + 2;
    return -1;
}

FunctionList& list_of(int kind) { return all_lists()[static_cast<size_t>(kind - kFirstList)]; }

int list_count(const FunctionList& list) {
    return list.records.empty() ? 0 : static_cast<int>(list.records.size()) - 1;
}

InstalledFunction* list_array(FunctionList& list) {
    return list_count(list) > 0 ? list.records.data() : nullptr;
}

bool is_timer_kind(int kind) { return kind == IK_KEY_TIMERS || kind == IK_CLOCK_TIMERS; }

bool is_name_end(char c) {
    return c == '\0' || c == '(' || std::isspace(static_cast<unsigned char>(c)) != 0;
}


// Scroll methods are started with (null request, operation 0); 0 means failure.
bool scroll_method_starts(sm_ifunc function) {
    return ufn_as<ScrollMethod>(function)(nullptr, 0) != 0;
}

void report_start_failure(int msgno, const char* name) {
    sm_fqui_msg(msgno, name != nullptr ? name : "");
}

// The installed debugger's shape: (event, detail, data, value).
using DebuggerFn = void (*)(int event, int detail, const void* data, int value);

// The runtime's debugger hook while a debugger is installed: events that carry
// a value beside their data pass both in one record, which is taken apart here.
void debugger_slot_call(int event, int detail, const void* data) {
    const InstalledFunction* entry = inst_hook_get(IK_DEBUGGER);
    if (entry == nullptr || entry->function == nullptr) return;
    int value = 0;
    if ((event == DBG_EV_KEY || event == DBG_EV_GRID) && data != nullptr) {
        const auto* carried = static_cast<const DbgValueEvent*>(data);
        data = carried->data;
        value = carried->value;
    }
    ufn_as<DebuggerFn>(entry->function)(event, detail, data, value);
}

// The observers that the runtime's steps call directly follow their slots.
void observers_follow(int kind, const HookSlot& slot) {
    const sm_ifunc function = slot.used ? slot.record.function : nullptr;
    if (kind == IK_FIELD_EVENT) inp_field_event_hook_set(function != nullptr ? ufn_as<InpFieldEventHook>(function) : nullptr);
    if (kind == IK_SUBMENU_OPENED) inp_submenu_hook_set(function != nullptr ? ufn_as<InpSubmenuHook>(function) : nullptr);
    if (kind == IK_DEBUGGER) scr_window_hooks().debugger = function != nullptr ? debugger_slot_call : nullptr;
}

InstalledFunction* install_slot(int kind, const InstalledFunction* records, int* count) {
    HookSlot& slot = slots[static_cast<size_t>(install_slot_index(kind))];
    if (count != nullptr && *count == -1) {
        *count = slot.used ? 1 : 0;
        if (!slot.used) return nullptr;
        slot_result = slot.record;
        return &slot_result;
    }

    bool had_record = slot.used;
    InstalledFunction previous = slot.record;
    bool empties = (count != nullptr && *count == 0) || records == nullptr ||
                   (records->name == nullptr && records->function == nullptr);
    if (empties) {
        slot.used = false;
        slot.record = InstalledFunction{};
    } else {
        slot.used = true;
        slot.record = records[0];
        slot.record.arg_mask = inst_arg_mask(slot.record.name);
    }

    if (kind == IK_KEY_PLAYBACK || kind == IK_KEY_RECORD || kind == IK_PLAYBACK_CHECK)
        sm_keyfilter(-1);
    if (kind == IK_CHAR_OUTPUT)  // the terminal output offers each character to it
        os_hooks.char_output = slot.used ? ufn_as<OsCharOutputFn>(slot.record.function) : nullptr;
    observers_follow(kind, slot);
    if ((kind == IK_DEFAULT_SCROLL || kind == IK_SECOND_SCROLL) && slot.used &&
        slot.record.function != nullptr && !scroll_method_starts(slot.record.function)) {
        report_start_failure(kMsgScrollInitSlot, slot.record.name);
        slot.record.function = nullptr;
    }

    if (count != nullptr) *count = had_record ? 1 : 0;
    if (!had_record) return nullptr;
    slot_result = previous;
    return &slot_result;
}

void install_list_append(FunctionList& list, int kind, const InstalledFunction* records, int n) {
    int old_count = list_count(list);
    try {
        std::vector<InstalledFunction> grown;
        grown.reserve(static_cast<size_t>(old_count) + static_cast<size_t>(n) + 1);
        grown.assign(list.records.begin(), list.records.begin() + old_count);
        for (int i = 0; i < n; ++i) {
            InstalledFunction record = records[i];
            if (!is_timer_kind(kind)) record.arg_mask = inst_arg_mask(record.name);
            grown.push_back(record);
        }
        InstalledFunction sentinel{};
        sentinel.flags = kSortPending;
        grown.push_back(sentinel);
        list.records.swap(grown);
    } catch (const std::bad_alloc&) {
        std::vector<InstalledFunction>().swap(list.records);
    }
}

void list_reduce(FunctionList& list) {
    int count = list_count(list);
    if (count == 0) return;
    auto end = list.records.begin() + count;
    auto kept_end = std::remove_if(list.records.begin(), end,
                                   [](const InstalledFunction& r) { return r.flags == 0; });
    list.records.erase(kept_end, end);  // the sentinel follows the kept records
}

// The work a list kind asks for after it changed.
void list_changed(int kind, FunctionList& list) {
    int count = list_count(list);
    if (kind == IK_SCROLL_METHODS) {
        for (int i = 0; i < count; ++i) {
            InstalledFunction& record = list.records[static_cast<size_t>(i)];
            if (record.function != nullptr && !scroll_method_starts(record.function)) {
                report_start_failure(kMsgScrollInitList, record.name);
                record.function = nullptr;
            }
        }
    } else if (is_timer_kind(kind)) {
        inp_timer_list_update(list_array(list), count, kind);
    } else if (kind == IK_MOUSE_DRIVERS) {
        // The mouse support, once started, chooses its driver again (operation
        // 0 starts it anew); before it starts there is no hook to tell.
        if (MouseHook mouse = inp_mouse_hook()) mouse(0, nullptr);
    }
}

InstalledFunction* install_list(int kind, const InstalledFunction* records, int* count) {
    FunctionList& list = list_of(kind);
    ++inst_lists_generation;
    if (count != nullptr && *count == -1) {
        *count = list_count(list);
        return list_array(list);
    }
    if (count != nullptr && *count > 0) {
        if (records == nullptr) return nullptr;
        install_list_append(list, kind, records, *count);
    } else {
        list_reduce(list);
    }
    if (count != nullptr) *count = list_count(list);
    list_changed(kind, list);
    return list_array(list);
}

// Sorts the list when the sentinel asks for it, then finds a record of that name
// by binary search; null when there is none.
const InstalledFunction* install_list_find(int kind, const char* name) {
    FunctionList& list = list_of(kind);
    int count = list_count(list);
    if (count == 0) return nullptr;
    InstalledFunction* first = list.records.data();
    InstalledFunction* last = first + count;
    InstalledFunction& sentinel = *last;
    if (count > 1 && sentinel.flags == kSortPending) {
        sentinel.flags = 0;
        std::stable_sort(first, last, [](const InstalledFunction& a, const InstalledFunction& b) {
            return inst_name_compare(a.name, b.name) < 0;
        });
    }
    const InstalledFunction* found =
        std::lower_bound(first, last, name, [](const InstalledFunction& r, const char* key) {
            return inst_name_compare(r.name, key) < 0;
        });
    if (found == last || inst_name_compare(found->name, name) != 0) return nullptr;
    return found;
}

bool falls_back_to_proto(int kind) {
    return (kind >= IK_FIELD_FUNCS && kind <= IK_GROUP_FUNCS) || kind == IK_GRID_FUNCS ||
           kind == IK_TAB_CARD_FUNCS;
}

}  // namespace

uint64_t inst_lists_generation = 1;

bool inst_is_slot_kind(int kind) { return install_slot_index(kind) >= 0; }

bool inst_is_list_kind(int kind) { return kind >= kFirstList && kind <= kLastList; }

const InstalledFunction* inst_hook_get(int kind) {
    int index = install_slot_index(kind);
    if (index < 0 || !slots[static_cast<size_t>(index)].used) return nullptr;
    return &slots[static_cast<size_t>(index)].record;
}

unsigned char inst_arg_mask(const char* name) {
    if (name == nullptr) return 0;
    const char* p = name;
    while (*p != '\0' && *p != '(') ++p;
    if (*p != '(') return 0;
    ++p;
    unsigned mask = 0;
    for (int k = 0; k < INST_MAX_ARGS; ++k) {
        while (txt_is_blank(*p)) ++p;
        if (*p == 's' || *p == 'c') {
            mask |= 1u << k;
        } else if (*p != 'i') {
            // The scan stops here: an empty list or argument ends well at ")".
            return *p == ')' ? static_cast<unsigned char>(mask | (1u << k))
                             : static_cast<unsigned char>(ARG_MASK_UNREADABLE);
        }
        while (*p != '\0' && *p != ',' && *p != ')') ++p;
        if (*p == ')') return static_cast<unsigned char>(mask | (1u << (k + 1)));
        if (*p == '\0') return ARG_MASK_UNREADABLE;
        ++p;  // past ","
    }
    return ARG_MASK_UNREADABLE;  // a seventh argument
}

int inst_name_compare(const char* a, const char* b) {
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    for (int i = 0; i < INST_NAME_SIGNIFICANT; ++i) {
        int ca = is_name_end(a[i]) ? 0 : static_cast<unsigned char>(a[i]);
        int cb = is_name_end(b[i]) ? 0 : static_cast<unsigned char>(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}

std::vector<InstalledFunction> inst_list_take(int kind) {
    std::vector<InstalledFunction> taken;
    if (!inst_is_list_kind(kind)) return taken;
    FunctionList& list = list_of(kind);
    ++inst_lists_generation;
    taken.swap(list.records);
    list_changed(kind, list);
    return taken;
}

void inst_list_restore(int kind, std::vector<InstalledFunction> records) {
    if (!inst_is_list_kind(kind)) return;
    FunctionList& list = list_of(kind);
    ++inst_lists_generation;
    list.records.swap(records);
    list_changed(kind, list);
}

int inst_list_remove(int kind, const InstalledFunction* records, int n) {
    if (!inst_is_list_kind(kind) || records == nullptr || n <= 0) return 0;
    FunctionList& list = list_of(kind);
    int count = list_count(list);
    if (count == 0) return 0;
    auto given = [records, n](const InstalledFunction& r) {
        for (int i = 0; i < n; ++i) {
            const InstalledFunction& g = records[i];
            if (r.function != g.function) continue;
            if (r.name == g.name || (r.name != nullptr && g.name != nullptr && std::strcmp(r.name, g.name) == 0))
                return true;
        }
        return false;
    };
    auto end = list.records.begin() + count;
    auto kept_end = std::remove_if(list.records.begin(), end, given);
    int removed = static_cast<int>(end - kept_end);
    list.records.erase(kept_end, end);  // the sentinel follows the kept records
    if (removed > 0) {
        ++inst_lists_generation;
        list_changed(kind, list);
    }
    return removed;
}

InstalledFunction* inst_list_search(int kind, const char* name) {
    if (!inst_is_list_kind(kind) || name == nullptr || name[0] == '\0') return nullptr;
    InstalledFunction* result = &search_results[static_cast<size_t>(next_search_result)];
    next_search_result ^= 1;

    int found_kind = kind;
    const InstalledFunction* found = install_list_find(kind, name);
    if (found == nullptr && falls_back_to_proto(kind)) {
        found_kind = IK_PROTO_FUNCS;
        found = install_list_find(IK_PROTO_FUNCS, name);
    }
    if (found != nullptr) {
        *result = *found;
        result->name = name;
        if (found_kind == IK_PROTO_FUNCS && result->arg_mask == 0) result->arg_mask = ARG_MASK_RAW_TEXT;
        return result;
    }
    *result = InstalledFunction{};
    result->name = name;
    result->state = IS_NOT_INSTALLED;
    result->flags = kMissFlags;
    if (inst_unknown_name_hook != nullptr) inst_unknown_name_hook(kind, result);
    return result;
}

int ufn_install_hook(int kind, sm_ifunc function) {
    if (!inst_is_slot_kind(kind)) return 0;
    InstalledFunction record{};
    record.function = function;
    int count = 1;
    const InstalledFunction* previous = sm_install(kind, &record, &count);
    return previous != nullptr && previous->function != nullptr ? -1 : 0;
}

sm_ifunc ufn_find_proto_int1(const char* name) {
    const InstalledFunction* entry = inst_list_search(IK_PROTO_FUNCS, name);
    if (entry == nullptr || entry->state != 0 || entry->function == nullptr) return nullptr;
    if (entry->arg_mask != 2) return nullptr;
    if ((entry->flags & (IF_RETURNS_TEXT | IF_RETURNS_DOUBLE)) != 0) return nullptr;
    return entry->function;
}

extern "C" InstalledFunction* sm_install(int kind, const InstalledFunction* records, int* count) {
    if (count != nullptr && *count < -1) return nullptr;
    if (inst_is_slot_kind(kind)) return install_slot(kind, records, count);
    if (inst_is_list_kind(kind)) return install_list(kind, records, count);
    return nullptr;
}
