// Web data: the web properties of a report's pages and items (links, scripts,
// markup, attributes) that the HTML driver writes and report metafiles carry.
//
// A report run makes the page web data from its report form when it opens the
// form and frees it when it closes it; each item takes the web data of the
// widget, label or box that makes it. The values come from the web-deployment
// vocabulary through the property interface.
//
// One thread.
#pragma once

#include "report/rwhandle.h"

struct WebData;

struct ScreenObject;

// The page web data of a report form: the report screen's head markup, body
// attributes, load and unload handlers and script lines; null when it has
// none.
WebData* webdata_from_report(RwHandle form);
// The web data of an item's widget, label or box (a chart box also gives its
// size and background colour); null when it has none.
WebData* webdata_from_widget(ScreenObject* object);
// Frees web data; null is ignored (the HTML driver's, report/rwhtml.cpp).
void webdata_free(WebData* data);
