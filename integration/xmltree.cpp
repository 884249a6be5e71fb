// The tree of participating objects; see xmltree.h.
#include "integration/xmltree.h"

#include <algorithm>

#include "interaction/grid.h"
#include "pi/pihooks.h"
#include "platform/codesets.h"
#include "props/appprops.h"
#include "props/objcopy.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "sm_rw.h"

namespace {

constexpr int kCodeTag = 122;
constexpr int kCodePrefix = 124;
constexpr int kCodePostfix = 125;
// Order keys of fields lie above those of boxes (their place in the box list).
constexpr int kFieldOrderBase = 0x10000;

// Widget types that take part (besides tab cards).
constexpr int kTypeSingleLine = 2;
// Tab cards are left out here because add_widget deals with them before it asks.
constexpr bool participating_type(int type) {
    return type == WT_DYNAMIC_LABEL || type == kTypeSingleLine || type == 3 || type == WT_OPTION_MENU ||
           type == WT_LIST_BOX || type == WT_COMBO_BOX;
}

// The text of an attribute item's data: up to its zero byte or its end.
std::string item_text(const uint8_t* item) {
    // Byte 0 counts the whole item, its two header bytes included, and byte 1 is the code, so the
    // text starts at index 2. A length of 5 leaves at most three characters, and a length of 2
    // gives an empty text.
    const int length = item[0];
    std::string text;
    for (int k = 2; k < length && item[k] != 0; ++k) text += static_cast<char>(item[k]);
    return text;
}

// The object's tag, prefix and postfix lines.
struct Vocabulary {
    std::string tag;
    std::vector<std::string> prefix, postfix;
    // Only add_widget asks this. Tab cards and boxes become nodes even when all three are empty,
    // so that the objects they hold can find a parent.
    bool any() const { return !tag.empty() || !prefix.empty() || !postfix.empty(); }
};

// Steps through the item list by each item's own length byte. Prefix and postfix lines keep list
// order and may be empty, while the first tag that is not empty wins. An object without a list
// gives an empty vocabulary.
Vocabulary vocabulary_of(void* object) {
    Vocabulary v;
    const uint8_t* items = edit_list_of(obj_header(object)->ext);
    for (const uint8_t* p = items; p != nullptr && p[0] != 0; p += p[0]) {
        // A length of 1 leaves no room for the code byte, so the walk stops here instead of
        // reading on into whatever follows.
        if (p[0] < 2) break;
        switch (p[1]) {
        case kCodeTag:
            if (v.tag.empty()) v.tag = item_text(p);
            break;
        case kCodePrefix: v.prefix.push_back(item_text(p)); break;
        case kCodePostfix: v.postfix.push_back(item_text(p)); break;
        default: break;
        }
    }
    return v;
}

bool has_ext(ScreenRecord* screen, int number) { return ext_find(screen->header.ext, number) != nullptr; }

XmlNode make_node(int kind, void* object, const Vocabulary& v) {
    XmlNode node;
    node.object = object;
    node.kind = kind;
    node.tag = v.tag;
    node.prefix = v.prefix;
    node.postfix = v.postfix;
    return node;
}

// The pixel position of a rectangle, or the no-position flag.
void place(XmlNode* node, bool positioned, const ObjRect& r) {
    if (positioned) {
        node->x = r.gui_left;
        node->y = r.gui_top;
    } else {
        // A single flagged node makes xml_tree_build leave the whole array unsorted.
        node->flags |= XML_NODE_NO_POSITION;
    }
}

void place_object(XmlNode* node) {
    ObjRect r;
    const int has_rect = obj_rect(node->object, &r);
    // r has no initial value, so gui_valid may be looked at only after obj_rect has returned
    // non-zero.
    place(node, has_rect != 0 && r.gui_valid != 0, r);
}

void place_element(XmlNode* node, FieldRecord* field, int instance) {
    // The rectangle is set up in screen cells and the hook is then asked about it; a null hook or
    // a non-zero answer leaves the node without a position. Column 10 with length 5 gives right
    // 14. The instance counts from 1 and must not exceed element_count.
    const ElementRecord& e = field->elements[instance - 1];
    ObjRect r{};
    r.kind = OBJ_KIND_WIDGET;
    r.object = field;
    r.left = e.column;
    r.top = e.line;
    r.right = static_cast<int16_t>(e.column + field->length - 1);
    r.bottom = e.line;
    ControlHook hook = xi_control_hook();
    place(node, hook != nullptr && hook(PI_CTL_ARRAY_ELEMENT_BOUNDS, instance, &r) == 0, r);
}

// The container of an object that is neither a tab card nor a grid member:
// the innermost plain box around it; on a tab card only a box on the same
// card, else the card.
void* container_of(void* object) {
    ScreenObject* h = obj_header(object);
    BoxObject* box = obj_find_container(h, BOX_BOX);
    TabCardExt* card = tab_object_card(h);
    if (card == nullptr) return box;
    // The innermost box may surround the whole deck and so lie outside the card. Its own card then
    // differs from this one, and the card itself is the container.
    if (box != nullptr && tab_object_card(&box->header) == card) return box;
    return card->widget;
}

struct Walk {
    XmlExport* x;
};

void add_widget(XmlExport* x, FieldRecord* w) {
    const int type = w->widget_type;
    if (type == WT_TAB_CARD) {
        TabCardExt* card = tab_card_ext(w);
        XmlNode node = make_node(OBJ_KIND_WIDGET, w, vocabulary_of(w));
        // A card is never passed to place, so x and y stay 0 and the no-position flag stays clear:
        // cards don't prevent the sort, and among themselves they fall in field-number order.
        node.flags = XML_NODE_CARD;
        node.container = card != nullptr ? tab_card_deck_box(card) : nullptr;
        node.order = w->elements[0].field_number + kFieldOrderBase;
        x->nodes.push_back(std::move(node));
        return;
    }
    // The element count is tested before elements[0] is read for the order key below.
    if (!participating_type(type) || w->element_count == 0) return;
    const Vocabulary v = vocabulary_of(w);
    if (!v.any()) return;
    const int order = w->elements[0].field_number + kFieldOrderBase;
    if (GridRecord* grid = gw_field_grid(w); grid != nullptr) {
        XmlNode node = make_node(OBJ_KIND_WIDGET, w, v);
        node.flags = XML_NODE_GRID_MEMBER;
        // This must be the same record that add_box stores for the grid, since link_chains finds a
        // parent by comparing pointers.
        node.container = grid->grid;
        node.order = order;
        x->nodes.push_back(std::move(node));
        return;
    }
    void* container = container_of(w);
    if (type == kTypeSingleLine) {
        // With three elements, instance 1 carries FIRST and instance 3 carries LAST; a single
        // element carries both. All share one order key, so at equal positions the stable sort
        // keeps them in instance order.
        for (int k = 1; k <= w->element_count; ++k) {
            XmlNode node = make_node(OBJ_KIND_WIDGET, w, v);
            node.flags = XML_NODE_FIELD;
            if (k == 1) node.flags |= XML_NODE_FIRST;
            if (k == w->element_count) node.flags |= XML_NODE_LAST;
            node.instance = k;
            node.container = container;
            node.order = order;
            place_element(&node, w, k);
            x->nodes.push_back(std::move(node));
        }
        return;
    }
    XmlNode node = make_node(OBJ_KIND_WIDGET, w, v);
    node.flags = XML_NODE_FIELD | XML_NODE_FIRST | XML_NODE_LAST;
    node.container = container;
    node.order = order;
    place_object(&node);
    x->nodes.push_back(std::move(node));
}

void add_box(XmlExport* x, BoxObject* box) {
    // The tests go from special to plain: a box with the grid or deck bit gets that role even if
    // BOX_BOX is set too, and one with none of the bits gives no node.
    unsigned flags;
    if ((box->flags & BOX_GRID) != 0) {
        flags = XML_NODE_GRID;
    } else if ((box->flags & BOX_TAB_DECK) != 0) {
        flags = XML_NODE_DECK;
    } else if ((box->flags & BOX_BOX) != 0) {
        flags = XML_NODE_BOX;
    } else {
        return;
    }
    XmlNode node = make_node(OBJ_KIND_BOX, box, vocabulary_of(box));
    node.flags = flags;
    int place_in_list = 1;
    // The key is the box's place in the screen's list, counted from 1, so the third box gets 3.
    // This needs x->screen to be set before the walk starts.
    for (BoxObject* b = x->screen->boxes; b != nullptr && b != box; b = b->next) ++place_in_list;
    node.order = place_in_list;
    node.container = container_of(box);
    place_object(&node);
    x->nodes.push_back(std::move(node));
}

int collect(int kind, void* object, void* datum) {
    XmlExport* x = static_cast<Walk*>(datum)->x;
    if (kind == OBJ_KIND_WIDGET) add_widget(x, static_cast<FieldRecord*>(object));
    if (kind == OBJ_KIND_BOX) add_box(x, static_cast<BoxObject*>(object));
    return 0;
}

// Links the chains: the top level and each container's children, in array order.
int link_chains(std::vector<XmlNode>& nodes) {
    int first = -1;
    int last = -1;
    // Remembers the tail of each child chain, so that a node is appended without following the
    // chain. A box at 0, a field in it at 1 and a loose field at 2 give box.child 1, box.next 2
    // and first 0.
    std::vector<int> last_child(nodes.size(), -1);
    for (size_t i = 0; i < nodes.size(); ++i) {
        XmlNode& n = nodes[i];
        int parent = -1;
        if (n.container != nullptr) {
            // The whole array is searched, not just the part before i, because sorting can put a
            // child ahead of its container. A node whose container has no node of its own joins
            // the top level.
            for (size_t p = 0; p < nodes.size(); ++p) {
                if (p != i && nodes[p].object == n.container && (nodes[p].flags & XML_NODE_CONTAINER) != 0) {
                    parent = static_cast<int>(p);
                    break;
                }
            }
        }
        const int self = static_cast<int>(i);
        if (parent < 0) {
            if (last < 0) first = self;
            else nodes[static_cast<size_t>(last)].next = self;
            last = self;
        } else {
            int& tail = last_child[static_cast<size_t>(parent)];
            if (tail < 0) nodes[static_cast<size_t>(parent)].child = self;
            else nodes[static_cast<size_t>(tail)].next = self;
            tail = self;
        }
    }
    return first;
}

}  // namespace

