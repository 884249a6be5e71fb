// Web data: the web properties of a report's pages and items (links, scripts,
// markup, attributes) that the HTML driver writes and report metafiles carry.
//
// A report run makes the page web data from its report form when it opens the
// form and frees it when it closes it. The web properties come from the
// web-deployment vocabulary, which this runtime does not have yet: a form
// gives no web data (null) until it does.
//
// One thread.
#pragma once

#include "report/rwhandle.h"

struct WebData;

// The page web data of a report form; null when the form gives none.
WebData* webdata_from_report(RwHandle form);
// Frees web data; null is ignored (the HTML driver's, report/rwhtml.cpp).
void webdata_free(WebData* data);
