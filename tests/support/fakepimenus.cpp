// The fake driver's menus; see fakepimenus.h.
#include "support/fakepimenus.h"

#include <algorithm>

#include "pi/pidriver.h"
#include "pi/pimenu.h"
#include "sm_menu.h"
#include "support/fakepidriver.h"

namespace ost_test {

namespace {

// The menus model installed now; the decoders stay with the driver and ask it.
FakePiMenus* g_menus = nullptr;

// The ops whose record is a PiMenuBlock. The destructor forgets exactly the ops in these two
// lists, so an op given a handler in the constructor must be listed too, or its captured pointer
// would outlive the model.
constexpr int kBlockOps[] = {
    PI_OP_MENU_POPUP,       PI_OP_TOOLBAR_BUILD,       PI_OP_TOOLBAR_DESTROY, PI_OP_TOOLBAR_ADD,
    PI_OP_TOOLBAR_REMOVE,   PI_OP_TOOLBAR_UPDATE,      PI_OP_MENU_REMOVE_ITEM, PI_OP_MENU_DESTROY,
    PI_OP_MENU_BUILD,       PI_OP_MENU_TITLE,          PI_OP_MENU_UPDATE,
};
constexpr int kBarOps[] = {PI_OP_MENUBAR_INSTALL, PI_OP_TOOLBAR_INSTALL};

// Goes through g_menus because a decoder may still run after the model is destroyed; the id is
// then 0.
int id_now(const void* handle) { return g_menus != nullptr ? g_menus->id_of(handle) : 0; }

void decode_block(FakePiCall& c) {
    const auto* b = static_cast<const PiMenuBlock*>(c.data);
    if (b == nullptr) return;
    c.object = b->item;
    c.values = {b->position,  b->non_separators,   b->last_separator,
                b->separator_run, b->property, id_now(b->handle),
                b->installation != nullptr ? b->installation->index : -1};
}

void decode_bar(FakePiCall& c) {
    const auto* b = static_cast<const PiMenuBarBlock*>(c.data);
    if (b == nullptr) return;
    c.object = b->form;
    c.values = {id_now(b->handle)};
}

// A position outside the list is brought to its nearest end: in a list of three, -1 inserts at the
// front and 9 appends.
template <typename T>
void insert_at(std::vector<T>& list, int position, T value) {
    const auto at = static_cast<size_t>(std::clamp(position, 0, static_cast<int>(list.size())));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(value));
}

// Unlike insert_at, a position outside the list is ignored and not clamped, so a wrong removal
// takes no neighbouring entry with it.
template <typename T>
void erase_at(std::vector<T>& list, int position) {
    if (position >= 0 && position < static_cast<int>(list.size()))
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
}

// The text starts as null, so a label the property call leaves unset becomes an empty string.
std::string label_of(PiMenuItem* item) {
    const char* text = nullptr;
    pi_menu_item_prop(item, MNI_LABEL, &text);
    return text != nullptr ? text : "";
}

}  // namespace

FakePiMenus::FakePiMenus(FakePiDriver& driver) : driver_(driver) {
    g_menus = this;
    for (int op : kBlockOps) driver_.decoder(op, decode_block);
    for (int op : kBarOps) driver_.decoder(op, decode_bar);
    driver_.handle(PI_OP_MENU_BUILD, [this](int, void* data) { return on_build(data); });
    driver_.handle(PI_OP_MENU_POPUP, [this](int arg, void*) { return on_popup(arg); });
    driver_.handle(PI_OP_TOOLBAR_BUILD, [this](int, void* data) {
        auto* b = static_cast<PiMenuBlock*>(data);
        // The record joins the list before the layer fills it, so that an add op naming this
        // handle during the build can find it.
        toolbars_.push_back(std::make_unique<FakeToolbar>(FakeToolbar{next_id_++, false, {}}));
        return pi_toolbar_build(b->installation, toolbars_.back().get());
    });
    driver_.handle(PI_OP_TOOLBAR_ADD, [this](int, void* data) {
        auto* b = static_cast<PiMenuBlock*>(data);
        // A handle the model does not know changes nothing, and the op still answers 0. The same
        // holds for the removal and destroy ops below.
        if (FakeToolbar* t = toolbar(b->handle))
            insert_at(t->commands, b->position, PI_MENU_COMMAND_BASE + b->item->index);
        return 0;
    });
    driver_.handle(PI_OP_TOOLBAR_REMOVE, [this](int, void* data) {
        auto* b = static_cast<PiMenuBlock*>(data);
        if (FakeToolbar* t = toolbar(b->handle)) erase_at(t->commands, b->position);
        return 0;
    });
    driver_.handle(PI_OP_TOOLBAR_DESTROY, [this](int, void* data) {
        // The record is only marked, not freed, so pointers the tests hold stay valid and id_of
        // still knows the handle.
        if (FakeToolbar* t = toolbar(static_cast<PiMenuBlock*>(data)->handle)) t->destroyed = true;
        return 0;
    });
    driver_.handle(PI_OP_MENU_REMOVE_ITEM, [this](int, void* data) {
        auto* b = static_cast<PiMenuBlock*>(data);
        if (FakeMenu* m = menu(b->handle)) erase_at(m->entries, b->position);
        return 0;
    });
    driver_.handle(PI_OP_MENU_DESTROY, [this](int, void* data) {
        if (FakeMenu* m = menu(static_cast<PiMenuBlock*>(data)->handle)) m->destroyed = true;
        return 0;
    });
    driver_.handle(PI_OP_MENU_UPDATE, [this](int, void* data) {
        auto* b = static_cast<PiMenuBlock*>(data);
        FakeMenu* m = menu(b->handle);
        // Only a new label changes the model. Updates of other properties are accepted without
        // effect here, though the decoded call in the log shows them.
        if (m != nullptr && b->property == MNI_LABEL && b->position >= 0 &&
            b->position < static_cast<int>(m->entries.size()))
            m->entries[static_cast<size_t>(b->position)].label = label_of(b->item);
        return 0;
    });
    driver_.handle(PI_OP_MENUBAR_INSTALL, [this](int, void* data) {
        auto* b = static_cast<PiMenuBarBlock*>(data);
        // A null handle looks up to null, so removing a bar stores null for the owner and adds an
        // empty label list to bars_installed_.
        bars_[b->form] = menu(b->handle);
        bars_installed_.push_back(labels(menu(b->handle)));
        return 0;
    });
    driver_.handle(PI_OP_TOOLBAR_INSTALL, [this](int, void* data) {
        auto* b = static_cast<PiMenuBarBlock*>(data);
        toolbars_shown_[b->form] = toolbar(b->handle);
        return 0;
    });
}

