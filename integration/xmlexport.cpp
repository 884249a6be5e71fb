// The XML export of screens: sm_xml_export and its family.
//
// A screen's participating objects (xmltree.h) are written as a UTF-8
// document: the screen's prefix lines (else the XML declaration), the root
// element named by the screen's tag with its `xml_attributes`, the objects in
// their chains, the root's end tag and the screen's postfix lines. A field
// writes one element per occurrence, from the first to the last holding data;
// a grid writes its tagged columns row by row; a word-wrapped field writes its
// whole text as one element. Each chain whose first node has a vocabulary is
// indented one blank further than its parent, as is a grid's content.
//
// Text is converted from the application's code set into UTF-8 through the
// code-set tables (platform/codesets.h); ASCII characters with a meaning in
// XML, control characters and DEL are written as character references. A
// field whose occurrences carry `utf8_data` texts from an import writes those
// instead of its values, unchanged but for the references.
//
// The file forms write the document into a new file beside the target and
// rename it over the target, so that a failure leaves no partial file.
#include "integration/xmlexport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/osfile.h"
#include "integration/xmltree.h"
#include "platform/codesets.h"
#include "props/objhdr.h"
#include "props/propapi.h"
#include "props/utf8store.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/wwtext.h"
#include "sm_xml.h"

namespace {

constexpr int kWordWrapPiece = 255;

// The reference written for an ASCII byte, or null when it is written as it is.
const char* reference_of(unsigned char c, char* buffer) {
    switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case 127: return "&#x7F;";
    case '\t':
    case '\n':
    case '\r': return nullptr;
    default: break;
    }
    if (c < 32) {
        std::snprintf(buffer, 8, "&#%d;", c);
        return buffer;
    }
    return nullptr;
}

class Writer {
public:
    explicit Writer(XmlExport* x) : x_(x) {}

    std::string& out() { return out_; }

    // One byte of the code set, converted into UTF-8.
    void converted(unsigned char c) {
        unsigned char utf8[3];
        const int n = codeset_byte_to_utf8(x_->table, c, utf8);
        out_.append(reinterpret_cast<const char*>(utf8), static_cast<size_t>(n));
    }
    // Text of the code set, converted, without references.
    void plain(std::string_view text) {
        for (const char c : text) converted(static_cast<unsigned char>(c));
    }
    // Text with references; bytes from 128 up are converted from the code
    // set, or passed unchanged for text that is UTF-8 already.
    void escaped(std::string_view text, bool utf8 = false) {
        for (const char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            char buffer[8];
            if (const char* ref = c < 128 ? reference_of(c, buffer) : nullptr; ref != nullptr) {
                out_ += ref;
            } else if (utf8) {
                out_ += ch;
            } else {
                converted(c);
            }
        }
    }
    void indentation() { out_.append(static_cast<size_t>(x_->indent), ' '); }
    void line(std::string_view text) {
        indentation();
        plain(text);
        out_ += '\n';
    }
    void lines(const std::vector<std::string>& texts) {
        for (const std::string& t : texts) line(t);
    }

    // The attribute text: parts outside double quotes as they are, quoted
    // values with their backslash escapes undone and with references.
    void attributes(std::string_view text) {
        size_t k = 0;
        while (k < text.size()) {
            const char c = text[k++];
            if (c != '"') {
                converted(static_cast<unsigned char>(c));
                continue;
            }
            out_ += '"';
            std::string value;
            while (k < text.size() && text[k] != '"') {
                if (text[k] == '\\' && k + 1 < text.size()) ++k;
                value += text[k++];
            }
            escaped(value);
            if (k < text.size()) {
                out_ += '"';
                ++k;
            }
        }
    }

    // "<tag attributes>" with indentation; nothing without a tag.
    void start_tag(const std::string& tag, ObjectId id, int item) {
        if (tag.empty()) return;
        indentation();
        out_ += '<';
        plain(tag);
        const char* attrs = pr_get_str(2, id, item, XML_PROP_ATTRIBUTES, 0);
        if (attrs != nullptr && attrs[0] != '\0') {
            out_ += ' ';
            attributes(attrs);
        }
        out_ += '>';
    }
    void end_tag(const std::string& tag) {
        out_ += "</";
        plain(tag);
        out_ += ">\n";
    }

