// The XML functions offered by name; see xmlfuncs.h.
#include "integration/xmlfuncs.h"

#include "foundation/funclist.h"
#include "sm_install.h"
#include "sm_xml.h"

namespace {

constexpr unsigned char kXmlInt = IF_PROTOTYPED;

// The letters in parentheses follow the C parameters in order, s for a const char* and i for an
// int. The object forms differ: sm_obj_xml_export_file takes the file name before the id, (s,i),
// while both sm_obj imports take the id first, (i,s).
const InstalledFunction kXmlFunctions[] = {
    {"sm_xml_export_file(s)", ifunc_of(sm_xml_export_file), 0, kXmlInt, 0, 0},
    {"sm_n_xml_export_file(s,s)", ifunc_of(sm_n_xml_export_file), 0, kXmlInt, 0, 0},
    {"sm_obj_xml_export_file(s,i)", ifunc_of(sm_obj_xml_export_file), 0, kXmlInt, 0, 0},
    {"sm_xml_import(s)", ifunc_of(sm_xml_import), 0, kXmlInt, 0, 0},
    {"sm_n_xml_import(s,s)", ifunc_of(sm_n_xml_import), 0, kXmlInt, 0, 0},
    {"sm_obj_xml_import(i,s)", ifunc_of(sm_obj_xml_import), 0, kXmlInt, 0, 0},
    {"sm_xml_import_file(s)", ifunc_of(sm_xml_import_file), 0, kXmlInt, 0, 0},
    {"sm_n_xml_import_file(s,s)", ifunc_of(sm_n_xml_import_file), 0, kXmlInt, 0, 0},
    {"sm_obj_xml_import_file(i,s)", ifunc_of(sm_obj_xml_import_file), 0, kXmlInt, 0, 0},
};

}  // namespace

void xml_functions_install() {
    // Derived from the array, so an added row is counted without another edit; it is a variable
    // because sm_install is handed its address.
    int count = static_cast<int>(sizeof kXmlFunctions / sizeof kXmlFunctions[0]);
    sm_install(IK_PROTO_FUNCS, kXmlFunctions, &count);
}
