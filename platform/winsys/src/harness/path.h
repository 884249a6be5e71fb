// Window paths of the script's text form: a top-level window, then
// descendants, each element a class name, "#id" and/or a quoted text, joined
// by "/", as in ostform"cust"/KAVEXmultitext#3.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ws {

struct PathElement {
    std::string class_name;  // empty for any class
    bool has_id = false;
    int id = 0;
    bool has_text = false;
    std::string text;
};

// Splits a path into its elements; false for a malformed one.
bool path_parse(std::string_view path, std::vector<PathElement>* out);
inline bool path_valid(std::string_view path) {
    std::vector<PathElement> elements;
    return path_parse(path, &elements);
}

}  // namespace ws
