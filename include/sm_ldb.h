/* Local data blocks: screens loaded only to hold named values, and the
 * transfer of those values to and from the screens that have fields of the
 * same names.
 *
 * A block is addressed by its screen name or by its handle (a positive object
 * id, never reused while the block lives). Results: 0; -1 no such block, item
 * or a bad argument; -2 no block loaded, unknown block for the get and put
 * families, or no memory. */
#ifndef SM_LDB_H
#define SM_LDB_H

#ifdef __cplusplus
extern "C" {
#endif

/* State codes. */
enum { LDB_FIRST = 0, LDB_FORM = 1, LDB_ACTIVE = 2, LDB_READ_ONLY = 3 };

/* Unloads every block, then loads the libraries named by SMLDBLIBNAME and the
 * screens named by SMLDBNAME as active blocks; 0. */
int sm_ldb_init(void);
/* Loads a screen (null or "": "ldb") as a new, inactive block: its handle, or
 * -1 when the screen cannot be opened. */
int sm_ldb_load(const char* name);
int sm_ldb_unload(const char* name);
int sm_ldb_h_unload(int handle);
/* 1 when the state is on, 0 off; -1 no block or a bad code. */
int sm_ldb_state_get(const char* name, int state);
int sm_ldb_h_state_get(int handle, int state);
/* 0 changed, 1 already so; -1 no block or a bad code. */
int sm_ldb_state_set(const char* name, int state, int on);
int sm_ldb_h_state_set(int handle, int state, int on);
int sm_ldb_is_loaded(const char* name);
int sm_ldb_handle(const char* name);
/* The block's screen name (the block's own text), or null. */
char* sm_ldb_name(int handle);
/* The next block further down the list loaded under the same name: its handle,
 * -1 none, -2 unknown handle. */
int sm_ldb_next_handle(int handle);
int sm_ldb_get_active(void);
int sm_ldb_get_inactive(void);
int sm_ldb_get_next_active(int handle);
int sm_ldb_get_next_inactive(int handle);
int sm_ldb_push(void);
int sm_ldb_pop(void);
/* 1 lookups of block entries on, 0 off; the previous setting. */
int sm_dd_able(int on);
int sm_n_ldb_fldno(const char* field_name, const char* block_name);
int sm_n_ldb_h_fldno(const char* field_name, int handle);

/* Get: the length copied into buffer; -1 the item does not resolve; -2 the
 * block is unknown or none is loaded. A null block name with handle 0 tries
 * every block in list order. */
int sm_ldb_getfield(char* buffer, int field_number, const char* block_name);
int sm_n_ldb_getfield(char* buffer, const char* field_name, const char* block_name);
int sm_o_ldb_getfield(char* buffer, int field_number, int occurrence, const char* block_name);
int sm_i_ldb_getfield(char* buffer, const char* field_name, int occurrence, const char* block_name);
int sm_ldb_h_getfield(char* buffer, int field_number, int handle);
int sm_n_ldb_h_getfield(char* buffer, const char* field_name, int handle);
int sm_o_ldb_h_getfield(char* buffer, int field_number, int occurrence, int handle);
int sm_i_ldb_h_getfield(char* buffer, const char* field_name, int occurrence, int handle);
/* Put: 0 written; -1 the item does not resolve; -2 as for get. */
int sm_ldb_putfield(int field_number, const char* block_name, const char* text);
int sm_n_ldb_putfield(const char* field_name, const char* block_name, const char* text);
int sm_o_ldb_putfield(int field_number, int occurrence, const char* block_name, const char* text);
int sm_i_ldb_putfield(const char* field_name, int occurrence, const char* block_name, const char* text);
int sm_ldb_h_putfield(int field_number, int handle, const char* text);
int sm_n_ldb_h_putfield(const char* field_name, int handle, const char* text);
int sm_o_ldb_h_putfield(int field_number, int occurrence, int handle, const char* text);
int sm_i_ldb_h_putfield(const char* field_name, int occurrence, int handle, const char* text);

/* Fetch every named field of the current screen from the active blocks
 * (keep_modified non-zero: occurrences the user changed keep their values); 0. */
int sm_allget(int keep_modified);
/* Store every named field of the current screen into the active, writable
 * blocks; 0, or -3 when a write failed. */
int sm_lstore(void);
/* One field of the current screen from or into one block: 0; -1 the field does
 * not resolve; -2 lookups off or no entry of its name in the block; -3 a write
 * failed; -4 no such block. */
int sm_h_ldb_fld_get(int keep_modified, int handle, int field_number);
int sm_n_ldb_fld_get(int keep_modified, const char* block_name, int field_number);
int sm_h_ldb_n_fld_get(int keep_modified, int handle, const char* field_name);
int sm_n_ldb_n_fld_get(int keep_modified, const char* block_name, const char* field_name);
int sm_h_ldb_fld_store(int handle, int field_number);
int sm_n_ldb_fld_store(const char* block_name, int field_number);
int sm_h_ldb_n_fld_store(int handle, const char* field_name);
int sm_n_ldb_n_fld_store(const char* block_name, const char* field_name);

#ifdef __cplusplus
}
#endif

#endif
