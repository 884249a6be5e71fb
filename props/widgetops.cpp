// Widget and selection-group operations, screen bookkeeping and object names;
// see widgetops.h.
#include "props/widgetops.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/errmsg.h"
#include "interaction/colours.h"
#include "interaction/dirty.h"
#include "interaction/grid.h"
#include "interaction/inputtimer.h"
#include "interaction/mouse.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/occprops.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "screens/splitter.h"
#include "screens/tableview.h"
#include "screens/widgetnew.h"
#include "sm_field.h"
#include "sm_msg.h"
#include "sm_rw.h"

namespace {

// Presentation control hook operations of widgets.
constexpr int XI_WIDGET_CREATED = 3328;
constexpr int XI_WIDGET_CHANGED = 3329;

// Does nothing when no presentation control hook is installed, so callers need not test for one.
void tell(int operation, int value, void* data) {
    if (ControlHook hook = xi_control_hook()) hook(operation, value, data);
}

// A negative result from edit_text counts as no match, so own is compared only after it has been
// filled.
bool object_named(ExtRecord* chain, std::string_view name) {
    char own[256];
    return edit_text(chain, EDIT_CODE_NAME, own, sizeof own) >= 0 && name == own;
}

// Marks the cells of every element of the widget for redrawing.
void widget_mark(FieldRecord* widget) {
    // A widget without an owner has no screen to redraw. Each element marks a span of
    // widget->length cells from its own line and column, so arrays are covered element by element.
    ScreenRecord* screen = widget->header.owner;
    if (screen == nullptr || widget->elements == nullptr) return;
    for (int i = 0; i < widget->element_count; ++i) {
        const ElementRecord& e = widget->elements[i];
        dsp_mark_dirty_span(screen, e.line, e.column, widget->length);
    }
}

// Accepts a null element, so the result of element_numbered can be passed straight in.
bool owns_element(const FieldRecord* widget, const ElementRecord* element) {
    return element != nullptr && element->field == widget;
}

// The element whose field number is n (the table may not be in number order).
ElementRecord* element_numbered(ScreenRecord* screen, uint32_t n) {
    // Number 0 stands for no field, as in a screen without a default button, and must not match an
    // element.
    if (n == 0 || screen->elements == nullptr) return nullptr;
    for (int i = 0; i < screen->element_count; ++i) {
        ElementRecord* e = screen->elements[i];
        if (e != nullptr && static_cast<uint32_t>(e->field_number) == n) return e;
    }
    return nullptr;
}

// Appends the widget's elements to the screen's element table with the next
// field numbers; -1 when memory runs out.
int elements_append(ScreenRecord* screen, FieldRecord* widget) {
    // The new numbers continue from the table's size: on a screen with 5 elements, a two-element
    // widget fills slots 5 and 6 and gets field numbers 6 and 7.
    const int total = screen->element_count + widget->element_count;
    // The larger table is allocated before the old one is touched, so on failure the screen and
    // the widget's numbers stay as they were.
    auto* table = static_cast<ElementRecord**>(mem_zalloc(sizeof(ElementRecord*) * static_cast<size_t>(total)));
    if (table == nullptr) return -1;
    for (int i = 0; i < screen->element_count; ++i) table[i] = screen->elements[i];
    for (int i = 0; i < widget->element_count; ++i) {
        // The table points into the widget's own element array instead of holding copies. The
        // widget must therefore leave the table before its memory is released.
        table[screen->element_count + i] = &widget->elements[i];
        widget->elements[i].field_number = screen->element_count + i + 1;
    }
    sm_ffree(screen->elements);
    screen->elements = table;
    screen->element_count = total;
    return 0;
}

// Takes the widget's elements out of the screen's element table.
int elements_remove(ScreenRecord* screen, FieldRecord* widget) {
    std::vector<ElementRecord*> kept;
    for (int i = 0; i < screen->element_count && screen->elements != nullptr; ++i) {
        ElementRecord* e = screen->elements[i];
        // An element belongs to the widget when its back pointer says so; field numbers are not
        // consulted. The elements that stay keep their order and their old numbers, so gaps remain
        // until a renumbering.
        if (e != nullptr && e->field == widget) {
            // The timers of an open window's removed fields.
            if (screen->window_id != 0) inp_field_timeout_clear(static_cast<int>(screen->window_id), e->field_number);
            continue;
        }
        kept.push_back(e);
    }
    // A screen left without elements gets a null table and a count of 0, which is why other loops
    // test screen->elements as well as the count.
    ElementRecord** table = nullptr;
    if (!kept.empty()) {
        table = static_cast<ElementRecord**>(mem_zalloc(sizeof(ElementRecord*) * kept.size()));
        if (table == nullptr) return -1;
        std::memcpy(table, kept.data(), sizeof(ElementRecord*) * kept.size());
    }
    sm_ffree(screen->elements);
    screen->elements = table;
    screen->element_count = static_cast<int>(kept.size());
    return 0;
}

// Takes a widget out of its table view's member chain.
void table_view_leave(FieldRecord* widget) {
    // The member record in the widget's extension chain holds both the view and the link to the
    // next member, so it has to be read before it is detached below.
    auto* own = reinterpret_cast<TableViewMember*>(ext_find(widget->header.ext, EXT_TABLE_VIEW));
    if (own == nullptr) return;
    if (ScreenTableView* view = own->view) {
        // link points at the pointer that leads to the current widget, first the view's
        // first_member and then the next_member of each member passed. The first and later members
        // are thus unlinked by the same assignment.
        FieldRecord** link = &view->first_member;
        while (*link != nullptr && *link != widget) {
            auto* m = reinterpret_cast<TableViewMember*>(ext_find((*link)->header.ext, EXT_TABLE_VIEW));
            // A chain member without its own member record ends the walk, and nothing is unlinked
            // in that case.
            link = m != nullptr ? &m->next_member : nullptr;
            if (link == nullptr) break;
        }
        if (link != nullptr && *link == widget) *link = own->next_member;
    }
    ext_detach_widget(widget, EXT_TABLE_VIEW, 1);
}

// Puts the copy first in the member chain of the screen's table view that
// matches the template's.
int table_view_join(ScreenRecord* screen, FieldRecord* copy, FieldRecord* tmpl) {
    // A template outside any table view is no error: there is nothing to join, so the copy counts
    // as done.
    auto* own = reinterpret_cast<TableViewMember*>(ext_find(tmpl->header.ext, EXT_TABLE_VIEW));
    if (own == nullptr || own->view == nullptr) return 0;
    ScreenTableView* view = tv_find_or_copy(screen, own->view);
    if (view == nullptr) return -1;
    auto* member = reinterpret_cast<TableViewMember*>(ext_new(EXT_TABLE_VIEW, sizeof(TableViewMember)));
    if (member == nullptr) return -1;
    member->view = view;
    member->next_member = view->first_member;
    // Until the attach succeeds the record belongs to this function, which must free it itself.
    if (ext_attach_widget(copy, &member->ext) == nullptr) {
        sm_ffree(member);
        return -1;
    }
    // The view's head changes last, so a failure above leaves the chain as it was and first_member
    // does not name a widget without a member record.
    view->first_member = copy;
    return 0;
}

// A scrolling array like the template's, in the target screen's equal
// synchronised group.
int scrolling_copy(ScreenRecord* screen, FieldRecord* copy, FieldRecord* tmpl) {
    const ScrollArray* model = tmpl->scroll;
    if (model == nullptr) return 0;
    // The array takes the template's maximum, flags and step; its contents follow later through
    // fld_copy_values. It must exist before the copy can be added to a synchronised group.
    if (fld_scrolling_new(copy, model->maximum, model->flags, model->step) == nullptr) return -1;
    if (model->sync_group == nullptr) return 0;
    SyncGroup* group = sync_group_clone(screen, model->sync_group);
    if (group == nullptr) return -1;
    return sync_group_add(group, copy) == 0 ? 0 : -1;
}

// The copy joins the group of the template's group name on the target screen.
int group_membership_copy(ScreenRecord* screen, FieldRecord* copy, FieldRecord* tmpl) {
    const GroupMembership* own = grp_membership(tmpl);
    if (own == nullptr || own->group == nullptr) return 0;
    // Reuse is set, so when several widgets of one named group are copied, the first copy creates
    // the group on the target screen and the later ones join it.
    GroupRecord* group = grp_copy(screen, own->group, 1);
    if (group == nullptr) return -1;
    return grp_membership_set(copy, group) != nullptr ? 0 : -1;
}

// Numbers the elements 1..n in table order; the default and cancel buttons
// follow the given elements when these belong to push buttons, else they are
// cleared.
void buttons_renumber(ScreenRecord* screen, ElementRecord* default_button, ElementRecord* cancel_button) {
    // The buttons arrive as elements because their stored numbers go stale in this loop. If the
    // default button was field 7 and its element now lies in slot 3, it becomes number 4 and
    // follow stores 4.
    for (int i = 0; i < screen->element_count; ++i) {
        if (screen->elements[i] != nullptr) screen->elements[i]->field_number = i + 1;
    }
    auto follow = [](ElementRecord* e, uint32_t* field, int32_t* occurrence) {
        if (e != nullptr && e->field->widget_type == WT_PUSH_BUTTON) {
            *field = static_cast<uint32_t>(e->field_number);
        } else {
            *field = 0;
            *occurrence = 0;
        }
    };
    follow(default_button, &screen->default_button_field, &screen->default_button_occurrence);
    follow(cancel_button, &screen->cancel_button_field, &screen->cancel_button_occurrence);
}

}  // namespace

