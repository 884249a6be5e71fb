// The web-deployment property vocabulary: what a page rendered from a screen
// needs beyond the screen itself (HTML templates, markup before and after
// widgets, scripts for browser events, links, style sheets, frameset
// settings), the HTML element names of widgets, and the application property
// hook that answers item counts for the multi-item web properties and keeps
// pixel geometry in step with character geometry.
//
// Values are attribute records of the object with code 'B' and a sub-code per
// property (a text of at most 251 characters); the items of a multi-item
// property are the records of its sub-code in list order. The rows and
// columns of a splitter are attributes 120 and 121, one record per row or
// column, the sub-code the row or column less 1.
//
// One thread.
#pragma once

#include <string>

// Property ids of the vocabulary (base 9216).
constexpr int WEB_PROP_BASE = 9216;
constexpr int PR_LINK = 9217;
constexpr int PR_HTML_TEMPLATE = 9218;
constexpr int PR_ON_LOAD = 9223;
constexpr int PR_PREFIX_MARKUP = 9228;
constexpr int PR_SUFFIX_MARKUP = 9230;
constexpr int PR_JAVASCRIPT = 9236;
constexpr int PR_VBSCRIPT = 9248;
constexpr int PR_HTML_NAME = 9249;

// Registers the vocabulary and its eight handler tables; the result of the
// registration (0, or -1).
int web_props_register();
// Installs the web property hook in front of the application property hook
// (once; later calls change nothing).
void web_prop_hook_install();
// The hook: operation 25 (most items) and 31 (items in use) for the four
// multi-item properties, 30 (geometry about to change) for the character
// geometry properties; -1 for those operations on any other property; every
// other operation goes to the hook installed before, else -1.
int web_prop_hook(int operation, int property, void* data);
// Stores the pointer that `webid` answers (not copied); replaces
// `previous_form` with a copy of the text.
void web_set_webid(const char* webid);
void web_set_previous_form(const char* form);
// The HTML element name of a prefix, a widget name (empty: none), a field
// number and an occurrence (0: none).
std::string web_html_name_format(const char* prefix, const char* name, int field_number, int occurrence);
