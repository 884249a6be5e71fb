// Installed-function calls: lookup, the call shapes by kind, prototyped calls
// with arguments parsed from the call text, and the Zel procedures that stand
// for names no list holds.
#include "zel/ufncall.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/cm.h"
#include "foundation/errmsg.h"
#include "foundation/install.h"
#include "foundation/oshooks.h"
#include "foundation/osfile.h"
#include "foundation/textutil.h"
#include "interaction/menudrv.h"
#include "sm_install.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "zel/calc.h"
#include "zel/calcvalue.h"
#include "zel/colon.h"
#include "zel/zelcall.h"
#include "zel/zelrec.h"

// Turns a function named by text into an actual call. ufn_lookup finds the entry; ufn_call then
// sends it one of four ways: a Zel procedure, a prototyped call whose arguments are parsed from
// the call text, a fixed call shape chosen by kind, or the hook or message for an entry without a
// function. Prototyped calls, from text or from evaluated values, meet in proto_call, which builds
// the parameter list from the argument mask. The bare name and the last string and double results
// sit in static storage, so a caller must take them before the next call.
UfnUnknownFunctionHook ufn_unknown_function_hook = nullptr;

namespace {

constexpr int kMsgNotInstalled = 32906;
constexpr int kFirstListKind = 15;
constexpr int kLastListKind = 30;
constexpr char kZelKeyword[] = "zel";
constexpr char kNopName[] = "nop";
// Operations of the character-mode menu driver around a call.
constexpr int kMenuLeaveBar = 9;
constexpr int kMenuEnterBar = 10;

char g_bare_name[INST_NAME_SIGNIFICANT + 1];
// Own copy of the last text result, so the pointer handed out does not depend on the called
// function's buffer.
std::string g_last_string;
// Kept aside because ufn_call's pointer-sized result cannot carry a double; ufn_call_double reads
// it from here.
double g_last_double = 0;


// ---- Calling by argument mask ------------------------------------------------------------

struct ProtoArg {
    // The mask bit of the argument's position decides which of the two members is passed; the
    // other is ignored.
    int integer;
    const char* text;
};

// Calls f with N arguments, each an int or a string as the mask's bit says,
// through a function type of exactly those parameters.
template <typename R, int N, typename... Done>
R proto_invoke(sm_ifunc f, unsigned mask, const ProtoArg* args, Done... done) {
    // The pack holds the arguments already typed, so its size is the index of the next one. With N
    // = 2 and mask 0b110, bit 0 is clear and adds an int, bit 1 is set and adds a string, and f is
    // called as R(int, const char*); bit 2 only marks the end.
    constexpr int k = static_cast<int>(sizeof...(Done));
    if constexpr (k == N) {
        (void)mask;
        (void)args;
        // The cast type has to match the installed function's real parameters and result, since a
        // call through any other function type is undefined.
        return ufn_as<R (*)(Done...)>(f)(done...);
    } else {
        if (((mask >> k) & 1u) != 0) return proto_invoke<R, N>(f, mask, args, done..., args[k].text);
        return proto_invoke<R, N>(f, mask, args, done..., args[k].integer);
    }
}

template <typename R>
R proto_dispatch(sm_ifunc f, unsigned mask, int count, const ProtoArg* args) {
    // N must be a compile-time constant, so the switch turns the run-time count into one; a count
    // above 5 is taken as INST_MAX_ARGS.
    switch (count) {
        case 0: return proto_invoke<R, 0>(f, mask, args);
        case 1: return proto_invoke<R, 1>(f, mask, args);
        case 2: return proto_invoke<R, 2>(f, mask, args);
        case 3: return proto_invoke<R, 3>(f, mask, args);
        case 4: return proto_invoke<R, 4>(f, mask, args);
        case 5: return proto_invoke<R, 5>(f, mask, args);
        default: return proto_invoke<R, INST_MAX_ARGS>(f, mask, args);
    }
}

// The number of arguments of a mask (the bits below its highest set bit).
int mask_argument_count(unsigned mask) {
    // The highest set bit is an end marker, not an argument: 0b101 gives 2 arguments, the first a
    // string and the second an int. Masks 0 and 1 both give 0.
    int count = 0;
    while ((mask >> (count + 1)) != 0) ++count;
    return count;
}

enum class ResultKind { integer, text, real };

ResultKind result_kind(const InstalledFunction* entry) {
    // Text is tested first, so an entry with both result flags counts as text.
    if ((entry->flags & IF_RETURNS_TEXT) != 0) return ResultKind::text;
    if ((entry->flags & IF_RETURNS_DOUBLE) != 0) return ResultKind::real;
    return ResultKind::integer;
}

// The outcome of one prototyped call.
struct ProtoResult {
    // Only the member that fits the entry's result kind is filled in; text points into
    // g_last_string and lasts no longer than that string's contents.
    int integer = 0;
    const char* text = nullptr;
    double real = 0;
};

// Calls the entry's function with count arguments (reversed with
// IF_REVERSE_ARGS) and keeps the last string and double results.
ProtoResult proto_call(const InstalledFunction* entry, unsigned mask, int count, ProtoArg* args) {
    if ((entry->flags & IF_REVERSE_ARGS) != 0 && count > 1) {
        // The mask has to be reversed along with the arguments or the types would go to the wrong
        // positions. The end marker stays at bit count: for count 3, mask 0b1001 (string first)
        // becomes 0b1100 (string last).
        unsigned reversed = 1u << count;
        for (int k = 0; k < count / 2; ++k) std::swap(args[k], args[count - 1 - k]);
        for (int k = 0; k < count; ++k) {
            if (((mask >> (count - 1 - k)) & 1u) != 0) reversed |= 1u << k;
        }
        mask = reversed;
    }
    ProtoResult result;
    bool discard = (entry->flags & IF_DISCARD_RESULT) != 0;
    switch (result_kind(entry)) {
        case ResultKind::text: {
            const char* text = proto_dispatch<const char*>(entry->function, mask, count, args);
            // A null answer is stored as the empty text, so a text result from here is not a null
            // pointer.
            g_last_string = discard || text == nullptr ? "" : text;
            result.text = g_last_string.c_str();
            break;
        }
        case ResultKind::real:
            result.real = proto_dispatch<double>(entry->function, mask, count, args);
            if (discard) result.real = 0;
            g_last_double = result.real;
            break;
        case ResultKind::integer:
            result.integer = proto_dispatch<int>(entry->function, mask, count, args);
            if (discard) result.integer = 0;
            break;
    }
    return result;
}

// ---- Arguments from the call text --------------------------------------------------------

// One word argument: a quoted string (escapes as in quoted field text) or a run
// up to white space, "," or ")".
std::string read_word(const char** cursor) {
    const char* p = *cursor;
    std::string word;
    // An opening quote is ended only by the same character, so the other two kinds may stand
    // inside the word. A missing closing quote lets the word run to the end of the text.
    if (*p == '"' || *p == '\'' || *p == '`') {
        char quote = *p++;
        while (*p != '\0' && *p != quote) {
            if (*p == '\\' && p[1] != '\0' && txt_is_escapable(static_cast<unsigned char>(p[1]))) ++p;
            word += *p++;
        }
        if (*p == quote) ++p;
    } else {
        while (*p != '\0' && !txt_is_space(*p) && *p != ',' && *p != ')') word += *p++;
    }
    *cursor = p;
    return word;
}

bool is_null_argument(const char* p) {
    size_t length = sizeof UFN_NULL_ARGUMENT - 1;
    if (std::strncmp(p, UFN_NULL_ARGUMENT, length) != 0) return false;
    // The marker counts only as a whole argument: a longer word that merely begins with it is read
    // as an ordinary expression.
    char after = p[length];
    return after == '\0' || after == ',' || after == ')' || txt_is_space(after);
}

// Reads the arguments after the name into args and texts (which keeps the
// strings alive). False when they cannot be parsed.
bool parse_arguments(const InstalledFunction* entry, const char* text, int field, int occurrence, unsigned mask,
                     int count, ProtoArg* args, std::vector<std::string>* texts) {
    // The offset returned by ufn_bare_name leads past the name and its blanks, to the bracket or
    // the first word.
    const char* p = text + ufn_bare_name(text);
    // All strings are made before the loop, so the vector does not grow later and move them; the
    // c_str pointers put in args stay valid through the call.
    texts->assign(static_cast<size_t>(count), std::string());
    // Arguments that the text leaves out keep these defaults, 0 or the empty text.
    for (int k = 0; k < count; ++k) args[k] = ProtoArg{0, ""};

    if (*p == '(' && (entry->flags & IF_PROTOTYPED) != 0) {
        p = txt_skip_blanks(p + 1);
        for (int k = 0; k < count && *p != ')'; ++k) {
            bool is_string = ((mask >> k) & 1u) != 0;
            // An empty place between commas still uses up its position: in "(1,,3)" the second
            // argument keeps its default and 3 becomes the third.
            if (*p == ',') {
                p = txt_skip_blanks(p + 1);
                continue;
            }
            if (is_string && is_null_argument(p)) {
                args[k].text = nullptr;
                p += sizeof UFN_NULL_ARGUMENT - 1;
            } else {
                CalcValue value{};
                // Either type is accepted here; the conversion to what the mask wants follows
                // below.
                value.type = CALC_STRING | CALC_INTEGER;
                int status = calc_eval_value(&value, field, occurrence, &p, 0, nullptr);
                // Only a status above 1 gives up the whole call; call_prototyped then returns 0
                // without running the function.
                if (status > 1) {
                    calc_value_free(&value);
                    return false;
                }
                if (is_string) {
                    // The text is copied into texts because the value that holds it is freed at
                    // the end of this step.
                    calc_to_string(&value);
                    (*texts)[static_cast<size_t>(k)] = value.v.text;
                    args[k].text = (*texts)[static_cast<size_t>(k)].c_str();
                } else if (calc_type(&value) == CALC_INTEGER) {
                    args[k].integer = value.v.integer;
                } else {
                    // A string result for an integer argument is read by its leading digits, so
                    // "12ab" passes 12 and "ab" passes 0.
                    args[k].integer = static_cast<int>(std::strtol(value.v.text, nullptr, 10));
                }
                calc_value_free(&value);
            }
            p = txt_skip_blanks(p);
            if (*p == ',') p = txt_skip_blanks(p + 1);
        }
        // Anything but the closing bracket here, such as more arguments than the mask has, makes
        // the call fail. Fewer arguments are accepted.
        return *p == ')';
    }

    // Word form: blanks and commas both separate and runs of them count as one, so "a,,b" gives
    // two neighbouring arguments, unlike the expression form. Words beyond count are ignored.
    if (*p == '(') ++p;
    for (int k = 0; k < count; ++k) {
        while (txt_is_space(*p) || *p == ',') ++p;
        if (*p == '\0' || *p == ')') break;
        bool is_string = ((mask >> k) & 1u) != 0;
        if (is_string) {
            (*texts)[static_cast<size_t>(k)] = read_word(&p);
            args[k].text = (*texts)[static_cast<size_t>(k)].c_str();
        } else {
            while (*p == '"' || *p == '\'' || *p == '`') ++p;
            // Opening quotes have been skipped, so a quoted number is read too: for "7" in quotes
            // strtol stops at the closing quote, and read_word then moves the cursor past the rest
            // of the word.
            const char* start = p;
            args[k].integer = static_cast<int>(std::strtol(start, nullptr, 10));
            std::string ignored = read_word(&p);
        }
    }
    return true;
}

// A prototyped call from the call text.
intptr_t call_prototyped(const InstalledFunction* entry, const char* text, int field, int occurrence) {
    ProtoArg args[INST_MAX_ARGS] = {};
    if (entry->arg_mask == ARG_MASK_RAW_TEXT) {
        args[0].text = text;
        // Mask 0x3 describes one string argument: bit 0 is its type and bit 1 the end marker. The
        // function gets the call text unparsed, name included.
        ProtoResult r = proto_call(entry, 0x3, 1, args);
        if ((entry->flags & IF_DISCARD_RESULT) != 0) return 0;
        return result_kind(entry) == ResultKind::text ? reinterpret_cast<intptr_t>(r.text)
               : result_kind(entry) == ResultKind::real ? 0
                                                        : r.integer;
    }
    if ((entry->arg_mask & 0x80) != 0) return 0;  // not callable
    unsigned mask = entry->arg_mask;
    // With 0x80 excluded, the highest bit of the argument byte is at most bit 6, which gives at
    // most 6 arguments.
    int count = mask_argument_count(mask);
    std::vector<std::string> texts;
    if (!parse_arguments(entry, text, field, occurrence, mask, count, args, &texts)) return 0;
    ProtoResult r = proto_call(entry, mask, count, args);
    if ((entry->flags & IF_DISCARD_RESULT) != 0) return 0;
    switch (result_kind(entry)) {
        case ResultKind::text: return reinterpret_cast<intptr_t>(r.text);
        // A double does not fit the return value; proto_call has left it in g_last_double.
        case ResultKind::real: return 0;
        default: return r.integer;
    }
}

// ---- Call shapes by kind -----------------------------------------------------------------

int word_int(const void* b, int k) { return static_cast<int>(static_cast<const UfnWord*>(b)[k]); }
void* word_ptr(const void* b, int k) { return reinterpret_cast<void*>(static_cast<const UfnWord*>(b)[k]); }

// A configuration-management function's call: before an operation (not a
// query made ahead of one) the middleware hook may put another function in
// its place.
int call_cm_function(CmFunction f, int operation, void* data) {
    auto* args = static_cast<CmArgs*>(data);
    // The hook receives the address of the local f, so a replacement holds for this call only. It
    // may also leave f null, which makes the answer 0.
    if (args != nullptr && args->query == 0 && os_hooks.middleware != nullptr) {
        CmFunctionReplace replace{args->library_number, &f};
        os_hooks.middleware(CM_MIDDLEWARE_REPLACE, &replace);
    }
    return f != nullptr ? f(operation, data) : 0;
}

intptr_t call_by_shape(int kind, sm_ifunc f, intptr_t a, const void* b) {
    // Kinds whose first argument is an int take the low part of a; which of a and b is used
    // depends on the kind.
    int ia = static_cast<int>(a);
    void* pb = const_cast<void*>(b);
    switch (kind) {
        case 1: return ufn_as<int (*)(void*)>(f)(pb);
        case 2:
        case 7:
        case 13:
        case 14: return ufn_as<int (*)()>(f)();
        case 3: return ufn_as<int (*)(int, void*)>(f)(ia, pb);
        case 4:
            return ufn_as<int (*)(int, char*, int, int, int)>(f)(word_int(b, 0), static_cast<char*>(word_ptr(b, 1)),
                                                                  word_int(b, 2), word_int(b, 3), word_int(b, 4));
        case 5:
        case 6:
        case 8:
        case 9:
        case IK_KEY_TIMERS:
        case IK_CLOCK_TIMERS: return ufn_as<int (*)(int)>(f)(ia);
        case 12: return ufn_as<int (*)(int, void*, void*)>(f)(ia, word_ptr(b, 0), word_ptr(b, 1));
        case IK_FIELD_FUNCS:
            return ufn_as<int (*)(int, char*, int, int)>(f)(word_int(b, 0), static_cast<char*>(word_ptr(b, 1)),
                                                             word_int(b, 2), word_int(b, 3));
        case IK_SCREEN_FUNCS:
        case IK_GROUP_FUNCS: return ufn_as<int (*)(const char*, int)>(f)(static_cast<const char*>(b), ia);
        case IK_CONTROL_FUNCS: return ufn_as<int (*)(const char*)>(f)(static_cast<const char*>(b));
        case 22: return ufn_as<int (*)(void*, void*, void*)>(f)(word_ptr(b, 0), word_ptr(b, 1), word_ptr(b, 2));
        case IK_CM_FUNCS: return call_cm_function(ufn_as<CmFunction>(f), ia, pb);
        case IK_GRID_FUNCS:
            return ufn_as<int (*)(int, void*, int)>(f)(word_int(b, 0), word_ptr(b, 2), word_int(b, 3));
        case IK_TAB_CARD_FUNCS: return ufn_as<int (*)(int, int)>(f)(word_int(b, 4), word_int(b, 3));
        default: return 0;
    }
}

bool needs_record(int kind) {
    // These kinds read b as an array of words, so ufn_call must not reach call_by_shape with a
    // null b for them.
    return kind == 4 || kind == 12 || kind == IK_FIELD_FUNCS || kind == 22 || kind == IK_GRID_FUNCS ||
           kind == IK_TAB_CARD_FUNCS;
}

// Runs a Zel procedure for an entry: the entry names it, or after the keyword
// "zel" the rest of the text does.
intptr_t call_zel(int kind, const InstalledFunction* entry, intptr_t a, const void* b, bool keyword) {
    // Works on a copy, so dropping the keyword below does not alter the caller's entry.
    InstalledFunction call = *entry;
    if (keyword) {
        // For "zel total(3)" the offset is 4 and the name becomes "total(3)". A control function
        // also gets that text as b, so that both arguments agree.
        const char* rest = call.name + ufn_bare_name(call.name);
        call.name = rest;
        if (kind == IK_CONTROL_FUNCS) b = rest;
    }
    char* screen_name = nullptr;
    if (kind == IK_SCREEN_FUNCS && b != nullptr && static_cast<const char*>(b)[0] != '\0') {
        // The made name replaces b only for the length of the call and is freed after it; if none
        // can be made, the name given is used.
        screen_name = fname_make(static_cast<const char*>(b), "", "", 0);
        if (screen_name != nullptr) b = screen_name;
    }
    int result = zel_call_by_kind(kind, &call, a, b);
    sm_ffree(screen_name);
    return result;
}

void report_not_installed(const char* name) {
    char text[512];
    // snprintf cuts a message that is too long for the buffer and still ends it with a zero byte.
    std::snprintf(text, sizeof text, "%s (%s)", sm_msg_get(kMsgNotInstalled), name);
    sm_fqui_msg(kMsgNotInstalled, text);
}

// The context of colon expansion: the current frame's, or for field, grid and
// tab-card calls without a frame the record's first and third words.
void expansion_context(int kind, const void* b, int* field, int* occurrence) {
    *field = 0;
    *occurrence = 0;
    // A running frame takes precedence over the record, even for field, grid and tab-card calls.
    if (zel_current_frame != nullptr) {
        *field = zel_current_frame->context_field;
        *occurrence = zel_current_frame->context_occurrence;
    } else if ((kind == IK_FIELD_FUNCS || kind == IK_GRID_FUNCS || kind == IK_TAB_CARD_FUNCS) && b != nullptr) {
        *field = word_int(b, 0);
        *occurrence = word_int(b, 2);
    }
}

}  // namespace

