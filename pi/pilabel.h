// Presentation labels: the PiLabel object of a static text of a screen.
#pragma once

struct TextArea;
struct PiLabel;

int pi_label_queue_create(TextArea* label);
int pi_label_forget(TextArea* label);
int pi_label_colors_check(TextArea* label);
int pi_label_size_changed(TextArea* label);
int pi_label_text_changed(TextArea* label);
