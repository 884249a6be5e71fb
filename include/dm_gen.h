/* The SQL generator for applications and transaction models: the SQL-info
 * record of the current table view, the statements made from it, and the
 * functions that change a SELECT between its build and its run.
 *
 * A transaction model reads rows with dm_gen_sql_info(DM_GEN_SELECT, ...),
 * lets the application edit the record (dm_gen_change_...), then
 * dm_exec_sql(DM_GEN_BUILD_SELECT, cursor), dm_exec_sql(DM_GEN_PERFORM_SELECT,
 * cursor) and dm_free_sql_info(DM_GEN_SELECT). It writes rows with the
 * DECLARE requests once per save and the EXEC requests once per row. Every
 * statement goes through sm_tm_dbms.
 *
 * Functions return 0 or a negative TM error code (sm_tm.h) unless said
 * otherwise. One thread. */
#ifndef DM_GEN_H
#define DM_GEN_H

#ifdef __cplusplus
extern "C" {
#endif

/* Requests of dm_gen_sql_info, dm_exec_sql and dm_free_sql_info (the Zel
 * constants SELECT, DECLARE_DELETE, ... carry the same values). */
enum {
    DM_GEN_SELECT = 1, DM_GEN_DECLARE_DELETE = 2, DM_GEN_DECLARE_INSERT = 3, DM_GEN_DECLARE_UPDATE = 4,
    DM_GEN_EXEC_DELETE_NBR = 5, DM_GEN_EXEC_DELETE_OCC = 6, DM_GEN_EXEC_INSERT = 7, DM_GEN_EXEC_UPDATE = 8,
    DM_GEN_DECLARE_DELETE_NBR = 9, DM_GEN_DECLARE_DELETE_OCC = 10, DM_GEN_BUILD_SELECT = 11,
    DM_GEN_PERFORM_SELECT = 12, DM_GEN_VALIDATE = 13, DM_GEN_BUILD_VALIDATE = 14,
    DM_GEN_PERFORM_VALIDATE = 15, DM_GEN_CHECK_PKEY = 16
};
/* List modes of the editing functions. */
enum { DM_GEN_REPLACE_ALL = 1, DM_GEN_APPEND = 2, DM_GEN_PREPEND = 3 };
/* Sort directions. */
enum { DM_GEN_ASC_SORTED = 1, DM_GEN_DESC_SORTED = 2, DM_GEN_UNSORTED = 3 };
/* Relativity of a bind value's occurrence. */
enum { DM_GEN_ABSOLUTE_OCCUR = 0, DM_GEN_RELATIVE_TO_PARENT = 1, DM_GEN_RELATIVE_TO_CHILD = 2 };

/* SELECT builds the current table view's record (replacing an older one);
 * DM_GEN_VALIDATE the validation record; DM_GEN_CHECK_PKEY the duplicate-key
 * record of the current table view. Other requests do nothing. The cursor
 * name is not consulted. */
int dm_gen_sql_info(int request, const char* cursor);
/* Frees the current table view's record (DM_GEN_SELECT) or the validation
 * record (DM_GEN_VALIDATE). 0. */
int dm_free_sql_info(int request);
/* Runs a request on the current table view with the cursor: the DECLARE and
 * EXEC requests of INSERT, UPDATE and DELETE, BUILD_ and PERFORM_SELECT,
 * BUILD_ and PERFORM_VALIDATE; -10 for any other request. */
int dm_exec_sql(int request, const char* cursor);

/* Editing functions: each changes the current table view's record; the
 * first argument is not consulted. 0; -2 for a mode other than 1, 2 or 3;
 * -1 for any other failure (no record among them). */
int dm_gen_change_select_list(const char* unused, const char* expression, const char* name, int mode);
int dm_gen_change_execute_using(const char* unused, const char* name, const char* value, int occurrence,
                                int relativity, int mode);
int dm_gen_change_select_from(const char* unused, const char* table, const char* alias, int mode);
int dm_gen_change_select_where(const char* unused, const char* text, int mode);
int dm_gen_change_select_group_by(const char* unused, const char* text, int mode);
int dm_gen_change_select_having(const char* unused, const char* text, int mode);
int dm_gen_change_select_order_by(const char* unused, const char* name, int direction, int mode);
/* Replaces the suffix (null removes it). 0, -1 without a record, SM_MALLOC. */
int dm_gen_change_select_suffix(const char* unused, const char* text);
/* Replaces the suffix of the current table view's record: 0, DM_TM_INTERNAL
 * without a record, SM_MALLOC. */
int dm_gen_set_select_suffix(const char* text);
/* The alias of a table view in generated SQL: the text after its name's last
 * "."; a rotating temporary buffer of the runtime. */
char* dm_gen_get_tv_alias(const char* name);

/* Process-wide switches: each takes any non-zero argument as 1 and returns
 * the previous setting. */
int dm_set_empty_is_null(int on);
int dm_set_regenerate_sql(int on);
int dm_set_selective_update(int on);
int dm_set_selective_insert(int on);
/* The longest bind name (0: no limit): set when length >= 0; returns the
 * previous value. */
int sm_tm_set_max_bind_name_len(int length);

#ifdef __cplusplus
}
#endif

#endif
