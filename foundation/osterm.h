// The screen manager's character output to the terminal.
//
// Characters go to the output filter hook (when installed) and then to the
// device hook, the terminal-I/O hook of the presentation layer or of the POSIX
// terminal (see foundation/oshooks.h). Nothing is written while display output
// is suspended.
#pragma once

// Writes one character: nothing while display output is suspended; else the
// output filter hook is offered it (operation 2) and, unless it answers 0, the
// device hook writes it (operation 2).
void dev_putc(int c);
// As dev_putc, but the character-output function of hook slot 3 is offered the
// character first; a non-zero answer means it has written it.
void dev_putc_filtered(int c);
// dev_putc for each character of text.
void dev_puts(const char* text);
// Flushes: output filter hook operation 3, then device hook operation 3.
void dev_flush();