// ---- Widgets -----------------------------------------------------------------------------

extern "C" int sm_getcurno() {
    // Relies on current_element being cleared when its widget is freed, which fld_free does.
    const ScreenRecord* screen = scr_current();
    if (screen == nullptr || screen->current_element == nullptr) return 0;
    return screen->current_element->field_number;
}

FieldRecord* fld_widget_copy(ScreenRecord* screen, FieldRecord* tmpl) {
    if (screen == nullptr || tmpl == nullptr || tmpl->elements == nullptr || tmpl->element_count == 0) return nullptr;
    // The target screen is current while the copy is built; on.saved keeps the caller's screen for
    // the font hook at the end.
    ScrCurrentScope on(screen);
    const ElementRecord* first = &tmpl->elements[0];
    int line_step = 0;
    int column_step = 0;
    if (tmpl->element_count > 1) {
        line_step = tmpl->elements[1].line - first->line;
        column_step = tmpl->elements[1].column - first->column;
    }
    char name[256] = "";
    const bool named = edit_text(tmpl->header.ext, EDIT_CODE_NAME, name, sizeof name) > 0;
    // Asked before the copy exists, so that a match can only come from another object. When a
    // named widget is copied within its own screen, that object can be the template itself.
    const bool clash = named && scr_name_used(name, screen) != 0;

    ElementRecord* elements = fld_widget_new(first, line_step, column_step, 0);
    if (elements == nullptr) return nullptr;
    FieldRecord* copy = elements[0].field;
    copy->header.owner = screen;
    copy->widget_type = tmpl->widget_type;
    const uint8_t* items = edit_list_of(tmpl->header.ext);
    // A template without an attribute list is fine and leaves the copy without one.
    bool ok = items == nullptr || edit_list_set(&copy->header.ext, items, edit_list_length(items)) == 0;
    // The copied list brought the template's name along; on a clash it is taken out again, so the
    // copy ends up unnamed rather than as a duplicate.
    if (ok && clash) ok = edit_put_at(&copy->header.ext, EDIT_CODE_NAME, -1, 0, nullptr, 0) == 0;
    // This is the dividing line for clean-up: up to here no table knows the copy and
    // fld_widget_free is enough, but afterwards the screen's table points at its elements and
    // fld_remove has to undo that too.
    if (ok) ok = elements_append(screen, copy) == 0;
    if (!ok) {
        fld_widget_free(copy);
        return nullptr;
    }
    // The name index does not know the copy's name yet, so it is dropped. An unnamed copy or one
    // that lost its name leaves the index valid.
    if (named && !clash) scr_name_index_free(screen);
    // The steps run left to right and stop at the first failure. The scrolling array comes before
    // the values and occurrence properties, so the copy has its occurrences when these are
    // written.
    if (group_membership_copy(screen, copy, tmpl) != 0 || table_view_join(screen, copy, tmpl) != 0 ||
        scrolling_copy(screen, copy, tmpl) != 0 || fld_copy_values(copy, tmpl) != 0 ||
        fld_copy_occprops(copy, tmpl) != 0) {
        fld_remove(copy);
        return nullptr;
    }
    // A copy of a grid column on the column's own screen is a column of that grid too.
    if (GridRecord* grid = gw_field_grid(tmpl); grid != nullptr && tmpl->header.owner == screen &&
                                                gw_field_join(grid, copy, 0) != 0) {
        fld_remove(copy);
        return nullptr;
    }
    // Told only now, so the hook sees a finished widget and hears nothing of copies that failed.
    tell(XI_WIDGET_CREATED, 0, copy);
    if (auto font_sync = scr_widget_hooks().font_sync) {
        // The font hook runs with the caller's screen current again, not the target screen.
        ScrCurrentScope back(on.saved);
        font_sync(copy);
    }
    return copy;
}

