// Splitters and panes: records, the screen-file records of type 41, the
// screen side of the splitter hook and the splitter and pane properties.
#include "screens/splitter.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/errmsg.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "props/attrlist.h"
#include "props/corehandlers.h"
#include "props/corevocab.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scropen.h"
#include "screens/scrread.h"
#include "screens/scrwrite.h"
#include "screens/winselect.h"
#include "sm_alloc.h"
#include "sm_display.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "sm_prop.h"
#include "sm_window.h"

namespace {


// Property numbers that the get and set functions below switch on. prop_get answers kPropName,
// kPropId and kPropWidgetType alike for splitters and panes before the kind-specific functions see
// a request.
constexpr int kPropRows = 450;
constexpr int kPropCols = 451;
constexpr int kPropRowHeight = 452;
constexpr int kPropColWidth = 453;
constexpr int kPropPaneScreen = 454;
constexpr int kPropFrameset = 455;
constexpr int kPropSplitter = 456;
constexpr int kPropPane = 457;
constexpr int kPropPaneRow = 458;
constexpr int kPropPaneCol = 459;
constexpr int kPropPaneIndex = 460;
constexpr int kPropName = 47;
// On a splitter this property is indexed and yields one of its panes; on a pane it takes no index
// and yields whatever the pane holds.
constexpr int kSplitterPropMember = 128;
constexpr int kPropId = 330;
constexpr int kPropWidgetType = 357;

// Nearly all work on splitters is sent through this one pointer with an operation code. While it
// is null, splitter_hook_call answers 0 and nothing is done.
SplitterHook g_splitter_hook = nullptr;
// The screen being read: the type-41 records belong to it.
ScreenRecord* g_reading = nullptr;
// Stays true across an uninstall, because the release function is not taken off again there; a
// later install must not add it a second time.
bool g_release_added = false;
// Makes splitter_screen_uninstall do nothing unless an install came before it.
bool g_installed = false;

// ---- Records ------------------------------------------------------------------------

// A pane block of rows x columns zero-filled panes for the splitter, with its
// row pointers; false when memory runs out (nothing left allocated).
bool make_panes(SplitterRecord* sp, int rows, int columns, PaneRecord*** out_rows) {
    // All panes sit in one contiguous block, row after row. splitter_pane_number depends on this,
    // since it derives a pane's number from its distance to the block's start.
    auto* block = static_cast<PaneRecord*>(sm_fmalloc(sizeof(PaneRecord) * static_cast<size_t>(rows * columns)));
    auto** row_ptrs = static_cast<PaneRecord**>(sm_fmalloc(sizeof(PaneRecord*) * static_cast<size_t>(rows)));
    if (block == nullptr || row_ptrs == nullptr) {
        sm_ffree(block);
        sm_ffree(row_ptrs);
        return false;
    }
    // Each pane takes its owner from the splitter, so sp->header.owner must be set before this
    // function is called.
    for (int i = 0; i < rows * columns; ++i) {
        block[i] = PaneRecord{};
        block[i].header.kind = OBJ_KIND_PANE;
        block[i].header.owner = sp->header.owner;
        block[i].splitter = sp;
    }
    // With 2 rows and 3 columns the row pointers are block + 0 and block + 3, so row_ptrs[1][2] is
    // the sixth pane.
    for (int r = 0; r < rows; ++r) row_ptrs[r] = block + r * columns;
    *out_rows = row_ptrs;
    return true;
}

// rows[0] is the start of the whole block, so it has to be read and freed before the pointer
// array. The attribute chains of the panes are not touched; callers free or move them first.
void free_panes(PaneRecord** rows) {
    if (rows == nullptr) return;
    sm_ffree(rows[0]);
    sm_ffree(rows);
}

// Both counts run from 1 to SPLITTER_MAX. The lower bound also guarantees that pane_rows[0][0]
// exists, which free_splitter and free_panes rely on.
bool counts_valid(int rows, int columns) {
    return rows >= 1 && rows <= SPLITTER_MAX && columns >= 1 && columns <= SPLITTER_MAX;
}

// Calls fn for the panes row by row. The counts and pane_rows are read afresh on each step, so fn
// must not resize or free this splitter.
template <typename Fn>
void each_pane(SplitterRecord* sp, Fn fn) {
    for (int r = 0; r < sp->rows; ++r)
        for (int c = 0; c < sp->columns; ++c) fn(&sp->pane_rows[r][c], r, c);
}

// The content attribute of a pane: its sub-code and name; false without one.
bool pane_content(PaneRecord* pane, int* sub_code, const char** name) {
    // The item is one sub-code byte followed by a zero-terminated name, hence the minimum of 2
    // bytes. The name returned points into the pane's attribute list and is valid only until that
    // list is changed or freed.
    int length = 0;
    const uint8_t* data = edit_get(pane->header.ext, SPL_ATTR_CONTENT, &length);
    if (data == nullptr || length < 2) return false;
    *sub_code = data[0];
    // The text ends at its zero byte, which the item holds.
    if (std::memchr(data + 1, 0, static_cast<size_t>(length - 1)) == nullptr) return false;
    *name = reinterpret_cast<const char*>(data + 1);
    return true;
}

// An object without a name gives a negative length and so matches nothing, not even an empty
// search name.
bool named(ScreenObject* object, const char* name) {
    char buffer[256];
    return splitter_object_name(object, buffer, sizeof buffer) >= 0 && std::strcmp(buffer, name) == 0;
}

// ---- Freeing --------------------------------------------------------------------------

void close_screen_shown(PaneRecord* pane);
void free_splitter(SplitterRecord* sp, int flag);

// Walks by the address of each link, so the first entry of the list is removed in the same way as
// a later one. It needs the splitter's owner and next fields intact.
void unlink_splitter(SplitterRecord* sp) {
    SplitterList* list = splitter_list(sp->header.owner);
    if (list == nullptr) return;
    for (SplitterRecord** p = &list->first; *p != nullptr; p = &(*p)->next) {
        if (*p == sp) {
            *p = sp->next;
            return;
        }
    }
}

// Frees one splitter with everything shown or nested in it. The order matters: contents go first,
// then the parent pane is repaired from the first pane's attributes, then the chains, the pane
// block and the record itself. The flag is only handed on to the hook calls.
void free_splitter(SplitterRecord* sp, int flag) {
    each_pane(sp, [&](PaneRecord* pane, int r, int c) {
        if (pane->content != nullptr && pane->content->kind == OBJ_KIND_SCREEN) {
            close_screen_shown(pane);
        } else if (pane->content != nullptr && pane->content->kind == OBJ_KIND_SPLITTER) {
            // The nested splitter is freed by way of the hook, which leads back into
            // free_splitter. That inner call clears this pane's content and replaces its attribute
            // list with that of the nested splitter's first pane, so this pane must still be
            // allocated.
            splitter_hook_call(SPL_FREE_NESTED, flag, pane->content);
        }
        pane->content = nullptr;
        obj_release_refs(pane);
        // The first pane of a nested splitter keeps its list for the moment, because it is passed
        // to the parent pane further down. The other lists can go at once.
        if (!(r == 0 && c == 0 && sp->parent_pane != nullptr)) edit_list_free(&pane->header.ext);
    });
    obj_release_refs(sp);
    if (PaneRecord* parent = sp->parent_pane) {
        // The nested splitter collapses into the pane that held it, which keeps
        // the first pane's settings.
        parent->content = nullptr;
        obj_release_refs(parent);
        edit_list_free(&parent->header.ext);
        PaneRecord* first = &sp->pane_rows[0][0];
        // The parent's old list, which named the nested splitter as its content, has just been
        // freed. It takes over the first pane's items here, before that pane's own list is freed.
        const uint8_t* items = edit_list_of(first->header.ext);
        if (items != nullptr) edit_list_set(&parent->header.ext, items, edit_list_length(items));
        edit_list_free(&first->header.ext);
    }
    // Sent while the panes and attribute chains still exist, so the receiver can still reach them
    // through the splitter.
    splitter_hook_call(SPL_PI_DESTROY, flag, sp);
    each_pane(sp, [](PaneRecord* pane, int, int) { ext_chain_free(std::exchange(pane->header.ext, nullptr)); });
    edit_list_free(&sp->header.ext);
    ext_chain_free(std::exchange(sp->header.ext, nullptr));
    free_panes(sp->pane_rows);
    // Has to come before the record is freed, as it reads the owner and next fields. It is also
    // what lets the loop in free_frameset come to an end.
    unlink_splitter(sp);
    sm_ffree(sp);
}

// Frees the screen's frameset (every splitter of its list) and the list.
void free_frameset(ScreenRecord* screen, int flag) {
    // The screen may itself be shown in a pane of another screen. That pane drops its pointer only
    // if it still refers to this screen, and the link back to the pane is removed.
    if (PaneRecord* pane = splitter_screen_pane(screen)) {
        if (pane->content == &screen->header) pane->content = nullptr;
        ext_detach(&screen->header.ext, EXT_PANE_LINK, 1);
    }
    SplitterList* list = splitter_list(screen);
    if (list == nullptr) return;
    // The first splitter frees its nested ones through their panes; whatever
    // is not nested anywhere is freed after it.
    while (list->first != nullptr) free_splitter(list->first, flag);
    // The list is detached only after the loop, because unlink_splitter finds it through this same
    // extension.
    ext_detach(&screen->header.ext, EXT_FRAMESET, 1);
}

// Registered as a release function for screen records. It calls free_frameset directly instead of
// sending SPL_FREE_SCREEN, and leaves screens alone that have neither a splitter list nor a pane
// link.
void release_screen(ScreenRecord* screen) {
    if (splitter_list(screen) != nullptr || splitter_screen_pane(screen) != nullptr) free_frameset(screen, 1);
}

// ---- Reading and writing ---------------------------------------------------------------

ScreenRecord* reading_screen() { return g_reading != nullptr ? g_reading : scr_current(); }

// A record body is two bytes followed by an attribute list. In a splitter record the bytes are the
// row and column counts; in a pane record they are the pane's zero-based row and column. So 2, 3
// in a splitter record makes six panes, and 1, 2 in a later pane record addresses the last of
// them.
int read_record(const ScrHookRecord* rec) {
    ScreenRecord* screen = reading_screen();
    if (screen == nullptr) return SCR_READ_BAD_DATA;
    uint8_t* body = nullptr;
    long length = 0;
    int result = scr_record_body_read(rec->file, rec->header, &body, &length);
    if (result != 0) return result;
    // Frees the body on every return below. The items pointer refers into the body, so it must not
    // be kept beyond this function.
    struct Body {
        uint8_t* p;
        ~Body() { sm_ffree(p); }
    } owned{body};
    // Two bytes for the numbers and at least one for the attribute list.
    if (length < 3) return SCR_READ_BAD_DATA;
    const int a = body[0];
    const int b = body[1];
    const uint8_t* items = body + 2;
    const size_t items_length = edit_list_measure(items, static_cast<size_t>(length - 2));
    if (items_length == 0) return SCR_READ_BAD_DATA;  // the attribute list runs past the record
    if (rec->header->subtype == SPL_REC_SPLITTER) {
        if (!counts_valid(a, b)) return SCR_READ_BAD_DATA;
        // splitter_new appends to the end of the screen's list, which is how the pane records that
        // follow find their splitter.
        SplitterRecord* sp = splitter_new(screen, a, b, items, items_length);
        return sp != nullptr ? 0 : SCR_READ_NO_MEMORY;
    }
    if (rec->header->subtype == SPL_REC_PANE) {
        SplitterList* list = splitter_list(screen);
        if (list == nullptr || list->first == nullptr) return SCR_READ_BAD_DATA;
        // A pane record doesn't name its splitter; it belongs to the one read last. The order of
        // records in the file is therefore part of the format.
        SplitterRecord* last = list->first;
        while (last->next != nullptr) last = last->next;
        PaneRecord* pane = splitter_pane_at(last, a, b);
        // For a 2 x 2 splitter a record for row 2, column 0 ends here. Returning 0 lets the
        // reading go on with the next record.
        if (pane == nullptr) return 0;  // outside its splitter: skipped
        return edit_list_set(&pane->header.ext, items, items_length) == 0 ? 0 : SCR_READ_NO_MEMORY;
    }
    return SCR_READ_BAD_DATA;
}

int record_reader(ScrReadContext* context, const KvRecordHeader* record) {
    ScrHookRecord rec{context->file, record};
    // The hook call carries only the file and the header, so the screen travels in g_reading. The
    // former value is put back afterwards, so one read may run inside another.
    ScreenRecord* previous = std::exchange(g_reading, context->screen);
    const int result = splitter_hook_call(SPL_READ, 0, &rec);
    g_reading = previous;
    return result;
}

int screen_announced(ScrReadContext* context) {
    ScreenRecord* previous = std::exchange(g_reading, context->screen);
    // A null object tells the SPL_READ handler that a screen with splitters begins, so it creates
    // the empty splitter list instead of reading a record.
    const int result = splitter_hook_call(SPL_READ, 0, nullptr);
    g_reading = previous;
    return result;
}

// Writes the layout that read_record expects: the two numbers, then the attribute list.
int write_one(KvFile* file, int subtype, int a, int b, const uint8_t* items) {
    KvRecordHeader h{};
    h.short_form = 1;
    h.type = SCR_REC_SPLITTER;
    h.subtype = subtype;
    if (kv_rec_begin(file, &h) != 0) return -1;
    kv_file_putc(file, a);
    kv_file_putc(file, b);
    fms_write_edits(file, items);
    return kv_rec_end(file, &h);
}

// Each splitter is written directly before its own panes, because read_record attaches a pane to
// the last splitter it has seen. A screen without a splitter list writes nothing and counts as
// success.
int write_records(KvFile* file, ScreenRecord* screen) {
    SplitterList* list = splitter_list(screen);
    if (list == nullptr) return 0;
    for (SplitterRecord* sp = list->first; sp != nullptr; sp = sp->next) {
        // Sent before the attribute list is fetched, so that changes the hook makes to it still
        // reach the file.
        splitter_hook_call(SPL_PI_STORE, 0, sp);
        if (write_one(file, SPL_REC_SPLITTER, sp->rows, sp->columns, edit_list_of(sp->header.ext)) != 0) return -1;
        for (int r = 0; r < sp->rows; ++r) {
            for (int c = 0; c < sp->columns; ++c) {
                if (write_one(file, SPL_REC_PANE, r, c, edit_list_of(sp->pane_rows[r][c].header.ext)) != 0) return -1;
            }
        }
    }
    return 0;
}

int part_writer(ScrWriteContext* context) {
    // The hook takes a single object pointer, so file and screen are packed together. The
    // structure lives only for the length of the call.
    SplitterWriteArgs args{context->file, context->screen};
    return splitter_hook_call(SPL_WRITE, 0, &args);
}

// ---- Opening pane screens -------------------------------------------------------------

SplitterRecord* splitter_by_name(ScreenRecord* screen, const char* name) {
    // With duplicate names the first splitter in list order is taken.
    SplitterList* list = splitter_list(screen);
    for (SplitterRecord* sp = list != nullptr ? list->first : nullptr; sp != nullptr; sp = sp->next) {
        if (named(&sp->header, name)) return sp;
    }
    return nullptr;
}

// Opens the named screen into the pane; false when it cannot be opened.
bool open_into_pane(PaneRecord* pane, const char* name) {
    // This and the no-finish option have to be set before sm_r_window, as they affect how that
    // window is opened. The finish is held back until the screen and the pane are linked.
    sm_setsibling();
    scr_open_opts_set_no_finish();
    const int opened = sm_r_window(name, 0, 0);
    // Cleared before the result is looked at, so a failed open does not leave the option on for
    // the next one.
    scr_open_opts_clear_no_finish();
    if (opened != 0) return false;
    ScreenRecord* shown = scr_current();
    if (shown == nullptr) return false;
    auto* link = reinterpret_cast<PaneLink*>(ext_get_or_add(&shown->header, EXT_PANE_LINK, sizeof(PaneLink)));
    if (link != nullptr) link->pane = pane;
    pane->content = &shown->header;
    // Runs only now, when the pane link is in place, so whatever the finish does can already find
    // the pane the screen belongs to.
    scr_open_finish(0);
    return true;
}

// Connects panes to their content by name, descending into nested splitters. With open at 0 only
// the nesting is linked; otherwise pane screens are opened as well. The panes are taken from last
// to first, so the first pane's screen is the last one opened at this level.
void link_panes(SplitterRecord* sp, int open) {
    for (int r = sp->rows - 1; r >= 0; --r) {
        for (int c = sp->columns - 1; c >= 0; --c) {
            PaneRecord* pane = &sp->pane_rows[r][c];
            pane->splitter = sp;
            int sub = 0;
            const char* name = nullptr;
            if (!pane_content(pane, &sub, &name)) continue;
            if (sub == SPL_CONTENT_SPLITTER) {
                // The name is looked up in the list of the same screen, so a splitter can only
                // nest another one of its own screen. An unknown name, or the splitter's own,
                // leaves the pane as it is.
                SplitterRecord* nested = splitter_by_name(sp->header.owner, name);
                // A splitter nests in one pane only (the second pass finds it linked there).
                if (nested == nullptr || nested == sp || (nested->parent_pane != nullptr && nested->parent_pane != pane))
                    continue;
                pane->content = &nested->header;
                nested->parent_pane = pane;
                link_panes(nested, open);
            } else if (sub == SPL_CONTENT_SCREEN && open != 0 && sm_inquire(I_INXFORM) == 0 && pane->content == nullptr &&
                       *name != '\0') {
                // Reached only outside I_INXFORM mode and for a pane that holds nothing yet, so
                // running the function again doesn't open a second window for a filled pane. A
                // failed open is ignored here and the pane stays empty.
                open_into_pane(pane, name);
            }
        }
    }
}

// Both directions of the link are cut before the window closes. When the closing releases the
// screen record, release_screen then finds no pane link to follow.
void close_screen_shown(PaneRecord* pane) {
    auto* shown = reinterpret_cast<ScreenRecord*>(pane->content);
    pane->content = nullptr;
    if (shown == nullptr) return;
    ext_detach(&shown->header.ext, EXT_PANE_LINK, 1);
    // A screen without a window, or whose id now belongs to another record, has nothing to close.
    if (shown->window_id == 0 || scr_window_by_id(shown->window_id) != shown) return;
    // sm_close_window acts on the current window, so the pane's screen has to be made current
    // first. If that fails nothing is closed, as otherwise the wrong window would go.
    if (shown != scr_current() && scr_window_select(shown) != 0) return;
    sm_close_window();
}

// Replaces what the pane shows with the screen its content attribute names, then goes back to the
// window that was current. A pane without a screen name ends up empty and gives 0; a screen that
// can't be opened gives -1.
int show_pane(PaneRecord* pane) {
    ScreenRecord* before = scr_current();
    // The id is kept as well as the pointer, because the current screen may be the very one closed
    // below. Its record could then be gone, and only the id can still be looked up.
    const uint32_t before_id = before != nullptr ? before->window_id : 0;
    if (pane->content != nullptr && pane->content->kind == OBJ_KIND_SCREEN) close_screen_shown(pane);
    pane->content = nullptr;
    int sub = 0;
    const char* name = nullptr;
    int result = 0;
    if (pane_content(pane, &sub, &name) && sub == SPL_CONTENT_SCREEN && *name != '\0') {
        if (!open_into_pane(pane, name)) result = -1;
    }
    // The former window is selected again only if its id still resolves to a screen.
    if (scr_current() != before && before_id != 0 && scr_window_by_id(before_id) != nullptr) {
        scr_window_select(scr_window_by_id(before_id));
    }
    return result;
}

// ---- Frameset rules ----------------------------------------------------------------------

bool in_frameset(ScreenRecord* screen, ScreenRecord* root) { return splitter_frameset_root(screen) == root; }

// Rearranges the window stack before a frameset closes. It returns 1 when other screens of the
// frameset are open besides the root, and 0 when only the root is left or the current screen
// belongs to no frameset.
int close_order() {
    ScreenRecord* current = scr_current();
    if (current == nullptr) return 0;
    ScreenRecord* root = splitter_frameset_root(current);
    if (splitter_list(root) == nullptr) return 0;
    ScreenRecord* top_plain = nullptr;
    ScreenRecord* top_split = nullptr;
    // The walk goes from the current window downwards, so the first screen found of each sort is
    // the topmost one. A screen without splitters is preferred over one that has them.
    for (ScreenRecord* s = current; s != nullptr; s = s->below) {
        if (!in_frameset(s, root)) continue;
        if (splitter_list(s) == nullptr) {
            if (top_plain == nullptr) top_plain = s;
        } else if (top_split == nullptr) {
            top_split = s;
        }
    }
    ScreenRecord* top = top_plain != nullptr ? top_plain : top_split;
    if (top == nullptr) return 0;
    // The frameset's top pane screen becomes the current window first.
    if (top != current) scr_window_select(top);
    // The selection may have changed the stack, so the current screen is read again before the
    // links are followed.
    current = scr_current();
    // The screens are collected before any is selected, because selecting reorders the stack and
    // would upset a walk along its links.
    std::vector<ScreenRecord*> framesets;
    std::vector<ScreenRecord*> plain;
    ScreenRecord* base = current;
    while (base->below != nullptr) base = base->below;
    // Going from bottom to top keeps the screens' relative order when they are selected again in
    // the same sequence.
    for (ScreenRecord* s = base; s != nullptr; s = s->above) {
        if (s == root || !in_frameset(s, root)) continue;
        (splitter_list(s) != nullptr ? framesets : plain).push_back(s);
    }
    // The window stack is ordered so that the screens close together: pane
    // screens first, nested frameset screens next, the outermost screen last.
    // With the frameset's screen alone left, it is the last to close: the
    // close loop then stops after it.
    const int previous = sm_inquire(I_NOWSEL);
    // Set for the whole reordering and put back to its former value on both ways out.
    sm_iset(I_NOWSEL, 1);
    if (root != scr_current()) scr_window_select(root);
    if (framesets.empty() && plain.empty()) {
        sm_iset(I_NOWSEL, previous);
        return 0;
    }
    // With a nested frameset screen F and pane screens P1 and P2 the order of selection is root,
    // F, P1, P2. P2 then lies on top and closes first, the root last.
    for (ScreenRecord* s : framesets) scr_window_select(s);
    for (ScreenRecord* s : plain) scr_window_select(s);
    sm_iset(I_NOWSEL, previous);
    return 1;
}

// Replaces the screen in the request with the topmost open screen of the same frameset that has no
// splitters and isn't the root. If there is none it returns -1 and leaves the request as it was.
int activation(SplitterActivation* request) {
    if (request == nullptr || request->screen == nullptr) return -1;
    ScreenRecord* root = splitter_frameset_root(request->screen);
    for (ScreenRecord* s = scr_current(); s != nullptr; s = s->below) {
        if (splitter_list(s) == nullptr && s != root && in_frameset(s, root)) {
            request->screen = s;
            return 0;
        }
    }
    return -1;
}

// ---- Look-up and walk ---------------------------------------------------------------------

int splitter_find(SplitterFindArgs* args) {
    // The result gives the kind of match, not success: 1 for a pane, 0 for a splitter and also 0
    // when nothing matches. Callers have to set args->found to null beforehand and test it, since
    // a miss leaves it untouched.
    if (args == nullptr || args->screen == nullptr || args->name == nullptr) return 0;
    SplitterList* list = splitter_list(args->screen);
    for (SplitterRecord* sp = list != nullptr ? list->first : nullptr; sp != nullptr; sp = sp->next) {
        if (named(&sp->header, args->name)) {
            args->found = &sp->header;
            return 0;
        }
        // A splitter's panes are compared before the next splitter is, so among equal names the
        // earlier in this order wins.
        for (int r = 0; r < sp->rows; ++r) {
            for (int c = 0; c < sp->columns; ++c) {
                if (named(&sp->pane_rows[r][c].header, args->name)) {
                    args->found = &sp->pane_rows[r][c].header;
                    return 1;
                }
            }
        }
    }
    return 0;
}

int walk(SplitterWalkArgs* args) {
    SplitterList* list = splitter_list(args->screen);
    for (SplitterRecord* sp = list != nullptr ? list->first : nullptr; sp != nullptr; sp = sp->next) {
        // A result other than 0 from the visitor stops the walk and is passed back to the caller.
        if (int r = args->visitor(OBJ_KIND_SPLITTER, sp, args->datum)) return r;
        for (int row = 0; row < sp->rows; ++row) {
            for (int c = 0; c < sp->columns; ++c) {
                PaneRecord* pane = &sp->pane_rows[row][c];
                // A pane that holds a nested splitter isn't reported; the nested splitter is
                // visited in its own right, as it is in the same list.
                if (pane->content != nullptr && pane->content->kind == OBJ_KIND_SPLITTER) continue;
                if (int r2 = args->visitor(OBJ_KIND_PANE, pane, args->datum)) return r2;
            }
        }
    }
    return 0;
}

int walk_hook(ScreenRecord* screen, ObjWalkFn fn, void* datum) {
    SplitterWalkArgs args{screen, fn, datum};
    return splitter_hook_call(SPL_WALK, 0, &args);
}

// ---- Properties ---------------------------------------------------------------------------

int objid(PropRequest* r, ScreenObject* object) {
    if (object == nullptr) return PR_E_PROP;
    return pr_value_objid(r, object->kind, object);
}

int count_set(PropRequest* r, SplitterRecord* sp, bool rows);

// Requests count rows and columns from 1, the stored sizes from 0. Index 1 therefore reads
// sub-item 0, and an index equal to count is still valid.
int size_get(PropRequest* r, SplitterRecord* sp, int code, int count) {
    if (r->index < 1 || r->index > count) return PR_E_PROP_ITEM;
    // Gives the hook the chance to bring the stored sizes up to date before one is read.
    splitter_hook_call(SPL_PI_STORE, 0, sp);
    char* text = fld_tmp_buffer();
    // A size that isn't stored is reported as an empty string, not as an error.
    if (splitter_size_text(sp, code, r->index - 1, text, FLD_TMP_BUFFER_SIZE) < 0) text[0] = '\0';
    return pr_value_str(r, text);
}

int size_set(PropRequest* r, SplitterRecord* sp, int code, int count) {
    if (r->index < 1 || r->index > count) return PR_E_PROP_ITEM;
    if (splitter_size_store(sp, code, r->index - 1, r->str_value) != 0) return PR_E_MALLOC;
    // The hook is told only after the new size is stored, so it can take it from the attributes.
    splitter_hook_call(SPL_PI_APPLY, 0, sp);
    return 0;
}

int splitter_get(PropRequest* r, SplitterRecord* sp) {
    switch (r->property) {
        case kPropRows: return pr_value_int(r, PR_T_INT, sp->rows);
        case kPropCols: return pr_value_int(r, PR_T_INT, sp->columns);
        case kPropRowHeight: return size_get(r, sp, SPL_ATTR_ROW_HEIGHT, sp->rows);
        case kPropColWidth: return size_get(r, sp, SPL_ATTR_COL_WIDTH, sp->columns);
        case kSplitterPropMember: {
            const int n = sp->rows * sp->columns;
            if (r->index < 1 || r->index > n) return PR_E_PROP_ITEM;
            // Panes are numbered from 1 along the rows. With 3 columns, index 5 gives 4 / 3 = 1
            // and 4 % 3 = 1, the second pane of the second row.
            PaneRecord* pane = &sp->pane_rows[(r->index - 1) / sp->columns][(r->index - 1) % sp->columns];
            return objid(r, &pane->header);
        }
        case kPropFrameset: return objid(r, &sp->header.owner->header);
        case kPropSplitter:
            // For a splitter this means the one it is nested in, so a splitter outside any pane
            // doesn't have the property.
            return sp->parent_pane != nullptr ? objid(r, &sp->parent_pane->splitter->header) : PR_E_PROP;
        case kPropPane: return sp->parent_pane != nullptr ? objid(r, &sp->parent_pane->header) : PR_E_PROP;
        default: return PR_E_PROP;
    }
}

int pane_get(PropRequest* r, PaneRecord* pane) {
    // Checks that the pane lies in its splitter's current block; the number is also the basis for
    // the row, column and index below.
    const int number = splitter_pane_number(pane);
    if (number < 0) return PR_E_OBJECT;
    SplitterRecord* sp = pane->splitter;
    switch (r->property) {
        case kPropPaneScreen: {
            int sub = 0;
            const char* name = nullptr;
            const bool has = pane_content(pane, &sub, &name) && sub == SPL_CONTENT_SCREEN;
            return pr_value_str(r, has ? name : "");
        }
        case kSplitterPropMember:
            // A pane that holds nothing has no member.
            return pane->content != nullptr ? objid(r, pane->content) : PR_E_PROP_ITEM;
        case kPropFrameset: return objid(r, &pane->header.owner->header);
        case kPropSplitter: return objid(r, &sp->header);
        // Back to counting from 1: in a splitter with 3 columns, number 4 is row 2, column 2 and
        // index 5.
        case kPropPaneRow: return pr_value_int(r, PR_T_INT, 1 + number / sp->columns);
        case kPropPaneCol: return pr_value_int(r, PR_T_INT, 1 + number % sp->columns);
        case kPropPaneIndex: return pr_value_int(r, PR_T_INT, 1 + number);
        default: return PR_E_PROP;
    }
}

int screen_get(PropRequest* r, ScreenRecord* screen) {
    PaneRecord* pane = splitter_screen_pane(screen);
    // A screen has these properties only while it is shown in a pane.
    if (pane == nullptr || pane->splitter == nullptr) return PR_E_PROP;
    switch (r->property) {
        // This is the screen that owns the pane directly, not the outermost one that
        // splitter_frameset_root would find.
        case kPropFrameset: return objid(r, &pane->header.owner->header);
        case kPropSplitter: return objid(r, &pane->splitter->header);
        case kPropPane: return objid(r, &pane->header);
        default: return PR_E_PROP;
    }
}

int prop_get(PropRequest* r) {
    if (r->object == nullptr) return PR_E_OBJECT;
    if (r->kind == OBJ_KIND_SPLITTER || r->kind == OBJ_KIND_PANE) {
        auto* object = static_cast<ScreenObject*>(r->object);
        switch (r->property) {
            case kPropName: {
                char* name = fld_tmp_buffer();
                // An object without a name answers with an empty string.
                if (splitter_object_name(object, name, FLD_TMP_BUFFER_SIZE) < 0) name[0] = '\0';
                return pr_value_str(r, name);
            }
            case kPropId: return pr_value_int(r, PR_T_INT, static_cast<int32_t>(r->object_id));
            case kPropWidgetType:
                return pr_value_int(r, PR_T_INT, r->kind == OBJ_KIND_SPLITTER ? SPLITTER_WIDGET_TYPE : PANE_WIDGET_TYPE);
            default: break;
        }
        if (r->kind == OBJ_KIND_SPLITTER) return splitter_get(r, static_cast<SplitterRecord*>(r->object));
        return pane_get(r, static_cast<PaneRecord*>(r->object));
    }
    if (r->kind == OBJ_KIND_SCREEN) return screen_get(r, static_cast<ScreenRecord*>(r->object));
    return PR_E_PROP;
}

int pane_screen_set(PropRequest* r, PaneRecord* pane) {
    // The nested splitter would have to be freed first, so a pane that holds one refuses a screen
    // name.
    if (pane->content != nullptr && pane->content->kind == OBJ_KIND_SPLITTER) return PR_E_NO_SET;
    const char* text = r->str_value != nullptr ? r->str_value : "";
    const size_t length = std::strlen(text);
    // The limit keeps the item within the 256-byte buffer: 250 characters, the sub-code byte and
    // the final zero make 252.
    if (length > 250) return PR_E_PROP_VAL;
    if (length == 0) {
        edit_put_at(&pane->header.ext, SPL_ATTR_CONTENT, -1, 0, nullptr, 0);
    } else {
        uint8_t data[256];
        data[0] = SPL_CONTENT_SCREEN;
        // Copies the final zero too, which pane_content insists on. The name "main" makes an item
        // of 4 + 2 = 6 bytes.
        std::memcpy(data + 1, text, length + 1);
        if (edit_put_at(&pane->header.ext, SPL_ATTR_CONTENT, -1, 0, data, static_cast<int>(length + 2)) != 0)
            return PR_E_MALLOC;
    }
    // In this mode only the attribute changes and no window is opened, in line with the same test
    // in link_panes.
    if (sm_inquire(I_INXFORM) != 0) return 0;
    return splitter_hook_call(SPL_PANE_SHOW, 0, pane) == 0 ? 0 : -1;
}

int prop_set(PropRequest* r) {
    if (r->object == nullptr) return PR_E_OBJECT;
    if (r->kind == OBJ_KIND_SCREEN) return PR_E_NO_SET;
    auto* object = static_cast<ScreenObject*>(r->object);
    // Names are handled here for both kinds, since splitters and panes keep theirs in the
    // extension chain of the common header.
    if (r->property == kPropName) return pr_name_set(r, object->owner, &object->ext);
    if (r->kind == OBJ_KIND_SPLITTER) {
        auto* sp = static_cast<SplitterRecord*>(r->object);
        switch (r->property) {
            case kPropRows: return count_set(r, sp, true);
            case kPropCols: return count_set(r, sp, false);
            case kPropRowHeight: return size_set(r, sp, SPL_ATTR_ROW_HEIGHT, sp->rows);
            case kPropColWidth: return size_set(r, sp, SPL_ATTR_COL_WIDTH, sp->columns);
            default: return PR_E_NO_SET;
        }
    }
    // Whatever is neither a screen nor a splitter is taken for a pane, so callers must pass no
    // other kind of object.
    auto* pane = static_cast<PaneRecord*>(r->object);
    if (splitter_pane_number(pane) < 0) return PR_E_OBJECT;
    if (r->property == kPropPaneScreen) return pane_screen_set(r, pane);
    return PR_E_NO_SET;
}

// Changes the number of rows or columns by building a new pane block and moving the surviving
// panes into it. Panes keep their row and column, so going from 2 x 3 to 2 x 2 drops the third
// pane of each row.
int count_set(PropRequest* r, SplitterRecord* sp, bool rows) {
    // The counts are changed only by callers that show errors to the user
    // themselves (the design tools and the test agent), never by plain requests.
    if ((r->flags & PR_F_SHOW_RANGE) == 0) return PR_E_NO_SET;
    const int value = r->int_value;
    const int other = rows ? sp->columns : sp->rows;
    // A splitter has at least two panes.
    if (int e = pr_check_int_range(r, other == 1 ? 2 : 1, SPLITTER_MAX)) return e;
    const int new_rows = rows ? value : sp->rows;
    const int new_cols = rows ? sp->columns : value;
    if (new_rows == sp->rows && new_cols == sp->columns) return 0;
    PaneRecord** new_block = nullptr;
    // Allocated before anything is taken apart, so running out of memory leaves the splitter as it
    // was.
    if (!make_panes(sp, new_rows, new_cols, &new_block)) return PR_E_MALLOC;
    // A shallow copy: it shares the pane block and the attribute chain with sp. The old counts
    // stay available in it while sp is being changed.
    SplitterRecord old = *sp;
    splitter_hook_call(SPL_PI_DESTROY, 0, &old);
    // The PiSplitter went with the windows; the copy's chain is the splitter's.
    sp->header.ext = old.header.ext;
    for (int rr = 0; rr < old.rows; ++rr) {
        for (int c = 0; c < old.columns; ++c) {
            PaneRecord* pane = &old.pane_rows[rr][c];
            // The old pane's address is about to become invalid, so references to it are released
            // whether the pane is kept or dropped.
            obj_release_refs(pane);
            if (rr < new_rows && c < new_cols) {
                PaneRecord* to = &new_block[rr][c];
                // The chain moves to the new pane, and the exchange leaves the old one without it,
                // so it has a single owner throughout.
                to->header.ext = std::exchange(pane->header.ext, nullptr);
                to->content = pane->content;
                if (to->content != nullptr && to->content->kind == OBJ_KIND_SPLITTER) {
                    // What the pane holds points back at the old block. Both this pointer and the
                    // pane link of a shown screen must be moved to the new pane, or they would
                    // dangle once the old block is freed.
                    reinterpret_cast<SplitterRecord*>(to->content)->parent_pane = to;
                } else if (to->content != nullptr && to->content->kind == OBJ_KIND_SCREEN) {
                    if (auto* link = reinterpret_cast<PaneLink*>(ext_find(to->content->ext, EXT_PANE_LINK))) link->pane = to;
                }
            } else {
                // A screen shown in a pane that goes away is closed first.
                if (pane->content != nullptr && pane->content->kind == OBJ_KIND_SCREEN) close_screen_shown(pane);
                if (pane->content != nullptr && pane->content->kind == OBJ_KIND_SPLITTER) {
                    // Freeing a nested splitter writes its first pane's attributes into the pane
                    // that held it. The old block must therefore still exist, and the chain is
                    // freed only after this call.
                    splitter_hook_call(SPL_FREE_NESTED, 0, pane->content);
                }
                ext_chain_free(std::exchange(pane->header.ext, nullptr));
            }
        }
    }
    // Only the block and its row pointers are left to free; each chain has been either moved or
    // freed in the loop.
    free_panes(old.pane_rows);
    sp->pane_rows = new_block;
    sp->rows = new_rows;
    sp->columns = new_cols;
    // The new panes are named once the splitter holds them, so that each name
    // counts as used for the next.
    for (int rr = 0; rr < new_rows; ++rr) {
        for (int c = 0; c < new_cols; ++c) {
            // Panes that were carried over keep the names they have.
            if (rr < old.rows && c < old.columns) continue;
            const char* name = scr_unique_name(sp->header.owner, "pane");
            edit_put_str(&new_block[rr][c].header.ext, SPL_ATTR_NAME, name);
        }
    }
    if (sp->parent_pane != nullptr) sp->parent_pane->content = &sp->header;
    // Comes last, when the counts, the pane block and the new panes' names are all in place for
    // the hook to read.
    splitter_hook_call(SPL_PI_REBUILD, 0, sp);
    return 0;
}

int frameset_prop_hook(int operation, PropRequest* request) {
    // An operation other than 6 is passed on as a set.
    return splitter_hook_call(operation == 6 ? SPL_PROP_GET : SPL_PROP_SET, 0, request);
}

// ---- Screen manager's slots -------------------------------------------------------------

int window_hook(int operation, int value, void* data) { return splitter_hook_call(operation, value, data); }

bool splitter_is_installed() { return g_splitter_hook != nullptr; }

}  // namespace

