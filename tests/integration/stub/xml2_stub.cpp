// A stand-in "libxml2" that lacks one of the functions the XML import needs
// (xmlXPathFreeObject). Built under the real library's file name in a folder
// of its own, which a child test process puts first on its library path.
#include <cstdlib>

extern "C" {

__attribute__((visibility("default"))) void (*xmlFree)(void*) = std::free;
__attribute__((visibility("default"))) void xmlFreeDoc(void*) {}
__attribute__((visibility("default"))) void* xmlNodeGetContent(const void*) { return nullptr; }
__attribute__((visibility("default"))) void* xmlParseFile(const char*) { return nullptr; }
__attribute__((visibility("default"))) void* xmlParseMemory(const char*, int) { return nullptr; }
__attribute__((visibility("default"))) void* xmlXPathEvalExpression(const void*, void*) { return nullptr; }
__attribute__((visibility("default"))) void xmlXPathFreeContext(void*) {}
__attribute__((visibility("default"))) void* xmlXPathNewContext(void*) { return nullptr; }

}  // extern "C"
