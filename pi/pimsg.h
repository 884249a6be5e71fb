// Message dialog, status line and help of the presentation layer.
#pragma once

// Opens the message dialog for the screen manager's display request; 0 or -1.
int pi_msgdlg_open(void* request);
int pi_msgdlg_close();
int pi_status_refresh(int flag);
int pi_status_position_text(void* request);
int pi_help_editor_switch(int on);