// ---- Public ----------------------------------------------------------------------------------

SplitterHook splitter_hook() { return g_splitter_hook; }
// Returns the hook that was in place, so a caller can put its own in front and restore the former
// one later.
SplitterHook splitter_hook_set(SplitterHook hook) { return std::exchange(g_splitter_hook, hook); }
// Without a hook the answer is 0, which the callers in these functions take as success or as
// nothing to do.
int splitter_hook_call(int code, int argument, void* object) {
    return g_splitter_hook != nullptr ? g_splitter_hook(code, argument, object) : 0;
}

// The list hangs on the screen as an extension. Its mere presence marks a frameset screen for the
// other functions, even when it holds no splitter yet.
SplitterList* splitter_list(ScreenRecord* screen) {
    return screen != nullptr ? reinterpret_cast<SplitterList*>(ext_find(screen->header.ext, EXT_FRAMESET)) : nullptr;
}

SplitterRecord* splitter_first(ScreenRecord* screen) {
    SplitterList* list = splitter_list(screen);
    return list != nullptr ? list->first : nullptr;
}

// The reverse of a pane's content pointer: from a shown screen back to its pane.
PaneRecord* splitter_screen_pane(ScreenRecord* screen) {
    if (screen == nullptr) return nullptr;
    auto* link = reinterpret_cast<PaneLink*>(ext_find(screen->header.ext, EXT_PANE_LINK));
    return link != nullptr ? link->pane : nullptr;
}

