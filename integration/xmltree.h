// The tree of a screen's objects that take part in an XML document, shared by
// the export (xmlexport.cpp) and the import (xmlimport.cpp).
//
// An object takes part when the application gave it a vocabulary: an
// `xml_tag` (attribute 122), `xml_prefix` lines (124) or `xml_postfix` lines
// (125). Widgets of the types dynamic label, single-line and multi-line text,
// option menu, list box and combo box take part with any of the three; tab
// cards, plain boxes, grids and tab decks always do. A single-line text field
// outside a grid has one node per element, so that an array shown in several
// elements keeps its screen order.
//
// Nodes are kept in one array. When the presentation layer gives every node a
// pixel position they are sorted by y, then x, then the order key (a stable
// sort: one screen always gives one document); without positions they stay in
// the order of the screen's object walk. Each container (box, tab deck, tab
// card, grid) then takes as children the nodes it holds, in array order; the
// others form the top-level chain.
//
// One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sm_screen.h"

struct ScreenRecord;
struct FieldRecord;
struct CodeSetTable;

// The property xml_attributes: the attribute text of an object's element.
constexpr int XML_PROP_ATTRIBUTES = 391;

// Node flags.
constexpr unsigned XML_NODE_BOX = 0x01;
constexpr unsigned XML_NODE_DECK = 0x02;
constexpr unsigned XML_NODE_CARD = 0x04;
constexpr unsigned XML_NODE_GRID = 0x08;
constexpr unsigned XML_NODE_GRID_MEMBER = 0x10;
constexpr unsigned XML_NODE_FIELD = 0x20;
constexpr unsigned XML_NODE_FIRST = 0x40;
constexpr unsigned XML_NODE_LAST = 0x80;
constexpr unsigned XML_NODE_NO_POSITION = 0x100;
constexpr unsigned XML_NODE_CONTAINER = XML_NODE_BOX | XML_NODE_DECK | XML_NODE_CARD | XML_NODE_GRID;

// Status values of an export or import beyond 0 and the negative object id.
constexpr int XML_E_FAILED = -1;      // a read, write or parse failure
constexpr int XML_E_MEMORY = -2;
constexpr int XML_E_OBJECT = -4;      // the object cannot be exported or imported into
constexpr int XML_E_RANGE = -11;      // an attribute text too long

struct XmlNode {
    void* object;                     // the object's record
    int kind;                         // its ObjectKind
    int child = -1;                   // first child (index into the node array), -1 none
    int next = -1;                    // next sibling, -1 none
    void* container = nullptr;        // the enclosing object's record, null at top level
    std::string tag;
    std::vector<std::string> prefix;  // one line per attribute record
    std::vector<std::string> postfix;
    unsigned flags = 0;
    int instance = 1;                 // which element of its field, from 1
    int x = 0, y = 0;                 // pixels
    int order = 0;
};

struct XmlExport {
    ScreenRecord* screen = nullptr;
    ObjectId screen_id = 0;           // the screen's id in the internal registry
    std::string tag;
    std::vector<std::string> prefix;
    std::vector<std::string> postfix;
    int status = 0;
    std::vector<XmlNode> nodes;
    int first = -1;                   // the top-level chain
    int indent = 0;
    const CodeSetTable* table = nullptr;  // null: UTF-8, bytes pass unchanged
};

// Checks the object (an id of the exported interface's registry) and builds
// its tree into x. Returns the first top-level node, or -1 when there is
// nothing to do; x->status then says why: 0 (no object takes part), the
// negative id itself, XML_E_OBJECT (not a screen, a report screen, a screen
// with component or frameset data, or one with neither a tag nor both a
// prefix and a postfix).
int xml_tree_build(XmlExport* x, ObjectId id);

// The id of an object named by text (sm_prop_id), XML_E_OBJECT for null.
ObjectId xml_id_of_name(const char* name);
// The internal registry's id of a node's object.
ObjectId xml_node_id(const XmlNode& node);
// The record of the field a field or grid-member node belongs to.
FieldRecord* xml_node_field(const XmlNode& node);