    void document();

private:
    void chain(int first);
    void container(const XmlNode& node);
    void grid(const XmlNode& node);
    void field(const XmlNode& node, int row);
    void occurrence(const XmlNode& node, ItemRef* ref, int occurrence);
    void whole_wrapped_text(const XmlNode& node, ItemRef* ref);
    bool fail(int status) {
        if (x_->status == 0) x_->status = status;
        return false;
    }

    XmlExport* x_;
    std::string out_;
};

void Writer::document() {
    if (x_->prefix.empty()) {
        line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    } else {
        lines(x_->prefix);
    }
    if (!x_->tag.empty()) {
        start_tag(x_->tag, x_->screen_id, 0);
        out_ += '\n';
    }
    chain(x_->first);
    if (!x_->tag.empty()) {
        indentation();
        end_tag(x_->tag);
    }
    lines(x_->postfix);
}

void Writer::chain(int first) {
    if (first < 0) return;
    const XmlNode& head = x_->nodes[static_cast<size_t>(first)];
    const bool grows = !head.tag.empty() || !head.prefix.empty() || !head.postfix.empty();
    if (grows) ++x_->indent;
    for (int i = first; i >= 0 && x_->status == 0; i = x_->nodes[static_cast<size_t>(i)].next) {
        const XmlNode& node = x_->nodes[static_cast<size_t>(i)];
        if ((node.flags & XML_NODE_CONTAINER) != 0) {
            container(node);
        } else if ((node.flags & XML_NODE_FIELD) != 0) {
            field(node, 0);
        }
    }
    if (grows) --x_->indent;
}

void Writer::container(const XmlNode& node) {
    lines(node.prefix);
    if (!node.tag.empty()) {
        start_tag(node.tag, xml_node_id(node), 0);
        out_ += '\n';
    }
    if ((node.flags & XML_NODE_GRID) != 0) {
        grid(node);
    } else {
        chain(node.child);
    }
    if (!node.tag.empty()) {
        indentation();
        end_tag(node.tag);
    }
    lines(node.postfix);
}

void Writer::grid(const XmlNode& node) {
    const bool grows = !node.tag.empty() || !node.prefix.empty() || !node.postfix.empty();
    if (grows) ++x_->indent;
    bool any_tag = false;
    int rows = 1;
    for (int i = node.child; i >= 0; i = x_->nodes[static_cast<size_t>(i)].next) {
        const XmlNode& member = x_->nodes[static_cast<size_t>(i)];
        if (member.tag.empty()) continue;
        any_tag = true;
        rows = std::max(rows, fld_widget_num_occurs(xml_node_field(member)));
    }
    if (any_tag) {
        for (int row = 1; row <= rows && x_->status == 0; ++row) {
            for (int i = node.child; i >= 0 && x_->status == 0; i = x_->nodes[static_cast<size_t>(i)].next) {
                const XmlNode& member = x_->nodes[static_cast<size_t>(i)];
                if (!member.tag.empty() || row == 1) field(member, row);
            }
        }
    } else {
        for (int i = node.child; i >= 0; i = x_->nodes[static_cast<size_t>(i)].next) {
            const XmlNode& member = x_->nodes[static_cast<size_t>(i)];
            lines(member.prefix);
            lines(member.postfix);
        }
    }
    if (grows) --x_->indent;
}

