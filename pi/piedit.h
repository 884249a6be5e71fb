// In-field editing and selections of the presentation layer. Every operation
// takes a field index n, the field number less 1, on the current screen.
#pragma once

struct ElementRecord;

int pi_edit_cut(int field_index);
int pi_edit_copy(int field_index);
// Replaces the selection by the clipboard text (mode 1) or by dragged text.
int pi_edit_paste(int field_index, int mode);
int pi_edit_delete(int field_index, int key);
int pi_edit_select_all(int field_index);
int pi_edit_clear(int field_index);
// The selected length when the selection lies in one occurrence, its start in
// the first word of out; 0 otherwise.
int pi_edit_single_selection(int field_index, void* out);
int pi_edit_deselect(int field_index);
// 1 when the key is consumed.
int pi_edit_selection_key(int key, ElementRecord* element);
int pi_edit_wrap_key(int key, ElementRecord* element);
