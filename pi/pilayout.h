// The layout pass of a form.
#pragma once

// Lays the form's screen out; -2 without a window, 1 when a layout changed,
// else 0 (-1 out of memory).
int pi_form_layout(void* form);