// ---- Interface -----------------------------------------------------------------------------

InstalledFunction* ufn_lookup(int kind, const char* name) {
    if (kind < kFirstListKind || kind > kLastListKind) return nullptr;
    return inst_list_search(kind, name);
}

int ufn_bare_name(const char* text) {
    if (text == nullptr) {
        g_bare_name[0] = '\0';
        return 0;
    }
    const char* p = txt_skip_blanks(text);
    size_t length = 0;
    while (p[length] != '\0' && p[length] != '(' && !txt_is_space(p[length])) ++length;
    // Only the copy is cut short; the offset below still passes the full name. For "  calc (3)"
    // the buffer holds "calc" and the result is 7, the position of the bracket.
    size_t kept = length > static_cast<size_t>(INST_NAME_SIGNIFICANT) ? INST_NAME_SIGNIFICANT : length;
    std::memcpy(g_bare_name, p, kept);
    g_bare_name[kept] = '\0';
    return static_cast<int>(txt_skip_blanks(p + length) - text);
}

const char* ufn_bare_name_text() { return g_bare_name; }

intptr_t ufn_call(int kind, InstalledFunction* entry, intptr_t a, const void* b) {
    if (entry == nullptr) return 0;
    ufn_bare_name(entry->name);
    // Copied at once, because later steps, such as colon expansion or the called function, may
    // parse another name into the static buffer.
    std::string bare = g_bare_name;
    if (bare == kNopName) return 0;
    bool keyword = bare == kZelKeyword;
    if (keyword || entry->state == IS_NOT_INSTALLED) return call_zel(kind, entry, a, b, keyword);

    char* expanded = nullptr;
    // Control and prototyped calls work from the entry's call text, so b is replaced by it below
    // and the caller's b serves only to find the expansion context.
    if (kind == IK_CONTROL_FUNCS || entry->arg_mask != 0) {
        const char* text = entry->name != nullptr ? entry->name : "";
        if ((entry->flags & IF_NO_COLON_EXPAND) == 0) {
            int field = 0;
            int occurrence = 0;
            expansion_context(kind, b, &field, &occurrence);
            // Leaves before the frame is marked and the menu bar is touched, so there is nothing
            // to undo.
            if (zel_colon_expand(&expanded, text, field, occurrence, -1, 0) != 0) return 0;
        }
        // The flag suppresses expansion for one call only: it is cleared in the caller's entry,
        // and a second call with that entry expands its text.
        entry->flags &= static_cast<unsigned char>(~IF_NO_COLON_EXPAND);
        b = expanded != nullptr ? expanded : text;
    }

    intptr_t result = 0;
    uint8_t saved_kind = 0;
    bool outside = kind == IK_CONTROL_FUNCS && zel_current_frame != nullptr;
    if (outside) {
        // The whole byte is saved instead of clearing the bit afterwards, so a frame that an
        // enclosing call had already marked stays marked. While the mark is set, zelcall.cpp does
        // not treat calls as made from inside Zel, which changes how their errors are shown and
        // rules out the direct call path.
        saved_kind = zel_current_frame->kind;
        zel_current_frame->kind |= ZEL_FRAME_OUTSIDE;
    }
    // A character-mode menu bar is left while the function runs, so that it
    // meets the input state of the form, and entered again after it. A
    // pull-down opened without the bar has no bar to leave or to come back to.
    const MenuDriverHook menu = mnd_hook_get();
    bool bar_left = false;
    if (menu != nullptr && mnd_level() >= 0) {
        menu(kMenuLeaveBar, 0, nullptr);
        // The level is asked again because only a bar that was really left may be entered again
        // after the call.
        bar_left = mnd_level() < 0;
    }
    if (entry->arg_mask != 0 && entry->state == 0 && entry->function != nullptr) {
        int field = 0;
        int occurrence = 0;
        if (zel_current_frame != nullptr) {
            field = zel_current_frame->context_field;
            occurrence = zel_current_frame->context_occurrence;
        }
        result = call_prototyped(entry, static_cast<const char*>(b), field, occurrence);
    } else if (entry->function == nullptr || entry->state != 0) {
        // The hook gets a copy, so what it changes in the record does not reach the caller's
        // entry.
        InstalledFunction missing = *entry;
        missing.name = g_bare_name;
        if (ufn_unknown_function_hook != nullptr) {
            result = ufn_unknown_function_hook(kind, &missing, a, b);
        } else {
            report_not_installed(bare.c_str());
        }
    } else if (!(needs_record(kind) && b == nullptr)) {
        // Reached only by entries without an argument mask. A kind that needs a record but was
        // given none is skipped, and the result stays 0.
        result = call_by_shape(kind, entry->function, a, b);
        if ((entry->flags & IF_DISCARD_RESULT) != 0) result = 0;
    }
    // The steps before the call are undone in reverse order. The expanded text is freed last since
    // b may point into it; a text result lies in g_last_string and outlives it.
    if (bar_left) menu(kMenuEnterBar, 0, nullptr);
    if (outside) zel_current_frame->kind = saved_kind;
    sm_ffree(expanded);
    return result;
}

