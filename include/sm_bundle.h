/* Bundles: named, process-wide packages of data items that one screen or
 * procedure sends and another receives later.
 *
 * Each item is an ordered list of occurrences (texts). Names compare exactly; a
 * null name is the unnamed bundle "". Only the newest bundles are kept (ten
 * unless the keep limit says otherwise). Results: 0, -1 not found or another
 * failure (the bundle error, bnd_last_error, tells which), -2 no memory. */
#ifndef SM_BUNDLE_H
#define SM_BUNDLE_H

#ifdef __cplusplus
extern "C" {
#endif

/* "[APPEND] [BUNDLE name] DATA item, item ..." */
int sm_send(const char* text);
/* "[KEEP] [BUNDLE name] [ITEM n] DATA target, target ..." */
int sm_receive(const char* text);

/* Replaces any bundle of that name by a new empty one at the head of the list. */
int sm_create_bundle(const char* name);
int sm_free_bundle(const char* name);
/* 1 when the bundle exists, else 0. */
int sm_is_bundle(const char* name);
int sm_append_bundle_item(const char* name);
/* Appends text (null: "") as a new occurrence of item (from 1). */
int sm_append_bundle_data(const char* name, int item, const char* text);
int sm_append_bundle_done(const char* name);
/* The number of items, or of an item's occurrences; -1 when missing. */
int sm_get_bundle_item_count(const char* name);
int sm_get_bundle_occur_count(const char* name, int item);
/* The occurrence's text inside the bundle, valid until the bundle changes;
 * null when bundle, item or occurrence (1 .. count) is missing. */
char* sm_get_bundle_data(const char* name, int item, int occurrence);
/* With a non-empty name the name of the next older bundle (null at the end or
 * when the name is not there); with null or "" the newest bundle's name. The
 * text belongs to the bundle. */
char* sm_get_next_bundle_name(const char* name);

#ifdef __cplusplus
}
#endif

#endif
