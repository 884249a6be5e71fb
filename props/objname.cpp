// Object names parsed by the calculator's reference parser: the text forms of
// object ids ('screen!widget', 'widget@screen', '#3', "@id(5)", "@widget('a')"
// and the calculator's other object functions) that pr_id_parse accepts.
#include <cctype>

#include "props/objid.h"
#include "props/propapi.h"
#include "screens/itemref.h"
#include "zel/calc.h"
#include "zel/calcref.h"

namespace {

// The calculator's object functions hand out ids of this registry.
constexpr int kCalcRegistry = 1;

// The screen a reference's scope names, as an id of the flags' registry.
ObjectId objname_scope_screen(int flags, const ItemRefParse& parse) {
    switch (parse.scope) {
        case SCOPE_NONE: return PR_CURSCREEN;
        case SCOPE_WINDOW: return pr_id_screen_name(flags, parse.scope_name, 0);
        case SCOPE_LDB: return pr_id_ldb_screen(flags, parse.scope_name);
        case SCOPE_WINDOW_NUMBER: return pr_id_screen_num(flags, parse.scope_number);
        default: return PR_E_OBJECT;
    }
}

ObjectId parse_object_name(int flags, const char* name) {
    ItemRefParse parse{};
    const char* cursor = name;
    if (calc_eval_item_ref(&parse, &cursor, 0, 0, CALC_REF_ALLOWED, nullptr) != 0) return PR_E_OBJECT;
    while (std::isspace(static_cast<unsigned char>(*cursor))) ++cursor;
    if (*cursor != '\0' || parse.substring_start != 0 || parse.property_id > 0) return PR_E_OBJECT;
    if (parse.object_id > 0 && parse.name_kind == 0) return pr_id_convert(flags, kCalcRegistry, parse.object_id);
    const int registry = flags & PR_ID_REGISTRY_MASK;
    const ObjectId screen = objname_scope_screen(registry, parse);
    if (screen < 0) return PR_E_OBJECT;
    int id_flags = flags & (PR_ID_REGISTRY_MASK | PR_ID_ELEMENT);
    if ((parse.subscript_flags & REF_SUB_PRESENT) != 0 && (parse.subscript_flags & REF_SUB_ELEMENT) != 0)
        id_flags |= PR_ID_ELEMENT;
    if (parse.name_kind == REF_PARSE_NAME) {
        const ObjectId id = calc_resolvers_run(parse.name, screen, id_flags);
        return id > 0 ? id : PR_E_OBJECT;
    }
    if (parse.name_kind == REF_PARSE_NUMBER) return pr_id_widget_num(id_flags, screen, parse.number);
    return PR_E_OBJECT;
}

}  // namespace

void pr_object_names_install() {
    if (pr_id_hooks().parse == nullptr) pr_id_hooks().parse = parse_object_name;
}
