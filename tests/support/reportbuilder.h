// A builder of report screens for tests: the printable part is made with the
// screen builder (fields, labels, boxes, "<<name" area markers), the report
// structure with the report writer's component objects, stored into the
// screen with rw_tree_write.
//
//   ReportBuilder b("sales");
//   b.screen().field("amount", 2, 10, 8);
//   b.area(1, 1, "body");
//   RwObject* report = b.report("sales");
//   RwObject* detail = b.detail(b.format(report), 4, 15, "select * from t");
//   b.statement(detail, 0, 20, "body");
//   ScreenPtr screen = b.build();         // the tree is the screen's
//   b.save(library, "sales");             // a library member of kind 13
//
// The builder owns its tree; build and save store copies. Saving installs the
// report writer's hooks, since the screen writer asks them whether a screen
// is a report. Misuse throws std::invalid_argument.
#pragma once

#include <string_view>

#include "support/screenbuilder.h"

struct RwObject;

namespace ost_test {

class ReportBuilder {
public:
    explicit ReportBuilder(std::string_view name = "", int lines = 24, int columns = 80);
    ~ReportBuilder();
    ReportBuilder(const ReportBuilder&) = delete;
    ReportBuilder& operator=(const ReportBuilder&) = delete;

    ScreenBuilder& screen() { return screen_; }
    // A label "<<name" that marks the start of a layout area.
    ReportBuilder& area(int line, int column, std::string_view name);

    // Objects, each appended to its list; the result stays the builder's.
    RwObject* report(std::string_view name);
    RwObject* parameter(RwObject* report, std::string_view name);
    RwObject* format(RwObject* report);
    // kind 4 detail or 5 instance; source 15 SQL, 16 cursor, 17 receive, 27 TM, 31 function.
    RwObject* detail(RwObject* format, int kind, int source, std::string_view text);
    RwObject* group(RwObject* detail, std::string_view break_field);
    // A statement in list 0..2 of its owner (a detail's statements are list 0;
    // a format's page header 0 and footer 1; a group's header 1 and footer 2).
    RwObject* statement(RwObject* owner, int list, int kind, std::string_view text);
    // An inclusion (another report screen merged in).
    RwObject* inclusion(std::string_view name);

    // The tree as it stands (not a copy).
    RwObject* tree() const { return root_; }
    RwObject* inclusions() const { return inclusions_; }

    // A detached screen holding a copy of the tree.
    ScreenPtr build() const;
    // Saves the report screen into an open library as a member.
    void save(int library, std::string_view member) const;

private:
    ScreenBuilder screen_;
    RwObject* root_ = nullptr;
    RwObject* inclusions_ = nullptr;
};

}  // namespace ost_test
