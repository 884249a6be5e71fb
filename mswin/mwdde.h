// The DDE links of fields and the DDE server's notices of changed fields.
//
// The driver's DDE client and server come later; until then a field's link
// is never connected (the link record stays zero), releasing one does
// nothing and no server is told of changes.
#pragma once

struct FieldDriverRecord;
struct ScreenRecord;

// Connects the field's hot link (op 1024, occurrence 1 of a linked field):
// the conversation list, or null when none was made.
void* mw_dde_link_make(FieldDriverRecord* record, const char* field_name, ScreenRecord* screen);
// Forgets the element's link when its creation request is released.
void mw_dde_link_remove(FieldDriverRecord* record, int field_number, ScreenRecord* screen);
// Tells the DDE server that a field of a screen changed (op 1038).
void mw_dde_post_advise(ScreenRecord* screen, int field_number);
