// The fake driver's menus: menus, pop-ups and toolbars built as the Windows
// driver builds them, through the presentation layer's call-backs.
//
//   ost_test::FakePiDriver fake;
//   ost_test::FakePiMenus menus(fake);      // handlers and decoders of 2048-2063
//   ... pi_menu_install_flush(nullptr); pi_menu_sync();
//   EXPECT_EQ(FakePiMenus::labels(menus.bar(nullptr)), (std::vector<std::string>{"File", "Edit"}));
//
// Op 2060 without a handle (an installation shown) makes a menu and fills it
// through pi_menu_build; with a handle it adds the item at its position, and
// an item with a submenu installation gets a submenu of its own, filled the
// same way. Op 2048 with 1 makes a new pop-up and fills it through
// pi_menubar_build_popup; with 0 the pop-up made last is shown again. Op 2049
// makes a toolbar and fills it through pi_toolbar_build; 2052 and 2053 add and
// take entries, 2056 takes a menu entry, 2059 and 2050 mark a menu or toolbar
// destroyed, 2062 and 2051 record an owner's bar and toolbar shown.
//
// The log's decoded copy of each block: for 2051 and 2062 the object is the
// form and the values {handle id}; for the other ops the object is the item
// and the values {position, non-separators, last separator, separator run,
// property, handle id, installation index (-1 none)}. Handle ids are the
// fake's numbers of its menus and toolbars (0 for none).
//
// The handles are the fake's records; they live as long as the fake.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

struct PiForm;

namespace ost_test {

class FakePiDriver;

struct FakeMenu;

// One entry of a menu: the item's command id, its label when it was added,
// and its submenu when it has one.
struct FakeMenuEntry {
    int command;
    std::string label;
    FakeMenu* submenu;
};

struct FakeMenu {
    int id;
    bool popup;      // made for a pop-up (or under one)
    bool destroyed;  // op 2059 named it
    std::vector<FakeMenuEntry> entries;
};

struct FakeToolbar {
    int id;
    bool destroyed;              // op 2050 named it
    std::vector<int> commands;   // the command ids of its entries in order
};

class FakePiMenus {
public:
    explicit FakePiMenus(FakePiDriver& driver);
    ~FakePiMenus();
    FakePiMenus(const FakePiMenus&) = delete;
    FakePiMenus& operator=(const FakePiMenus&) = delete;

    // The fake's menu or toolbar of a handle; null for anything else.
    FakeMenu* menu(const void* handle) const;
    FakeToolbar* toolbar(const void* handle) const;
    // The menus op 2060 made for installations, in order.
    std::vector<FakeMenu*> installed() const { return installed_; }
    // The pop-up made last (null before the first).
    FakeMenu* popup() const { return popup_; }
    // How many pop-ups op 2048 made.
    int popups_made() const { return popups_made_; }
    // The bar and toolbar an owner (null: the application) was given last.
    FakeMenu* bar(const PiForm* owner) const;
    FakeToolbar* toolbar_shown(const PiForm* owner) const;

    // For each op 2062 in order: the labels of the bar it installed then
    // (empty for none), as the later teardown empties the menus.
    const std::vector<std::vector<std::string>>& bars_installed() const { return bars_installed_; }

    // The labels of a menu's entries, in order; empty for null.
    static std::vector<std::string> labels(const FakeMenu* menu);
    // The handle id of a handle (0 for null or an unknown one).
    int id_of(const void* handle) const;

    // Item additions (2060 with a handle) answer this (0: accepted).
    void refuse_items(int result) { item_answer_ = result; }

private:
    FakeMenu* new_menu(bool popup);
    int on_build(void* data);
    int on_popup(int arg);

    FakePiDriver& driver_;
    std::vector<std::unique_ptr<FakeMenu>> menus_;
    std::vector<std::unique_ptr<FakeToolbar>> toolbars_;
    std::vector<FakeMenu*> installed_;
    std::map<const PiForm*, FakeMenu*> bars_;
    std::vector<std::vector<std::string>> bars_installed_;
    std::map<const PiForm*, FakeToolbar*> toolbars_shown_;
    FakeMenu* popup_ = nullptr;
    int popups_made_ = 0;
    int next_id_ = 1;
    int item_answer_ = 0;
};

}  // namespace ost_test
