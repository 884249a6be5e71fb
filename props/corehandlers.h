// Handlers of the core vocabulary (props/corevocab.h lists the tables they
// serve). Each takes the request of the dispatcher and answers 0 with the
// value left in the request, PR_E_PROP when the property does not apply to
// the object at hand, or another PR_E_ code.
#pragma once

#include "props/propapi.h"

// Identity: the object's id in the C registry; the reported widget type.
int pr_id_get(PropRequest* request);
int pr_widget_type_get(PropRequest* request);
// The reported widget type of an object (PV_ numbering), or PR_E_PROP.
int pr_widget_type_of(int kind, void* object);
// Names: attribute 1 of the object; the name setter of widgets, groups, table
// views, boxes and labels; the synchronised group's.
int pr_name_get(PropRequest* request);
int pr_name_set_object(PropRequest* request);
int pr_sync_name_set(PropRequest* request);
// c_type, precision and sign of widgets and groups.
int pr_ctype_get(PropRequest* request);
int pr_ctype_set(PropRequest* request);
// card of widgets, labels and boxes.
int pr_card_get(PropRequest* request);
int pr_card_set(PropRequest* request);
// xml_tag: the attribute row, with the setter's check of the tag.
int pr_xml_tag_get(PropRequest* request);
int pr_xml_tag_set(PropRequest* request);
// next_tab_stop and its three companions.
int pr_tab_stop_get(PropRequest* request);
int pr_tab_stop_set(PropRequest* request);
// Selection groups, table views, synchronised groups.
int pr_group_get(PropRequest* request);
int pr_group_set(PropRequest* request);
int pr_table_view_member_get(PropRequest* request);
int pr_sync_get(PropRequest* request);
int pr_sync_set(PropRequest* request);
// Splitters and panes through the frameset hook.
int pr_frameset_get(PropRequest* request);
int pr_frameset_set(PropRequest* request);
// The application's bundle limit.
int pr_max_bundles_get(PropRequest* request);
int pr_max_bundles_set(PropRequest* request);