FieldRecord* fld_widget_new_default(ScreenRecord* screen) {
    // The model lives on the stack just for this call. Its owner is null, so fld_copy_values
    // returns 0 at once and the grid step is skipped; its empty extension chain gives the copy no
    // name or attributes.
    FieldRecord model{};
    ElementRecord element{};
    model.header.kind = OBJ_KIND_WIDGET;
    model.elements = &element;
    model.length = 1;
    model.element_count = 1;
    model.widget_type = WT_TEXT;
    element.attribute = 7;
    element.display_attribute = 7;
    // fld_widget_new receives just the element, and this back pointer is the link from it to the
    // rest of the model.
    element.field = &model;
    return fld_widget_copy(screen, &model);
}

int fld_copy_values(FieldRecord* widget, FieldRecord* tmpl) {
    if (widget == nullptr || tmpl == nullptr) return -1;
    // A template on no screen has no values to read, which counts as success.
    if (tmpl->header.owner == nullptr || tmpl->elements == nullptr || widget->elements == nullptr) return 0;
    char text[256];
    // Running out of occurrences is the normal way out: with three in the template, the read of
    // the fourth fails and the result is 0. Only a failed write gives -1.
    for (int occurrence = 1;; ++occurrence) {
        {
            // Field numbers are looked up on the current screen, so each read and write switches
            // to the right one. The inner block ends the first switch before the second begins.
            ScrCurrentScope from(tmpl->header.owner);
            if (sm_o_getfield(text, tmpl->elements[0].field_number, occurrence) < 0) return 0;
        }
        ScrCurrentScope to(widget->header.owner);
        if (sm_o_putfield(widget->elements[0].field_number, occurrence, text) != 0) return -1;
    }
}

