// Web data of report pages and items, taken from the web properties of the
// report screen and of the widgets, labels and boxes that make the items;
// see rwwebdata.h. webdata_free is the HTML driver's (rwhtml.cpp).
#include "report/rwwebdata.h"

#include <string>
#include <vector>

#include "props/objhdr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "report/rwform.h"
#include "report/rwhtml.h"
#include "screens/screenrec.h"

namespace {

constexpr int kActivePixmap = 3100;

// A property of the object as text; empty when it has none.
std::string webdata_text_of(ObjectId id, int property, int index = 0) {
    const char* text = pr_get_str(2, id, 0, property, index);
    return text != nullptr ? text : "";
}

// The object's script lines up to the last that is not blank.
void add_scripts(WebData* web, ObjectId id) {
    std::vector<std::string> lines;
    size_t in_use = 0;
    for (int n = 1;; ++n) {
        const char* line = pr_get_str(2, id, 0, RW_WEB_JAVASCRIPT, n);
        if (line == nullptr) break;
        lines.emplace_back(line);
        if (lines.back().find_first_not_of(' ') != std::string::npos) in_use = lines.size();
    }
    lines.resize(in_use);
    web->scripts.insert(web->scripts.end(), lines.begin(), lines.end());
}

// Gives away web data that holds anything; frees it otherwise.
WebData* kept(WebData* web) {
    if (web != nullptr && web->pairs.empty() && web->scripts.empty()) {
        webdata_free(web);
        return nullptr;
    }
    return web;
}

}  // namespace

WebData* webdata_from_widget(ScreenObject* object) {
    if (object == nullptr) return nullptr;
    const ObjectId id = pr_id_of(2, object->kind, object);
    if (id <= 0) return nullptr;
    WebData* web = webdata_new();
    if (web == nullptr) return nullptr;
    struct Taken {
        int property;
        int condition;
        const char* default_text;
    };
    static constexpr Taken kTaken[] = {
        {RW_WEB_LINK, 0, nullptr},          {RW_WEB_IMAGE_MAP, kActivePixmap, nullptr},
        {RW_WEB_LABEL, kActivePixmap, nullptr}, {RW_WEB_PREFIX_MARKUP, 0, nullptr},
        {RW_WEB_SUFFIX_MARKUP, 0, nullptr}, {RW_WEB_ON_CLICK, 0, nullptr},
        {RW_WEB_ON_MOUSE_OVER, 0, nullptr}, {RW_WEB_ATTRIBUTES, 0, nullptr},
        {RW_WEB_LINK_ATTRIBUTES, 0, nullptr}, {RW_WEB_HORIZ_ANCHOR, 0, "0"},
        {RW_WEB_VERTICAL_ANCHOR, 0, "1"},
    };
    for (const Taken& t : kTaken) {
        if (t.condition != 0 && webdata_text_of(id, t.condition).empty()) continue;
        const std::string text = webdata_text_of(id, t.property);
        if (text.empty() || (t.default_text != nullptr && text == t.default_text)) continue;
        web->pairs.emplace_back(t.property, text);
    }
    add_scripts(web, id);
    if (object->kind == OBJ_KIND_BOX) {
        const auto* box = reinterpret_cast<const BoxObject*>(object);
        if ((box->flags & BOX_CHART) != 0) {
            web->pairs.emplace_back(RW_WEB_WIDTH, std::to_string((box->right - box->left + 1) * 10));
            web->pairs.emplace_back(RW_WEB_HEIGHT, std::to_string((box->bottom - box->top + 1) * 15));
            web->pairs.emplace_back(RW_WEB_BG_COLOR_NUM, webdata_text_of(id, RW_WEB_BG_COLOR_NUM));
        }
    }
    return kept(web);
}

WebData* webdata_from_report(RwHandle form) {
    ScreenRecord* screen = rw_form_screen(form);
    if (screen == nullptr) return nullptr;
    const ObjectId id = pr_id_of(2, OBJ_KIND_SCREEN, screen);
    if (id <= 0) return nullptr;
    WebData* web = webdata_new();
    if (web == nullptr) return nullptr;
    for (const int property : {RW_WEB_HEAD_MARKUP, RW_WEB_BODY_ATTRIBUTES, RW_WEB_ON_LOAD, RW_WEB_ON_UNLOAD}) {
        const std::string text = webdata_text_of(id, property);
        if (!text.empty()) web->pairs.emplace_back(property, text);
    }
    add_scripts(web, id);
    return kept(web);
}