// A field node's occurrences; row above 0 for a grid member's row.
void Writer::field(const XmlNode& node, int row) {
    FieldRecord* f = xml_node_field(node);
    ElementRecord* element = &f->elements[node.instance - 1];
    ItemRef ref{};
    fld_ref_init(&ref);
    if (fld_ref_for_element(&ref, element, 0, REF_READ) == nullptr) {
        fail(XML_E_FAILED);
        return;
    }
    const bool wrapped = (element->input & INPUT_WRAP) != 0;
    if (row > 0) {
        occurrence(node, &ref, row);
    } else if (wrapped) {
        // A word-wrapped field is one text: its first node writes it whole.
        if ((node.flags & XML_NODE_FIRST) != 0) whole_wrapped_text(node, &ref);
    } else {
        const int own = fld_elem_occurrence(element);
        if ((node.flags & XML_NODE_FIRST) != 0) {
            for (int k = 1; k < own && x_->status == 0; ++k) occurrence(node, &ref, k);
        }
        if (x_->status == 0) occurrence(node, &ref, own);
        if ((node.flags & XML_NODE_LAST) != 0 && x_->status == 0) {
            const int last = xml_utf8_has_store(f) ? xml_utf8_count(f) : fld_ref_num_occurs(&ref);
            for (int k = own + 1; k <= last && x_->status == 0; ++k) occurrence(node, &ref, k);
        }
    }
    fld_ref_free(&ref, 0);
}

void Writer::occurrence(const XmlNode& node, ItemRef* ref, int occurrence) {
    lines(node.prefix);
    if (!node.tag.empty()) {
        start_tag(node.tag, xml_node_id(node), occurrence);
        FieldRecord* f = xml_node_field(node);
        if (xml_utf8_has_store(f)) {
            if (const char* text = xml_utf8_get(f, occurrence); text != nullptr) escaped(text, true);
        } else {
            char buffer[REF_VALUE_MAX + 1];
            if (fld_ref_seek(ref, occurrence, REF_READ) == nullptr || fld_ref_get_text(buffer, ref) < 0) {
                fail(XML_E_FAILED);
                return;
            }
            escaped(buffer);
        }
        end_tag(node.tag);
    }
    lines(node.postfix);
}

void Writer::whole_wrapped_text(const XmlNode& node, ItemRef* ref) {
    lines(node.prefix);
    if (!node.tag.empty()) {
        start_tag(node.tag, xml_node_id(node), 1);
        FieldRecord* f = xml_node_field(node);
        if (xml_utf8_has_store(f)) {
            if (const char* text = xml_utf8_get(f, 1); text != nullptr) escaped(text, true);
        } else {
            const int total = fld_ww_length(ref);
            char buffer[kWordWrapPiece + 1];
            for (int at = 0; at < total;) {
                const int n = fld_ww_read(ref, buffer, kWordWrapPiece + 1, at);
                if (n <= 0) {
                    fail(XML_E_FAILED);
                    return;
                }
                escaped(std::string_view(buffer, static_cast<size_t>(n)));
                at += n;
            }
        }
        end_tag(node.tag);
    }
    lines(node.postfix);
}

// The last text export's result, owned here until the next one.
std::string g_result;

// Builds and writes the document of an object into *out: the status.
int export_document(ObjectId id, std::string* out) {
    XmlExport x;
    if (xml_tree_build(&x, id) < 0) return x.status;
    Writer w(&x);
    w.document();
    if (x.status == 0) *out = std::move(w.out());
    return x.status;
}

const char* export_text(ObjectId id) {
    std::string document;
    if (export_document(id, &document) != 0 || document.empty()) return nullptr;
    g_result = std::move(document);
    return g_result.c_str();
}

int export_file(const char* file_name, ObjectId id) {
    if (file_name == nullptr || file_name[0] == '\0') return XML_E_FAILED;
    std::string document;
    const int status = export_document(id, &document);
    if (status != 0 || document.empty()) return status;
    return sys_write_file_replace(file_name, document.data(), document.size()) == 0 ? 0 : XML_E_FAILED;
}

}  // namespace

int xml_export_document(ObjectId id, std::string* out) { return export_document(id, out); }

extern "C" {

char* sm_xml_export(void) { return const_cast<char*>(export_text(PR_CURSCREEN)); }
char* sm_n_xml_export(const char* name) { return const_cast<char*>(export_text(xml_id_of_name(name))); }
char* sm_obj_xml_export(int id) { return const_cast<char*>(export_text(id)); }

int sm_xml_export_file(const char* file_name) { return export_file(file_name, PR_CURSCREEN); }
int sm_n_xml_export_file(const char* file_name, const char* name) {
    return export_file(file_name, xml_id_of_name(name));
}
int sm_obj_xml_export_file(const char* file_name, int id) { return export_file(file_name, id); }

}  // extern "C"
