/* The database interface for applications: cursors and fetching, SQL
 * statements run at once, SQL literals and binary buffers.
 *
 * A cursor holds one statement of a connection. DBMS statements declare and
 * execute cursors (DECLARE CURSOR c FOR SELECT ..., EXECUTE c USING ...);
 * the rows of a select are moved page by page into the fields, variables and
 * "@" values named like its columns, and CONTINUE, CONTINUE_UP, CONTINUE_TOP
 * and CONTINUE_BOTTOM page through them. dm_sql runs one SQL statement on the
 * connection's default cursor.
 *
 * Binary buffers are named stores of binary values (BINARY statement); each
 * occurrence is created on demand and holds up to the buffer's length in
 * bytes. Pointers returned by dm_bin_create_occur and dm_bin_get_occur belong
 * to the database interface and stay valid until the occurrence or the buffer
 * is deleted.
 *
 * Functions return 0 or a message number (dm_dbi.h) unless stated. One
 * thread. */
#ifndef DM_SQL_H
#define DM_SQL_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Cursors and fetching ---- */

/* 1 when a cursor of that name exists (null, empty or "default_cursor": the
 * default cursor of the current engine's statement connection). */
int dm_is_cursor(const char* name);
/* The name of the cursor's connection (null or empty: the current engine's
 * default connection) and of its engine (null or empty: the current
 * engine), in a rotating temporary buffer of the runtime; "" when none. */
char* dm_cursor_connection(const char* name);
char* dm_cursor_engine(const char* name);
/* 1 when the cursor exists and belongs to the current engine's default
 * connection. */
int dm_cursor_consistent(const char* name);
/* Copies the engine's native statement handle of the cursor into buffer
 * when its size is size: 0; -1 null buffer; -2 unknown cursor; -3 no handle;
 * -4 the handle has another size. */
int dm_get_db_cursor_handle(const char* name, void* buffer, int size);
/* Rows asked of the engine in one fetch (at most 1000; n > 0 sets it) and
 * rows fetched at most for a page whose targets have no occurrence limit (n >
 * 0 sets it). Both return the value in force; 1000 each at first. */
int dm_set_max_rows_per_fetch(int n);
int dm_set_max_fetches(int n);

/* ---- SQL run at once ---- */

/* Runs an SQL statement on the current connection's default cursor through
 * the full statement path (colon expansion, WITH prefix, status posting): a
 * select fills the fields named like its columns. The posted result, as
 * dm_dbms. */
int dm_sql(const char* text);
/* dm_sql without colon expansion. */
int dm_sql_noexp(const char* text);

/* ---- SQL literals ---- */

/* Formats text as an SQL literal of type (2 to 8, 17, 18, 19; 0x20 asks for
 * the NULL literal) for the named engine (null or empty: the current one);
 * date types (18) need edit, a date-time edit. The literal is copied into
 * buffer, cut to *length - 1 characters and terminated; *length returns its
 * full length. 0; -1 no such engine; -2 no buffer, *length below 1, an
 * unsupported type or a date without edit; -3 the value could not be
 * formatted. */
int dm_expand(const char* engine, const char* text, int type, char* buffer, int* length, const char* edit);
/* Switches the binding of empty numeric values as "0" (on nonzero); returns
 * the previous setting. Off at start. */
int dm_convert_empty(int on);

/* Routes the BLOB transfer named field (declared here, in mode FUNCTION,
 * when there is none) through the multi-line-text filter
 * "dm_blob_mlt_filter" into the word-wrapped field mlt. 0; -1 for an empty
 * or equal name, an engine without BLOB transfers or no current transfer
 * afterwards; DM_BAD_ARGS for a field name that names no item or gives an
 * occurrence; or the declaration's failure. */
int dm_blob_set_mlt(const char* mlt, const char* field);

/* ---- Binary buffers ---- */

/* The data of occurrence (from 1) of the named buffer, created empty when it
 * has none; null for an unknown name, an occurrence out of range or no
 * memory. */
void* dm_bin_create_occur(const char* name, int occurrence);
/* The same without creating: null when the occurrence has no storage. */
void* dm_bin_get_occur(const char* name, int occurrence);
/* Frees the occurrence's storage. The result carries no meaning. */
int dm_bin_delete_occur(const char* name, int occurrence);
/* The data length of an occurrence; 0 when it has none. */
int dm_bin_get_dlength(const char* name, int occurrence);
/* Sets the data length of an existing occurrence, at most the buffer length
 * (a negative length counts as larger). Nothing for a missing occurrence. */
int dm_bin_set_dlength(const char* name, int occurrence, int length);
/* The buffer's length per occurrence and its occurrence count; 0 for an
 * unknown name. */
int dm_bin_length(const char* name);
int dm_bin_max_occur(const char* name);

#ifdef __cplusplus
}
#endif

#endif