int ufn_control_call(const char* text) {
    InstalledFunction* found = ufn_lookup(IK_CONTROL_FUNCS, text);
    if (found == nullptr) return 0;
    // A copy is needed because the lookup result is a static record that lookups made by the
    // called function can overwrite.
    InstalledFunction entry = *found;
    entry.name = text;
    return static_cast<int>(ufn_call(IK_CONTROL_FUNCS, &entry, 0, text));
}

const char* ufn_call_string(int kind, InstalledFunction* entry, intptr_t a, const void* b) {
    // Cleared first, so that a call that runs nothing or returns no text does not hand back the
    // string of an earlier call.
    g_last_string.clear();
    ufn_call(kind, entry, a, b);
    if (entry != nullptr && (entry->flags & IF_DISCARD_RESULT) != 0) return "";
    return g_last_string.c_str();
}

double ufn_call_double(int kind, InstalledFunction* entry, intptr_t a, const void* b) {
    // Reset for the same reason as the string: an earlier result must not pass for this one's.
    g_last_double = 0;
    ufn_call(kind, entry, a, b);
    if (entry != nullptr && (entry->flags & IF_DISCARD_RESULT) != 0) return 0;
    return g_last_double;
}

int ufn_proto_call_value(const InstalledFunction* entry, CalcValue* result, CalcValue* args, int count) {
    ProtoArg proto[INST_MAX_ARGS] = {};
    unsigned mask = entry->arg_mask;
    int wanted = mask == ARG_MASK_RAW_TEXT ? 1 : mask_argument_count(mask);
    if (mask == ARG_MASK_RAW_TEXT) mask = 0x3;
    // An argument byte with 0x80 set counts as 7 arguments; the second bound keeps the loop inside
    // proto, and callable below keeps such an entry from being called.
    for (int k = 0; k < wanted && k < INST_MAX_ARGS; ++k) {
        bool is_string = ((mask >> k) & 1u) != 0;
        if (k >= count) {
            proto[k] = ProtoArg{0, is_string ? "" : nullptr};
        } else if (is_string) {
            // Values of another type than the mask asks for are not converted: they pass as the
            // empty text here and as 0 below.
            proto[k].text = (calc_type(&args[k]) & CALC_TEXT_TYPES) != 0 ? args[k].v.text : "";
        } else {
            proto[k].integer = calc_type(&args[k]) == CALC_INTEGER ? args[k].v.integer : 0;
        }
    }
    ProtoResult r{};
    bool callable = entry->arg_mask == ARG_MASK_RAW_TEXT || (entry->arg_mask & 0x80) == 0;
    if (entry->function != nullptr && callable) r = proto_call(entry, mask, wanted, proto);
    // Freed only after the call, because proto holds pointers into the values' texts. The loop
    // covers all count values, including those beyond what the function takes.
    for (int k = 0; k < count; ++k) calc_value_free(&args[k]);

    bool discard = (entry->flags & IF_DISCARD_RESULT) != 0;
    switch (result_kind(entry)) {
        case ResultKind::real:
            calc_value_set_double(result, discard ? 0 : r.real);
            return 0;
        case ResultKind::text:
            if (calc_value_set_string(result, discard || r.text == nullptr ? "" : r.text, CALC_FIELD_TEXT) != 0) {
                // The result then carries the message number in place of the text, and -1 tells
                // the caller to read it as an error.
                calc_value_set_integer(result, SM_MALLOC);
                return -1;
            }
            return 0;
        case ResultKind::integer:
            calc_value_set_integer(result, discard ? 0 : r.integer);
            return 0;
    }
    return 0;
}
