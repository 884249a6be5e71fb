// Web data; see rwwebdata.h. webdata_free is the HTML driver's (rwhtml.cpp).
#include "report/rwwebdata.h"

WebData* webdata_from_report(RwHandle) { return nullptr; }
