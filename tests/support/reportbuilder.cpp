// The report builder; see reportbuilder.h.
#include "support/reportbuilder.h"

#include <stdexcept>
#include <string>

#include "props/objid.h"
#include "report/rwevent.h"
#include "report/rwobject.h"
#include "screens/screenrec.h"
#include "sm_lib.h"
#include "sm_screen.h"

namespace ost_test {

namespace {

// Builds a tree of report objects node by node and turns it into a screen. An object is made,
// given its properties and then hung at the end of a list in its owner or at the root, so the
// order of calls is the order in the tree. Building copies the tree and the inclusions into a
// fresh screen, so the builder can be extended and built again. Saving builds once more and hands
// that screen to the library writer.
RwObject* make(int type, std::string_view name) {
    RwObject* object = rw_cobj_new(type);
    if (object == nullptr) throw std::bad_alloc();
    if (!name.empty() && rw_cobj_set_name(object, std::string(name).c_str()) != 0) throw std::bad_alloc();
    return object;
}

// Follows the next links by address, so an empty list and the end of a longer one are the same
// case: the null link that is found is overwritten with the object.
void append(RwObject** list, RwObject* object) {
    while (*list != nullptr) list = &(*list)->next;
    *list = object;
}

void need(RwObject* owner, int type) {
    if (owner == nullptr || owner->type != type) throw std::invalid_argument("wrong owner object");
}

}  // namespace

ReportBuilder::ReportBuilder(std::string_view name, int lines, int columns) : screen_(name, lines, columns) {}

// Objects handed out by the builder's methods are freed here with the lists they hang in, so a
// test must not use them after the builder has gone.
ReportBuilder::~ReportBuilder() {
    rw_tree_free(root_);
    rw_tree_free(inclusions_);
}

ReportBuilder& ReportBuilder::area(int line, int column, std::string_view name) {
    screen_.label(line, column, "<<" + std::string(name));
    return *this;
}

RwObject* ReportBuilder::report(std::string_view name) {
    RwObject* object = make(RW_REPORT, name);
    append(&root_, object);
    return object;
}

RwObject* ReportBuilder::parameter(RwObject* report, std::string_view name) {
    need(report, RW_REPORT);
    RwObject* object = make(RW_PARAMETER, name);
    append(&report->list[1], object);
    return object;
}

RwObject* ReportBuilder::format(RwObject* report) {
    need(report, RW_REPORT);
    RwObject* object = make(RW_FORMAT, "");
    append(&report->list[0], object);
    return object;
}

RwObject* ReportBuilder::detail(RwObject* format, int kind, int source, std::string_view text) {
    need(format, RW_FORMAT);
    RwObject* object = make(RW_DETAIL, "");
    rw_cobj_set_int(object, RW_DETAIL_KIND, kind);
    rw_cobj_set_int(object, RW_DETAIL_SOURCE, source);
    rw_cobj_set_string(object, RW_DETAIL_TEXT, std::string(text).c_str());
    append(&format->list[2], object);
    return object;
}

RwObject* ReportBuilder::group(RwObject* detail, std::string_view break_field) {
    need(detail, RW_DETAIL);
    RwObject* object = make(RW_GROUP, "");
    rw_cobj_set_string(object, RW_GROUP_FIELD, std::string(break_field).c_str());
    append(&detail->list[1], object);
    return object;
}

RwObject* ReportBuilder::statement(RwObject* owner, int list, int kind, std::string_view text) {
    if (owner == nullptr || list < 0 || list > 2) throw std::invalid_argument("no statement list there");
    RwObject* object = make(RW_STATEMENT, "");
    rw_cobj_set_int(object, RW_STMT_KIND, kind);
    rw_cobj_set_string(object, RW_STMT_TEXT, std::string(text).c_str());
    // What reading a stored tree derives: the placement and the colon flag.
    int place = RW_PLACE_BODY;
    // List 2 of a format holds its details and has no placement of its own, so a statement put
    // there keeps RW_PLACE_BODY.
    if (owner->type == RW_FORMAT && list < 2) place = list == 0 ? RW_PLACE_PAGE_HEADER : RW_PLACE_PAGE_FOOTER;
    if (owner->type == RW_GROUP) place = list == 1 ? RW_PLACE_GROUP_HEADER : RW_PLACE_GROUP_FOOTER;
    rw_cobj_set_int(object, RW_STMT_PLACE, place);
    rw_cobj_set_int(object, RW_STMT_HAS_COLON, text.find(':') != std::string_view::npos ? 1 : 0);
    append(&owner->list[list], object);
    return object;
}

RwObject* ReportBuilder::inclusion(std::string_view name) {
    RwObject* object = make(RW_PARAMETER, name);
    append(&inclusions_, object);
    return object;
}

ScreenPtr ReportBuilder::build() const {
    ScreenPtr screen = screen_.build();
    if (!screen) throw std::bad_alloc();
    if (inclusions_ != nullptr) {
        RwScreenExt* ext = rw_screen_ext_make(screen.get());
        if (ext == nullptr || (ext->inclusions = rw_tree_copy(inclusions_)) == nullptr) throw std::bad_alloc();
    }
    RwObject* copy = rw_tree_copy(root_);
    // A builder without any report has a null root, and a null copy is then right. It means lack
    // of memory only when there was a tree to copy.
    if (root_ != nullptr && copy == nullptr) throw std::bad_alloc();
    if (rw_tree_write(screen.get(), copy) != 0) throw std::runtime_error("the tree cannot be stored");
    return screen;
}

void ReportBuilder::save(int library, std::string_view member) const {
    rw_hooks_install();
    ScreenPtr screen = build();
    // The save call takes an object number and not a pointer, so the detached screen is given one
    // first.
    if (sm_l_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, screen.get()), library, std::string(member).c_str()) != 0) {
        throw std::runtime_error("the report screen cannot be saved");
    }
}

}  // namespace ost_test
