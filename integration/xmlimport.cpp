// The XML import into screens: sm_xml_import and its family.
//
// The import builds the same tree of participating objects as the export
// (xmltree.h) and turns each object's chain of tags into an XPath expression:
// "//" followed by the tags of the screen, of the enclosing containers that
// have tags and of the field, joined by "/". The contents of the matching
// elements become the field's occurrences (the first match occurrence 1, and
// so on; the rest of the array is cleared); the attributes of a match become
// the occurrence's `xml_attributes`, of a container's first match the
// container's. Text is converted from UTF-8 into the application's code set;
// a character the code set cannot hold becomes `fill_character` (dropped when
// that is 0) and sets `xml_import_error` on the application and the field.
// Each occurrence keeps the UTF-8 text it came with as its `utf8_data`, so
// that the next export writes it back unchanged.
//
// The attributes are kept as the text name="value" name="value": a double
// quote or a backslash inside a value is written with a backslash before it,
// which the export undoes, so that any value survives an export and a second
// import.
//
// The document is parsed by libxml2, loaded at run time by its Windows name
// through the runtime's library loader; only nine of its functions and a few
// fields of its structures (from its headers) are used. Whatever the document
// holds, libxml2 parses it; a document that is not well-formed is refused
// whole with -1.
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/msgtable.h"
#include "integration/xmltree.h"
#include "platform/codesets.h"
#include "props/appprops.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "props/utf8store.h"
#include "screens/fieldaccess.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/wwtext.h"
#include "sm_install.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "sm_xml.h"

namespace {

constexpr const char* kLibraryName = "libxml2.dll";
constexpr int kMsgDllUnresolved = 33069;
constexpr int kPropFillCharacter = 340;
constexpr size_t kAttributesMax = 252;

// The libxml2 functions the import calls.
struct XmlLibrary {
    void (**free_function)(void*);
    void (*free_doc)(xmlDocPtr);
    xmlChar* (*node_get_content)(const xmlNode*);
    xmlDocPtr (*parse_file)(const char*);
    xmlDocPtr (*parse_memory)(const char*, int);
    xmlXPathObjectPtr (*xpath_eval)(const xmlChar*, xmlXPathContextPtr);
    void (*xpath_free_context)(xmlXPathContextPtr);
    void (*xpath_free_object)(xmlXPathObjectPtr);
    xmlXPathContextPtr (*xpath_new_context)(xmlDocPtr);
    bool loaded = false;
};

XmlLibrary g_xml_library;

template <typename T>
bool resolve(T* slot, const char* name) {
    void* address = sm_slib_proc(name);
    if (address == nullptr) {
        const std::string text = msg_fill(msg_fill(sm_msg_get(kMsgDllUnresolved), name).c_str(), kLibraryName);
        sm_qui_msg(text.c_str());
        return false;
    }
    *slot = reinterpret_cast<T>(address);
    return true;
}

// Loads libxml2 and its nine functions once per run; a failure is tried
// again at the next import.
bool xml_library_load() {
    if (g_xml_library.loaded) return true;
    sm_slib_load(kLibraryName);
    XmlLibrary l;
    const bool found = resolve(&l.free_function, "xmlFree") && resolve(&l.free_doc, "xmlFreeDoc") &&
                       resolve(&l.node_get_content, "xmlNodeGetContent") &&
                       resolve(&l.parse_file, "xmlParseFile") && resolve(&l.parse_memory, "xmlParseMemory") &&
                       resolve(&l.xpath_eval, "xmlXPathEvalExpression") &&
                       resolve(&l.xpath_free_context, "xmlXPathFreeContext") &&
                       resolve(&l.xpath_free_object, "xmlXPathFreeObject") &&
                       resolve(&l.xpath_new_context, "xmlXPathNewContext");
    if (!found) return false;
    l.loaded = true;
    g_xml_library = l;
    return true;
}

void xml_free(void* p) {
    if (p != nullptr) (*g_xml_library.free_function)(p);
}

// UTF-8 text into the code set: appends to out; true when a character was
// replaced or dropped.
bool utf8_to_codeset(const CodeSetTable* table, std::string_view text, int fill, std::string* out) {
    if (table == nullptr) {
        out->append(text);
        return false;
    }
    bool lost = false;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t left = text.size();
    while (left > 0) {
        size_t used = 1;
        const int32_t c = codeset_utf8_decode(p, left, &used);
        const int byte = c < 0 ? -1 : codeset_char_to_byte(table, static_cast<uint32_t>(c));
        if (byte >= 0) {
            *out += static_cast<char>(byte);
        } else {
            lost = true;
            if (fill != 0) *out += static_cast<char>(fill);
        }
        p += used;
        left -= used;
    }
    return lost;
}

// The code set's text as UTF-8 (for XPath expressions).
std::string codeset_to_utf8(const CodeSetTable* table, std::string_view text) {
    std::string out;
    for (const char ch : text) {
        unsigned char utf8[3];
        const int n = codeset_byte_to_utf8(table, static_cast<unsigned char>(ch), utf8);
        out.append(reinterpret_cast<const char*>(utf8), static_cast<size_t>(n));
    }
    return out;
}

class Importer {
public:
    Importer(XmlExport* x, xmlXPathContextPtr context) : x_(x), context_(context) {
        fill_ = pr_app_int_get(kPropFillCharacter) & 0xFF;
    }

