// Table views: finding, copying and deleting the table views of a screen.
//
// A table view (ScreenTableView, kind 6) names fields of a screen that belong
// to one database table. The screen's views form a list in creation order
// (extension 261 of the screen); each member field carries extension 261 of
// its own naming its view and the next member. The plain constructor and
// tv_member_add are in screenrec.h. One thread.
#pragma once

struct ScreenRecord;
struct ScreenTableView;

// The screen's table view of that name, or null (also without table views).
ScreenTableView* tv_find(const char* name, ScreenRecord* screen);
// A new table view at the end of the screen's list with a copy of the
// template's attribute list (none for a null template) and no members; null
// when memory runs out (reported).
ScreenTableView* tv_new_from(ScreenRecord* screen, ScreenTableView* tmpl);
// For copying objects between screens: the screen's view with the template's
// name when there is one; null for a null template or when another kind of
// object has the name; else a copy of the template.
ScreenTableView* tv_find_or_copy(ScreenRecord* screen, ScreenTableView* tmpl);
// Takes every member out of the view (their extension 261 dropped).
void tv_detach_members(ScreenTableView* view);
// Releases the view's references, unlinks it from its screen, detaches its
// members and frees it. Null is accepted.
void tv_delete(ScreenTableView* view);
