// Local print: the character image of the whole display (every window as the
// display shows it, upper windows over lower ones, and the status line) is
// written to a temporary text file, which goes to the print command of the
// set-up (SMLPRINT). The key sources run it for the LP key.
//
// The file holds a line of '-' as wide as the display, each display line,
// another line of '-', then the status line; every line ends in a line feed.
// Cells of non-display (BLANK) text are written as blanks.
//
// The print command is a format with exactly one "%s" ("%%" stands for a '%'):
// the file name goes in quoted for the place "%s" stands in (bare: one
// single-quoted shell word; inside the command's own double or single quotes:
// escaped for them), so that the command receives exactly the name, and the
// command (at most 255 characters) runs through the device hook. A command of any other
// shape, or one that would be longer, is not run: the user is told where the
// file is (message SM_LPRINT), as when no command is set, and the file stays.
//
// One thread.
#pragma once

#include <string>

constexpr int SM_LPRINT = 32848;        // "output written to %s"
constexpr int SM_LPRINT_NOFILE = 32840; // the temporary file cannot be opened
constexpr size_t LPRINT_COMMAND_MAX = 255;

// Writes the display image to a new temporary file and hands it over.
void lclprint_screen();
// Hands a file (or, for the database interface's PRINT statement, a text) to
// the print command: runs the command and answers its result, or shows
// SM_LPRINT with the name and answers -1 when there is no usable command.
int lclprint_hand_over(const char* file_name);
// The command text for a print command format and a file name: true with
// *command set when the format holds exactly one "%s" and no other conversion
// and the result fits LPRINT_COMMAND_MAX; false otherwise.
bool lclprint_command(const char* format, const char* file_name, std::string* command);
