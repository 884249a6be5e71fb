// Finding, copying and deleting table views; see tableview.h.
#include "screens/tableview.h"

#include <cstring>

#include "foundation/alloc.h"
#include "foundation/errmsg.h"
#include "props/objhdr.h"
#include "props/widgetops.h"
#include "screens/screenrec.h"
#include "sm_msg.h"

namespace {

// Null when the field carries no such record. The cast relies on the record in the field's
// extension chain under this code being a TableViewMember; the screen's chain uses the same code
// for the TableViewList that tv_delete looks up.
TableViewMember* membership(FieldRecord* field) {
    return reinterpret_cast<TableViewMember*>(ext_find(field->header.ext, EXT_TABLE_VIEW));
}

}  // namespace

// Walks the views from the first, so with duplicate names the earlier one wins. A view whose name
// cannot be read gives a negative length and is passed over.
ScreenTableView* tv_find(const char* name, ScreenRecord* screen) {
    if (name == nullptr) return nullptr;
    char own[256];
    for (ScreenTableView* view = tv_first(screen); view != nullptr; view = view->next) {
        if (edit_text(view->header.ext, EDIT_CODE_NAME, own, sizeof own) >= 0 && std::strcmp(own, name) == 0) return view;
    }
    return nullptr;
}

ScreenTableView* tv_new_from(ScreenRecord* screen, ScreenTableView* tmpl) {
    if (screen == nullptr) return nullptr;
    ScreenTableView* view = tv_new(screen);
    if (view == nullptr) {
        sm_fqui_msg(SM_MALLOC, nullptr);
        return nullptr;
    }
    const uint8_t* items = tmpl != nullptr ? edit_list_of(tmpl->header.ext) : nullptr;
    // The new view already hangs in the screen's list here, so a failed copy goes through
    // tv_delete, which unlinks it as well as freeing it.
    if (items != nullptr && edit_list_set(&view->header.ext, items, edit_list_length(items)) != 0) {
        tv_delete(view);
        return nullptr;
    }
    return view;
}

ScreenTableView* tv_find_or_copy(ScreenRecord* screen, ScreenTableView* tmpl) {
    if (screen == nullptr || tmpl == nullptr) return nullptr;
    char name[256];
    // Unlike tv_find, this asks for a length above 0: a template with no name or an empty one
    // skips both name checks and is simply copied.
    if (edit_text(tmpl->header.ext, EDIT_CODE_NAME, name, sizeof name) > 0) {
        if (ScreenTableView* same = tv_find(name, screen)) return same;
        if (scr_name_used(name, screen) != 0) return nullptr;
    }
    return tv_new_from(screen, tmpl);
}

void tv_detach_members(ScreenTableView* view) {
    if (view == nullptr) return;
    for (FieldRecord* member = view->first_member; member != nullptr;) {
        TableViewMember* link = membership(member);
        // The next member is stored in the record that the detach drops, so it has to be read
        // first.
        FieldRecord* next = link != nullptr ? link->next_member : nullptr;
        ext_detach_widget(member, EXT_TABLE_VIEW, 1);
        member = next;
    }
    view->first_member = nullptr;
}

void tv_delete(ScreenTableView* view) {
    if (view == nullptr) return;
    obj_release_refs(view);
    // The list head sits on the owning screen, reached through the view's header, so the unlinking
    // has to come before the view is freed.
    auto* list = reinterpret_cast<TableViewList*>(ext_find(view->header.owner->header.ext, EXT_TABLE_VIEW));
    if (list != nullptr) {
        // Walking the address of each link lets the head and a later view be unlinked by the same
        // assignment.
        for (ScreenTableView** link = &list->first; *link != nullptr; link = &(*link)->next) {
            if (*link == view) {
                *link = view->next;
                break;
            }
        }
    }
    tv_detach_members(view);
    ext_chain_free(view->header.ext);
    sm_ffree(view);
}