// Row and column count from 0. Positions outside the splitter give null, which read_record uses to
// skip pane records.
PaneRecord* splitter_pane_at(SplitterRecord* sp, int row, int column) {
    if (sp == nullptr || sp->pane_rows == nullptr || row < 0 || column < 0 || row >= sp->rows || column >= sp->columns)
        return nullptr;
    return &sp->pane_rows[row][column];
}

int splitter_pane_number(const PaneRecord* pane) {
    if (pane == nullptr || pane->splitter == nullptr || pane->splitter->pane_rows == nullptr) return -1;
    const SplitterRecord* sp = pane->splitter;
    const PaneRecord* block = sp->pane_rows[0];
    // The distance from the block's first pane is the number, counted from 0: row 1, column 2 in a
    // splitter with 3 columns is 5. A pane outside the current block gives -1.
    const long n = pane - block;
    if (n < 0 || n >= static_cast<long>(sp->rows) * sp->columns) return -1;
    return static_cast<int>(n);
}

// Climbs from a screen to the owner of the pane it is shown in until it reaches a screen that is
// in no pane. A screen outside any pane is its own root, and null stays null.
ScreenRecord* splitter_frameset_root(ScreenRecord* screen) {
    // A chain of panes is at most as deep as there are open screens; the bound
    // keeps a damaged link from looping.
    for (int depth = 0; screen != nullptr && depth < 4096; ++depth) {
        PaneRecord* pane = splitter_screen_pane(screen);
        if (pane == nullptr) return screen;
        screen = pane->header.owner;
    }
    return screen;
}