int fld_copy_occprops(FieldRecord* widget, FieldRecord* tmpl) { return pr_occ_copy(widget, tmpl); }

void fld_remove(FieldRecord* widget) {
    if (widget == nullptr) return;
    ScreenRecord* screen = widget->header.owner;
    gw_column_drop(widget);
    if (screen != nullptr) {
        // Marked while the widget still has its owner and elements, since the cells it covered
        // must be redrawn without it.
        widget_mark(widget);
        // The button tests go through the element table, so they must come before elements_remove;
        // afterwards the number would find nothing and the button would keep naming a removed
        // field.
        if (owns_element(widget, element_numbered(screen, screen->default_button_field))) scr_default_button_clear(screen);
        if (owns_element(widget, element_numbered(screen, screen->cancel_button_field))) scr_cancel_button_clear(screen);
        // Without memory for the new table the widget stays where it is.
        if (elements_remove(screen, widget) != 0) return;
    }
    fld_free(widget);
}

void fld_free(FieldRecord* widget) {
    if (widget == nullptr) return;
    // The hook hears of the widget while its record is still whole; everything below takes it
    // apart.
    tell(XI_WIDGET_CHANGED, 0, widget);
    ScreenRecord* screen = widget->header.owner;
    if (screen != nullptr) {
        char name[2];
        // Two bytes are enough, because only the presence of a name matters here. A named widget
        // may be in the name index, which is then dropped so that no lookup returns freed memory.
        if (screen->element_count > 0 && edit_text(widget->header.ext, EDIT_CODE_NAME, name, sizeof name) > 0) {
            scr_name_index_free(screen);
        }
        // Otherwise sm_getcurno would read a freed element.
        if (owns_element(widget, screen->current_element)) screen->current_element = nullptr;
    }
    widget->ldb_link = nullptr;
    // The links to the table view, grid and group are undone before fld_widget_free, because they
    // are found through the widget's record and would be left pointing at it.
    table_view_leave(widget);
    ext_occ_free_all(widget);
    // Repeats the call in fld_remove for widgets that are freed directly without passing through
    // there.
    gw_column_drop(widget);
    grp_membership_drop(widget);
    if (rw_event_hook != nullptr) rw_event_hook(RW_EV_FREED, 0, widget);
    // The last mouse event and click may name its elements.
    mouse_forget_widget(widget);
    fld_widget_free(widget);
}

