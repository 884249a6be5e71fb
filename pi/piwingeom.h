// Geometry of form windows: position, size and scrolling of a form's window.
#pragma once

int pi_form_position_text(int property, void* request);
