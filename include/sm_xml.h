/* XML export and import of screens.
 *
 * A screen's document takes its shape from the properties xml_tag,
 * xml_attributes, xml_prefix and xml_postfix of the screen and its objects;
 * objects without them are left out. Documents are UTF-8; values are
 * converted from and into the application's code set (property codeset).
 *
 * The text exports return the document in a buffer owned by the exporter,
 * replaced by the next text export, or null on failure. The file exports and
 * the imports return 0, the negative object id they were given, -1 (a read,
 * write or parse failure, or XML support missing), -2 (no memory), -4 (the
 * object is not a screen that can be exported or imported into) or, for the
 * imports, -11 (an attribute text longer than 252 bytes). The plain forms
 * work on the current screen; the n forms name the screen (sm_prop_id). */
#ifndef SM_XML_H
#define SM_XML_H

#ifdef __cplusplus
extern "C" {
#endif

char* sm_xml_export(void);
char* sm_n_xml_export(const char* name);
char* sm_obj_xml_export(int id);
int sm_xml_export_file(const char* file_name);
int sm_n_xml_export_file(const char* file_name, const char* name);
int sm_obj_xml_export_file(const char* file_name, int id);

int sm_xml_import(const char* document);
int sm_n_xml_import(const char* name, const char* document);
int sm_obj_xml_import(int id, const char* document);
int sm_xml_import_file(const char* file_name);
int sm_n_xml_import_file(const char* name, const char* file_name);
int sm_obj_xml_import_file(int id, const char* file_name);

#ifdef __cplusplus
}
#endif

#endif