// ---- Selection groups ------------------------------------------------------------------------

GroupRecord* grp_copy_to(ScreenRecord* screen, GroupRecord* tmpl, int reuse, const char* name) {
    if (screen == nullptr || tmpl == nullptr) return nullptr;
    // A null name and an empty one are treated alike: no lookup is made and the new group stays
    // unnamed.
    const bool named = name != nullptr && *name != '\0';
    GroupRecord* same = named ? grp_find(name, screen) : nullptr;
    // An existing group is returned as it is, without taking over the template's flags or
    // attributes. Past this line, same is set only when the template lies on this very screen and
    // reuse is 0.
    if (same != nullptr && (reuse != 0 || tmpl->header.owner != screen)) return same;
    // A name held by another kind of object gives null without an error message, unlike the memory
    // failures below.
    if (same == nullptr && named && scr_name_used(name, screen) != 0) return nullptr;
    GroupRecord* group = grp_new(screen);
    if (group == nullptr) {
        sm_fqui_msg(SM_MALLOC, nullptr);
        return nullptr;
    }
    // The new group starts without the template's validated, modified and mark bits; the other
    // flags carry over.
    group->flags = static_cast<uint8_t>(tmpl->flags & ~(GP_VALIDATED | GP_MODIFIED | GP_MARK));
    const uint8_t* items = edit_list_of(tmpl->header.ext);
    bool ok = items == nullptr || edit_list_set(&group->header.ext, items, edit_list_length(items)) == 0;
    if (ok && named) {
        // A true duplicate on the same screen gets a generated name, such as group1 if that is
        // free, which replaces the name copied with the list.
        ok = edit_put_str(&group->header.ext, EDIT_CODE_NAME, same != nullptr ? scr_unique_name(screen, "group") : name) == 0;
    }
    // grp_free suffices here because the group table does not hold the group yet.
    if (!ok || grp_table_append(screen, group) != 0) {
        grp_free(group);
        sm_fqui_msg(SM_MALLOC, nullptr);
        return nullptr;
    }
    return group;
}

GroupRecord* grp_copy(ScreenRecord* screen, GroupRecord* tmpl, int reuse) {
    if (tmpl == nullptr) return nullptr;
    // An unnamed template leaves this empty, so nothing can be reused and each call makes a new
    // unnamed group.
    char name[256] = "";
    edit_text(tmpl->header.ext, EDIT_CODE_NAME, name, sizeof name);
    return grp_copy_to(screen, tmpl, reuse, name);
}

GroupRecord* grp_new_named(ScreenRecord* screen, const char* name) {
    GroupRecord* group = grp_new(screen);
    if (group == nullptr) {
        sm_fqui_msg(SM_MALLOC, nullptr);
        return nullptr;
    }
    // The name is not looked up first, unlike in grp_copy_to, so keeping names unique is up to the
    // caller.
    if ((name != nullptr && edit_put_str(&group->header.ext, EDIT_CODE_NAME, name) != 0) ||
        grp_table_append(screen, group) != 0) {
        grp_free(group);
        sm_fqui_msg(SM_MALLOC, nullptr);
        return nullptr;
    }
    return group;
}