FakePiMenus::~FakePiMenus() {
    for (int op : kBlockOps) driver_.forget(op);
    for (int op : kBarOps) driver_.forget(op);
    // Cleared only if it still names this model, so destroying an older one does not cut off a
    // model installed after it.
    if (g_menus == this) g_menus = nullptr;
}

FakeMenu* FakePiMenus::new_menu(bool popup) {
    // Each record is allocated on its own because its address serves as the handle and must not
    // move when the list grows. Menus and toolbars draw from one counter, so an id names one of
    // either.
    menus_.push_back(std::make_unique<FakeMenu>(FakeMenu{next_id_++, popup, false, {}}));
    return menus_.back().get();
}

// Serves two requests: without a handle it starts a new top-level menu, with one it adds a single
// item to that menu. Submenus recurse through pi_menu_build, which gets the new menu as its
// handle.
int FakePiMenus::on_build(void* data) {
    auto* b = static_cast<PiMenuBlock*>(data);
    if (b->handle == nullptr) {
        // An installation shown: a menu of its own, filled by the layer.
        FakeMenu* m = new_menu(false);
        installed_.push_back(m);
        return pi_menu_build(b->installation, m);
    }
    FakeMenu* target = menu(b->handle);
    if (target == nullptr) return -2;
    // Tested before any entry or submenu is made, so a refused item leaves the target menu as it
    // was.
    if (item_answer_ != 0) return item_answer_;
    FakeMenuEntry entry{PI_MENU_COMMAND_BASE + b->item->index, label_of(b->item), nullptr};
    // A submenu takes over the parent's popup flag, so a whole tree under a pop-up is marked as
    // such.
    if (b->installation != nullptr) entry.submenu = new_menu(target->popup);
    // Kept aside because the entry is moved into the list on the next line. The parent already
    // holds the entry while the submenu is being filled.
    FakeMenu* submenu = entry.submenu;
    insert_at(target->entries, b->position, std::move(entry));
    return submenu != nullptr ? pi_menu_build(b->installation, submenu) : 0;
}

int FakePiMenus::on_popup(int arg) {
    // Showing again needs an earlier pop-up. With 0 and none made yet, the code goes on to make
    // one, which counts in popups_made_.
    if (arg == 0 && popup_ != nullptr) return 0;
    popup_ = new_menu(true);
    ++popups_made_;
    return pi_menubar_build_popup(popup_);
}

// Compares addresses and does not read through the handle, so null, a toolbar's handle or a stale
// pointer can be passed and gives null.
FakeMenu* FakePiMenus::menu(const void* handle) const {
    for (const auto& m : menus_)
        if (m.get() == handle) return m.get();
    return nullptr;
}

FakeToolbar* FakePiMenus::toolbar(const void* handle) const {
    for (const auto& t : toolbars_)
        if (t.get() == handle) return t.get();
    return nullptr;
}

FakeMenu* FakePiMenus::bar(const PiForm* owner) const {
    // Looks up without inserting, so asking does not create an entry. Null means either that the
    // owner was given no bar yet or that its last one was null.
    const auto it = bars_.find(owner);
    return it != bars_.end() ? it->second : nullptr;
}

FakeToolbar* FakePiMenus::toolbar_shown(const PiForm* owner) const {
    const auto it = toolbars_shown_.find(owner);
    return it != toolbars_shown_.end() ? it->second : nullptr;
}

std::vector<std::string> FakePiMenus::labels(const FakeMenu* menu) {
    std::vector<std::string> out;
    if (menu != nullptr)
        for (const FakeMenuEntry& e : menu->entries) out.push_back(e.label);
    return out;
}

int FakePiMenus::id_of(const void* handle) const {
    if (const FakeMenu* m = menu(handle)) return m->id;
    if (const FakeToolbar* t = toolbar(handle)) return t->id;
    return 0;
}

}  // namespace ost_test
