// The XML functions offered by name to Zel and control strings.
#pragma once

// Installs the prototyped entries of the XML export files and the imports
// (kind 20). Start-up calls it once.
void xml_functions_install();