    void run();

private:
    void walk(int first);
    void field(const XmlNode& node);
    // Sets an object's xml_attributes for an occurrence from an element's
    // attributes; false (with the status set) when they do not fit.
    bool attributes(ObjectId id, int item, FieldRecord* widget, xmlNodePtr element);
    xmlXPathObjectPtr evaluate() {
        const std::string path = codeset_to_utf8(x_->table, path_);
        return g_xml_library.xpath_eval(reinterpret_cast<const xmlChar*>(path.c_str()), context_);
    }
    static int match_count(xmlXPathObjectPtr found) {
        return found != nullptr && found->nodesetval != nullptr ? found->nodesetval->nodeNr : 0;
    }
    void loss(FieldRecord* widget) {
        pr_app_set_xml_import_error(1);
        if (widget != nullptr) widget->widget_flags |= WIDGET_XML_IMPORT_ERROR;
    }
    void fail(int status) {
        if (x_->status == 0) x_->status = status;
    }

    XmlExport* x_;
    xmlXPathContextPtr context_;
    std::string path_;
    int fill_ = 0;
};

void Importer::run() {
    // Every path starts with the screen's tag: without one nothing matches.
    if (x_->tag.empty()) return;
    path_ = "//" + x_->tag;
    xmlXPathObjectPtr found = evaluate();
    if (match_count(found) > 0) attributes(x_->screen_id, 0, nullptr, found->nodesetval->nodeTab[0]);
    if (found != nullptr) g_xml_library.xpath_free_object(found);
    if (x_->status == 0) walk(x_->first);
}

void Importer::walk(int first) {
    for (int i = first; i >= 0 && x_->status == 0; i = x_->nodes[static_cast<size_t>(i)].next) {
        const XmlNode& node = x_->nodes[static_cast<size_t>(i)];
        const bool container = (node.flags & XML_NODE_CONTAINER) != 0;
        const bool field_node = (node.flags & (XML_NODE_FIRST | XML_NODE_GRID_MEMBER)) != 0;
        if (!container && !field_node) continue;
        const size_t saved = path_.size();
        if (!node.tag.empty()) {
            path_ += "/" + node.tag;
            if (container) {
                xmlXPathObjectPtr found = evaluate();
                if (match_count(found) > 0) attributes(xml_node_id(node), 0, nullptr, found->nodesetval->nodeTab[0]);
                if (found != nullptr) g_xml_library.xpath_free_object(found);
            } else {
                field(node);
            }
        }
        if (container && x_->status == 0) walk(node.child);
        path_.resize(saved);
    }
}

void Importer::field(const XmlNode& node) {
    xmlXPathObjectPtr found = evaluate();
    const int matches = match_count(found);
    if (matches == 0) {
        if (found != nullptr) g_xml_library.xpath_free_object(found);
        return;
    }
    FieldRecord* f = xml_node_field(node);
    // The old texts go with the old values.
    xml_utf8_data_clear(f);
    fld_array_clear(f, CLEAR_ONLY_THIS);
    ItemRef ref{};
    fld_ref_init(&ref);
    if (fld_ref_for_widget_occ(&ref, f, 1, REF_WRITE) == nullptr) {
        fail(XML_E_FAILED);
        g_xml_library.xpath_free_object(found);
        return;
    }
    f->widget_flags |= WIDGET_XML_IMPORTING;
    const bool wrapped = (f->elements[0].input & INPUT_WRAP) != 0;
    const ObjectId id = xml_node_id(node);
    bool lost = false;
    for (int i = 1; i <= matches && x_->status == 0; ++i) {
        xmlNodePtr element = found->nodesetval->nodeTab[i - 1];
        xmlChar* content = g_xml_library.node_get_content(element);
        const char* utf8 = content != nullptr ? reinterpret_cast<const char*>(content) : "";
        // A word-wrapped field holds one text: the first match.
        if (wrapped && i > 1) {
            xml_free(content);
            break;
        }
        if (xml_utf8_set(f, i, utf8) < 0) {
            xml_free(content);
            fail(XML_E_MEMORY);
            break;
        }
        std::string text;
        lost = utf8_to_codeset(x_->table, utf8, fill_, &text) || lost;
        xml_free(content);
        if (wrapped) {
            fld_ww_write(&ref, text.data(), static_cast<int>(text.size()), 0);
        } else {
            if (i > 1 && fld_ref_seek(&ref, i, REF_WRITE) == nullptr) {
                fail(XML_E_FAILED);
                break;
            }
            if (fld_ref_put(&ref, text.c_str()) < 0) {
                fail(XML_E_FAILED);
                break;
            }
        }
        if (!attributes(id, i, f, element)) break;
    }
    fld_ref_free(&ref, 0);
    g_xml_library.xpath_free_object(found);
    if (lost) loss(f);
    f->widget_flags &= static_cast<uint16_t>(~WIDGET_XML_IMPORTING);
}

bool Importer::attributes(ObjectId id, int item, FieldRecord* widget, xmlNodePtr element) {
    std::string joined;
    bool lost = false;
    for (xmlAttrPtr a = element->properties; a != nullptr; a = a->next) {
        if (!joined.empty()) joined += ' ';
        lost = utf8_to_codeset(x_->table, reinterpret_cast<const char*>(a->name), fill_, &joined) || lost;
        xmlChar* value = g_xml_library.node_get_content(reinterpret_cast<const xmlNode*>(a));
        if (value != nullptr) {
            std::string escaped;
            for (const char* p = reinterpret_cast<const char*>(value); *p != '\0'; ++p) {
                if (*p == '"' || *p == '\\') escaped += '\\';
                escaped += *p;
            }
            xml_free(value);
            joined += "=\"";
            lost = utf8_to_codeset(x_->table, escaped, fill_, &joined) || lost;
            joined += '"';
        }
    }
    if (joined.size() > kAttributesMax) {
        fail(XML_E_RANGE);
        return false;
    }
    if (lost) loss(widget);
    pr_set_str(2, id, item, XML_PROP_ATTRIBUTES, 0, joined.c_str());
    return true;
}

// Runs an import of a parsed document into the object; frees the document.
int import_document(ObjectId id, xmlDocPtr doc) {
    if (doc == nullptr) return XML_E_FAILED;
    int status = XML_E_FAILED;
    if (xmlXPathContextPtr context = g_xml_library.xpath_new_context(doc); context != nullptr) {
        XmlExport x;
        if (xml_tree_build(&x, id) >= 0) {
            Importer importer(&x, context);
            importer.run();
        }
        status = x.status;
        g_xml_library.xpath_free_context(context);
    }
    g_xml_library.free_doc(doc);
    return status;
}

int import_text(ObjectId id, const char* document) {
    if (id < 0) return id;
    if (!xml_library_load()) return XML_E_FAILED;
    if (document == nullptr) return XML_E_FAILED;
    const size_t length = std::strlen(document);
    if (length > static_cast<size_t>(INT32_MAX)) return XML_E_FAILED;
    return import_document(id, g_xml_library.parse_memory(document, static_cast<int>(length)));
}

int import_file(ObjectId id, const char* file_name) {
    if (id < 0) return id;
    if (!xml_library_load()) return XML_E_FAILED;
    if (file_name == nullptr || file_name[0] == '\0') return XML_E_FAILED;
    return import_document(id, g_xml_library.parse_file(file_name));
}

}  // namespace

extern "C" {

int sm_xml_import(const char* document) { return import_text(PR_CURSCREEN, document); }
int sm_n_xml_import(const char* name, const char* document) { return import_text(xml_id_of_name(name), document); }
int sm_obj_xml_import(int id, const char* document) { return import_text(id, document); }
int sm_xml_import_file(const char* file_name) { return import_file(PR_CURSCREEN, file_name); }
int sm_n_xml_import_file(const char* name, const char* file_name) {
    return import_file(xml_id_of_name(name), file_name);
}
int sm_obj_xml_import_file(int id, const char* file_name) { return import_file(id, file_name); }

}  // extern "C"