void grp_detach_members(GroupRecord* group) {
    if (group == nullptr || group->header.owner == nullptr) return;
    ScreenRecord* screen = group->header.owner;
    for (int i = 0; i < screen->element_count && screen->elements != nullptr; ++i) {
        ElementRecord* e = screen->elements[i];
        // Only a widget's first element passes, so an array is handled once and not once for each
        // of its elements.
        if (e == nullptr || e != e->field->elements) continue;
        const GroupMembership* m = grp_membership(e->field);
        if (m == nullptr || m->group != group) continue;
        // Marked before and after the drop, so that the cells are redrawn both as the member
        // covered them and as the widget covers them afterwards.
        widget_mark(e->field);
        grp_membership_drop(e->field);
        widget_mark(e->field);
    }
}

void grp_delete(GroupRecord* group) {
    if (group == nullptr) return;
    // Must come first, while the owner and the group are intact: the members' records point at
    // this group.
    grp_detach_members(group);
    ScreenRecord* screen = group->header.owner;
    if (screen != nullptr && screen->groups != nullptr) {
        const uint32_t number = static_cast<uint32_t>(group->number);
        // The screen refers to groups by number, so these references are cleared before the number
        // is given to another group.
        if (screen->current_group == number) screen->current_group = 0;
        if (screen->group_exit_pending == group->number) screen->group_exit_pending = 0;
        int at = 1;
        while (at < screen->group_table_size && screen->groups[at] != group) ++at;
        if (at < screen->group_table_size) {
            // A group's number is its slot, so each group that moves down is renumbered. Deleting
            // slot 2 of a table of size 5 moves 3 and 4 to 2 and 3, sets the size to 4 and empties
            // slot 4.
            for (int g = at; g + 1 < screen->group_table_size; ++g) {
                screen->groups[g] = screen->groups[g + 1];
                if (screen->groups[g] != nullptr) screen->groups[g]->number = g;
            }
            --screen->group_table_size;
            screen->groups[screen->group_table_size] = nullptr;
        }
    }
    grp_free(group);
}

// ---- Screen bookkeeping ----------------------------------------------------------------------

void scr_renumber_elements(ScreenRecord* screen) {
    if (screen == nullptr) return;
    // Both elements are looked up before the call begins, while the old numbers still hold.
    buttons_renumber(screen, element_numbered(screen, screen->default_button_field),
                     element_numbered(screen, screen->cancel_button_field));
}

void scr_buttons_store(ScreenRecord* screen) {
    if (screen == nullptr) return;
    auto store = [screen](int code, uint32_t field, int32_t occurrence) {
        if (field == 0) return;
        // Both numbers are stored high byte first: field 300 becomes the bytes 1 and 44.
        uint8_t data[4] = {static_cast<uint8_t>(field >> 8), static_cast<uint8_t>(field),
                           static_cast<uint8_t>(occurrence >> 8), static_cast<uint8_t>(occurrence)};
        // The first byte of an item is its full length and the second its code, so the four data
        // bytes start at offset 2. An item of at least 6 bytes is overwritten in place and the
        // list does not change size.
        if (const uint8_t* existing = edit_find(screen->header.ext, code); existing != nullptr && existing[0] >= 6) {
            std::memcpy(const_cast<uint8_t*>(existing) + 2, data, sizeof data);
            return;
        }
        edit_put(&screen->header.ext, code, data, sizeof data);
    };
    store(EDIT_CODE_DEFAULT_BUTTON, screen->default_button_field, screen->default_button_occurrence);
    store(EDIT_CODE_CANCEL_BUTTON, screen->cancel_button_field, screen->cancel_button_occurrence);
}

