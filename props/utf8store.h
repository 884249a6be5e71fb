// The utf8_data store of a field: the UTF-8 text each occurrence came with
// from an XML import, kept so that a later export writes characters that the
// application's code set cannot hold.
//
// The store is the field's extension record 13: an array of owned text copies
// (null for none), the number in use (the highest occurrence set) and the
// capacity. The field's flag word carries WIDGET_UTF8_DATA while the store
// exists and WIDGET_XML_IMPORTING while an import fills the field; a store
// lives until the field's value is next changed by anything but the import,
// whose put paths call xml_utf8_data_clear.
//
// One thread.
#pragma once

struct FieldRecord;

// Stores the text of an occurrence (0 counts as 1): an empty or null text
// stores none, any other a copy. The store is made when missing, with room
// for the field's elements, but at least 10 and the occurrence when the field
// scrolls, and at least the occurrence; a full store grows to the occurrence
// plus 10. 0, or -2 when memory runs out (nothing changes then).
int xml_utf8_set(FieldRecord* field, int occurrence, const char* text);
// The text of an occurrence (0 counts as 1), or null beyond the number in use
// or without a store. Valid until the store changes.
const char* xml_utf8_get(const FieldRecord* field, int occurrence);
// The number in use, lowered past trailing empty texts (the store keeps the
// lowered number); 0 without a store.
int xml_utf8_count(FieldRecord* field);
// Whether the field has a store.
bool xml_utf8_has_store(const FieldRecord* field);
// Frees the store unless an import is filling the field; the field's value
// was rewritten. Returns the field.
FieldRecord* xml_utf8_data_clear(FieldRecord* field);
// Frees the store whatever the field's state: the field goes away.
void xml_utf8_data_free(FieldRecord* field);
// The item-count hook of the property interface: the number in use of a
// widget, -1 for other kinds of object.
int xml_utf8_count_object(int kind, void* object);