int splitter_object_name(ScreenObject* object, char* buffer, size_t size) {
    if (object == nullptr) return -1;
    return edit_text(object->ext, SPL_ATTR_NAME, buffer, size);
}

// The stored text may lack a final zero, so the copy stops at the item's length, at a zero byte or
// when the buffer is full. With a size of 4 the text "12345" becomes "123" and the result is 3.
int splitter_size_text(SplitterRecord* sp, int code, int index, char* buffer, size_t size) {
    int length = 0;
    const uint8_t* data = edit_get_sub(sp->header.ext, code, index, &length);
    if (data == nullptr || size == 0) return -1;
    size_t n = 0;
    while (n < static_cast<size_t>(length) && data[n] != 0 && n + 1 < size) {
        buffer[n] = static_cast<char>(data[n]);
        ++n;
    }
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int splitter_size_store(SplitterRecord* sp, int code, int index, const char* text) {
    // Null and empty text are treated alike: the item is put with no data.
    if (text == nullptr || *text == '\0') return edit_put_at(&sp->header.ext, code, index, 0, nullptr, 0) == 0 ? 0 : -1;
    return edit_put_at(&sp->header.ext, code, index, 0, text, 0) == 0 ? 0 : -1;
}

// Creates a splitter at the end of the screen's list, adding the list if the screen has none. Null
// means a missing screen, counts out of range or no memory; the list extension then remains on the
// screen if it had already been added.
SplitterRecord* splitter_new(ScreenRecord* screen, int rows, int columns, const uint8_t* items, size_t length) {
    if (screen == nullptr || !counts_valid(rows, columns)) return nullptr;
    auto* list = reinterpret_cast<SplitterList*>(ext_get_or_add(&screen->header, EXT_FRAMESET, sizeof(SplitterList)));
    if (list == nullptr) return nullptr;
    auto* sp = static_cast<SplitterRecord*>(sm_fmalloc(sizeof(SplitterRecord)));
    if (sp == nullptr) return nullptr;
    *sp = SplitterRecord{};
    sp->header.kind = OBJ_KIND_SPLITTER;
    sp->header.owner = screen;
    sp->rows = rows;
    sp->columns = columns;
    // If the panes can't be made, pane_rows is still null from the clearing above and free_panes
    // does nothing. An item list of length 1 or less is not stored.
    if (!make_panes(sp, rows, columns, &sp->pane_rows) ||
        (items != nullptr && length > 1 && edit_list_set(&sp->header.ext, items, length) != 0)) {
        free_panes(sp->pane_rows);
        sm_ffree(sp);
        return nullptr;
    }
    // The order of the list matters: the first splitter is where opening starts, and the last one
    // receives the pane records while reading.
    SplitterRecord** end = &list->first;
    while (*end != nullptr) end = &(*end)->next;
    *end = sp;
    return sp;
}

// The screen side of the hook. Codes it has no case for, such as SPL_PI_STORE, SPL_PI_APPLY and
// SPL_PI_REBUILD, give 0 and have no effect here.
int splitter_hook_screen(int code, int argument, void* object) {
    switch (code) {
        case SPL_READ: {
            if (object == nullptr) {
                ScreenRecord* screen = reading_screen();
                if (screen == nullptr) return SCR_READ_BAD_DATA;
                if (ext_get_or_add(&screen->header, EXT_FRAMESET, sizeof(SplitterList)) == nullptr) {
                    sm_err_print(sm_msg_get(SM_MALLOC), 1);
                    return SCR_READ_NO_MEMORY;
                }
                return 0;
            }
            return read_record(static_cast<const ScrHookRecord*>(object));
        }
        case SPL_FREE_SCREEN:
            if (object != nullptr) free_frameset(static_cast<ScreenRecord*>(object), 1);
            return 0;
        case SPL_OPEN: {
            SplitterRecord* first = splitter_first(static_cast<ScreenRecord*>(object));
            // Only the first splitter is started from; the others are reached through the panes
            // that name them. The argument decides whether pane screens are opened too.
            if (first != nullptr) link_panes(first, argument);
            return 0;
        }
        case SPL_WRITE: {
            auto* args = static_cast<SplitterWriteArgs*>(object);
            return args != nullptr ? write_records(args->file, args->screen) : 0;
        }
        case SPL_FIND: return splitter_find(static_cast<SplitterFindArgs*>(object));
        case SPL_PROP_GET: return prop_get(static_cast<PropRequest*>(object));
        case SPL_PROP_SET: return prop_set(static_cast<PropRequest*>(object));
        case SPL_PANE_SHOW: return object != nullptr ? show_pane(static_cast<PaneRecord*>(object)) : -1;
        case SPL_WALK: return object != nullptr ? walk(static_cast<SplitterWalkArgs*>(object)) : 0;
        case SPL_CLOSE_ORDER: return close_order();
        case SPL_ACTIVATION: return activation(static_cast<SplitterActivation*>(object));
        case SPL_FREE_NESTED:
            if (object != nullptr) free_splitter(static_cast<SplitterRecord*>(object), argument);
            return 0;
        default: return 0;
    }
}

void splitter_screen_install() {
    // A hook set earlier is kept, so another handler that passes calls on to this one isn't
    // displaced.
    if (g_splitter_hook == nullptr) g_splitter_hook = splitter_hook_screen;
    // The slots are set on every call: a test may have emptied the screen
    // manager's hooks since.
    g_installed = true;
    scr_window_hooks().splitter = window_hook;
    scr_read_hooks().splitter_screen = screen_announced;
    scr_record_reader_set(SCR_REC_SPLITTER, record_reader);
    scr_write_part_set(SCR_WP_SPLITTER, part_writer);
    kv_object_hooks().splitter_installed = splitter_is_installed;
    obj_walk_hooks().frameset_objects = walk_hook;
    pr_frameset_hook_set(frameset_prop_hook);
    // Remembers success only, so a failed registration is tried again at the next install.
    if (!g_release_added) g_release_added = scr_record_release_add(release_screen) == 0;
}

// Empties the slots and the hook, whichever handler the hook holds at the time. The release
// function stays registered.
void splitter_screen_uninstall() {
    if (!g_installed) return;
    g_installed = false;
    g_splitter_hook = nullptr;
    scr_window_hooks().splitter = nullptr;
    scr_read_hooks().splitter_screen = nullptr;
    // The reader is replaced by the skipping one rather than removed, so screen files with
    // splitter records can still be read past them.
    scr_record_reader_set(SCR_REC_SPLITTER, scr_record_skip);
    scr_write_part_set(SCR_WP_SPLITTER, nullptr);
    kv_object_hooks().splitter_installed = nullptr;
    obj_walk_hooks().frameset_objects = nullptr;
    pr_frameset_hook_set(nullptr);
}
