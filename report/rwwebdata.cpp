// Web data; see rwwebdata.h.
#include "report/rwwebdata.h"

WebData* webdata_from_report(RwHandle) { return nullptr; }