void scr_fixup_structure(ScreenRecord* screen) {
    if (screen == nullptr) return;
    // The buttons are taken by element: the sort renumbers the table.
    ElementRecord* default_button = element_numbered(screen, screen->default_button_field);
    ElementRecord* cancel_button = element_numbered(screen, screen->cancel_button_field);
    // Sorting comes first because the numbers, the stored buttons and the tables built below
    // depend on the final order.
    nav_elements_sort(screen);
    buttons_renumber(screen, default_button, cancel_button);
    // Runs after the renumbering, so the attributes receive the new field numbers.
    scr_buttons_store(screen);
    grp_table_rebuild(screen);
    scr_name_index_build(screen);
    for (int i = 0; i < screen->element_count; ++i) {
        ElementRecord* e = screen->elements[i];
        // Once per widget, at its first element.
        if (e != nullptr && e == e->field->elements) clr_field_invalidate(e->field);
    }
    sync_group_resync_all(screen);
    dsp_screen_invalidate(screen);
}

ScreenRecord* scr_set_current(ScreenRecord* screen) {
    // Only the pointer changes here. The caller keeps the returned screen to switch back later.
    WindowStack& stack = scr_window_stack();
    ScreenRecord* previous = stack.current;
    stack.current = screen;
    return previous;
}

// ---- Names ------------------------------------------------------------------------------------

void* scr_find_object(const char* name, ScreenRecord* screen) {
    if (name == nullptr || *name == '\0') return nullptr;
    // Without a screen only objects that belong to none can match.
    if (screen == nullptr) return obj_find_unowned(name, nullptr);
    // The first match wins, so if two kinds of object shared a name, the field would hide the
    // group.
    if (FieldRecord* field = scr_field_by_name(name, screen)) return field;
    // Slot 0 is skipped, as in grp_delete; group numbers start at 1.
    for (int i = 1; i < screen->group_table_size && screen->groups != nullptr; ++i) {
        void* group = screen->groups[i];
        if (group != nullptr && object_named(obj_header(group)->ext, name)) return group;
    }
    if (ScreenTableView* view = tv_find(name, screen)) return view;
    if (BoxObject* box = scr_box_by_name(name, screen)) return box;
    if (TextArea* area = scr_text_area_by_name(name, screen)) return area;
    if (SyncGroup* group = sync_group_find(name, screen)) return group;
    // The report writer's objects, then the splitters and panes of a frameset.
    if (rw_event_hook != nullptr) {
        // The hook answers by filling in the last member, which starts out null; still null
        // afterwards means not found.
        RwFindRequest request{screen, name, nullptr};
        rw_event_hook(RW_EV_FIND, 0, &request);
        if (request.result != nullptr) return request.result;
    }
    SplitterFindArgs frameset{screen, name, nullptr};
    splitter_hook_call(SPL_FIND, 0, &frameset);
    if (frameset.found != nullptr) return frameset.found;
    // Last the objects that belong to no screen (mail objects).
    return obj_find_unowned(name, nullptr);
}

int scr_name_used(const char* name, ScreenRecord* screen) { return scr_find_object(name, screen) != nullptr ? 1 : 0; }

const char* scr_unique_name(ScreenRecord* screen, const char* stem) {
    // The result lies in a shared temporary buffer, so a caller that keeps the name must copy it.
    char* buffer = fld_tmp_buffer();
    for (int n = 1;; ++n) {
        // At most 200 characters of the stem are used, which leaves room for the number in the 256
        // bytes. With group1 and group2 taken, the stem group gives group3.
        std::snprintf(buffer, 256, "%.200s%d", stem != nullptr ? stem : "", n);
        if (scr_name_used(buffer, screen) == 0) return buffer;
    }
}

int txt_name_scan(const char* text, const char** rest) {
    if (text == nullptr) return 1;
    const char* p = text;
    while (*p != '\0' && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')) ++p;
    // A name of 31 characters passes and one of 32 fails. In that case *rest is not written, so a
    // caller cannot rely on it whenever the result is 1.
    if (p - text > OBJ_NAME_MAX) return 1;
    if (rest != nullptr) *rest = p;
    // For ab_1=5, *rest points at the equals sign and the result is 1; for ab_1 alone it is 0.
    return *p != '\0' ? 1 : 0;
}
