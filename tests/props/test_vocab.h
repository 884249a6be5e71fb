// A small property vocabulary for the tests of the property interface,
// registered the way the subsystems register theirs: a "core" vocabulary (id
// base 0) with handler tables for widgets, screens and the application, and a
// second vocabulary whose widget handler is tried before the core one.
//
//   id    name         objects      type     notes
//   1     count        widgets      integer  0..100; the second vocabulary answers
//                                            777 for the widget of field 2, else
//                                            passes it on
//   1     count        application  integer  no upper bound, at least 5
//   2     title        screens      string   attribute 36 of the screen
//   3     flag         application  boolean
//   4     ratio        widgets      double   per item
//   6     label        widgets      string   setter calls counted
//   7     partner      widgets      object   an object id, 0 none
//   9     stamp        screens      integer  the getter forces every set
//   21    tags         widgets      string   indexed 1..; items counted by the
//                                            max-items hook of the tests
//   368   comments     widgets      string   the index-th attribute 58 record
//   304   popup_menu   both vocabularies list it
//   2049  placement    the second vocabulary; "placement" is 5 in the core one
#pragma once

#include <map>
#include <string>
#include <utility>

#include "props/propapi.h"

namespace vocab {

constexpr int kCount = 1;
constexpr int kTitle = 2;
constexpr int kFlag = 3;
constexpr int kRatio = 4;
constexpr int kCorePlacement = 5;
constexpr int kLabel = 6;
constexpr int kPartner = 7;
constexpr int kStamp = 9;
constexpr int kTags = 21;
constexpr int kComments = 368;
constexpr int kPopupMenu = 304;
constexpr int kPlacement = 2049;

// What the handlers keep, by object and item.
struct Store {
    std::map<std::pair<void*, int>, int> ints;
    std::map<std::pair<void*, int>, double> doubles;
    std::map<std::pair<void*, int>, std::string> texts;
    int label_sets = 0;
    int stamp_sets = 0;
    int app_count = 5;
    int app_flag = 0;
};

Store& store();
// Registers both vocabularies once per process and clears the store.
void ensure_registered();

}  // namespace vocab
