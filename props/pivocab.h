// The presentation property vocabulary (id base 3072): sizes and positions in
// presentation measures, anchors and resizing rules, pixmaps, window styles
// of screens, region layout of boxes, ActiveX control settings, and the
// application's toolbar and tooltip settings.
//
// Almost every value is an add-in attribute of the object (props/attrlist.h):
// numbers below 128 are texts, 128 to 159 flags. Every change is announced to
// the presentation layer with control operation 3081 and the attribute
// number. Measures are stored with '.' as the decimal point and shown with
// the locale's. Some rows share ids with the core vocabulary (title, height,
// width, start_row .. end_column, resizeable); they are tried first and
// answer PR_E_PROP where the core rows are to answer: height, width and the
// corner rows only apply on screens that the presentation layer laid out in
// its own measures (layout mode 3).
//
// The tables, in registration order:
//    1- 2  application: toolbar rows; title, row margin, message-box width
//          and the tooltip rows
//    3- 7  screen: window state; add-in rows; size; position; shrinking
//    8-11  widget: masked rows; position; anchors; ActiveX rows
//   12-14  static label: add-in rows; position; anchors
//   15-18  box: masked rows; position; anchors; shrinking
//   19     splitter: resizeable
#pragma once

#include <string>

#include "props/propapi.h"

// Registers the vocabulary; later calls do nothing. 0, or -1 when the
// registry refused it.
int pr_pi_register();
// The name table, sorted by bytes and ended by a null name, and the handler
// tables, ended by an entry with null rows.
const PropName* pr_pi_names();
const PropHandlerTable* pr_pi_tables();

// A measure text as stored ('.' the decimal point) shown with the decimal
// point given, and back; only the first point changes, an empty text stays.
std::string pr_measure_shown(const char* stored, char point);
std::string pr_measure_stored(const char* shown, char point);