int xml_tree_build(XmlExport* x, ObjectId id) {
    x->nodes.clear();
    x->first = -1;
    // A negative id, such as the one xml_id_of_name gives for null, is handed on as the status.
    if (id < 0) {
        x->status = id;
        return -1;
    }
    x->table = codeset_table(pr_app_codeset());
    // Set ahead of the checks, so that each early return below reports it; it becomes 0 once the
    // screen is accepted.
    x->status = XML_E_OBJECT;
    ObjIdNode* node = pr_id_find(0, id);
    if (node == nullptr || node->kind != OBJ_KIND_SCREEN) return -1;
    auto* screen = static_cast<ScreenRecord*>(node->object);
    if (rw_event_hook != nullptr && rw_event_hook(RW_EV_IS_REPORT, 0, screen) != 0) return -1;
    if (has_ext(screen, EXT_COMPONENT) || has_ext(screen, EXT_FRAMESET)) return -1;
    const Vocabulary v = vocabulary_of(screen);
    // A tag alone is enough, and so are a prefix and a postfix together. A prefix without a
    // postfix is refused.
    if (v.tag.empty() && (v.prefix.empty() || v.postfix.empty())) return -1;
    x->screen = screen;
    x->screen_id = pr_id_of(2, OBJ_KIND_SCREEN, screen);
    x->tag = v.tag;
    x->prefix = v.prefix;
    x->postfix = v.postfix;
    x->status = 0;

    Walk walk{x};
    obj_walk(screen, collect, &walk);
    if (x->nodes.empty()) return -1;

    const bool all_placed = std::none_of(x->nodes.begin(), x->nodes.end(),
                                         [](const XmlNode& n) { return (n.flags & XML_NODE_NO_POSITION) != 0; });
    if (xi_control_hook() != nullptr && (screen->flags & SCR_LDB) == 0 && all_placed) {
        std::stable_sort(x->nodes.begin(), x->nodes.end(), [](const XmlNode& a, const XmlNode& b) {
            if (a.y != b.y) return a.y < b.y;
            if (a.x != b.x) return a.x < b.x;
            return a.order < b.order;
        });
    }
    // Links are array indexes, so they can be made only after the sort has settled the order.
    x->first = link_chains(x->nodes);
    return x->first;
}

ObjectId xml_id_of_name(const char* name) { return name != nullptr ? sm_prop_id(name) : XML_E_OBJECT; }

ObjectId xml_node_id(const XmlNode& node) { return pr_id_of(2, node.kind, node.object); }

// Tab card nodes are widgets too and give their record here; box nodes give null.
FieldRecord* xml_node_field(const XmlNode& node) {
    return node.kind == OBJ_KIND_WIDGET ? static_cast<FieldRecord*>(node.object) : nullptr;
}
