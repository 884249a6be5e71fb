// The XML export of screens inside the runtime; the exported family is in
// include/sm_xml.h.
#pragma once

#include <string>

#include "sm_screen.h"

// Writes the document of the screen an id of the exported interface names
// into *out. The status: 0 (an empty *out when no object takes part), the
// negative id itself, -1 a read failure, -4 an object that cannot be
// exported.
int xml_export_document(ObjectId id, std::string* out);
