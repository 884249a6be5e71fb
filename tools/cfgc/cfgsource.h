// Text sources of the runtime's configuration files: set-up files, video files,
// key files and the font and colour file.
//
// Every source is read line by line. A "#" outside quotes starts a comment that
// runs to the end of the line; blank lines are ignored. A line is made of
// tokens separated by blanks:
//   - a quoted text "..." in which \E and \e stand for ESC, \a \b \t \n \r \f \v
//     for those control characters, \\ and \" for themselves, \xHH (one or two
//     hex digits) for that byte, and \0 for a NUL byte where a value may hold
//     one (video entries only);
//   - "=";
//   - a word: any other run of characters without blanks, quotes, "=" or "#"
//     (names, numbers such as 24, -3 or 0x1F, key names such as Ctrl-x).
//
// Set-up source:
//   SMPATH = "/apps/lib"               a set-up variable by name
//   SMVIDEO = "(xterm|vt220)a.bin" "()b.bin"
//            "()c.bin"                 a line of texts continues the value above
//   string 7 = "start"                 a string option by index
//   startup 19 = "value"               a start-up value by index
//   option 33 = 2                      a behaviour option (-32767 to 32767)
// Every quoted text is one alternative of the value (one text of its multi-text).
//
// Video source:
//   lines = 24                         an entry by name (see video.h) or number 0-81
//   cursor_move = "\E[%1;%2H"
//   attributes = u16 0x10f8 0 0 0 0 0 0 0
//   char 32-126 = 0 same               character table entries: set, byte to send
//   char 0x80 = 1 "l"                  ("same": the character itself)
// An entry's value is a sequence of items: quoted texts, bytes (0-255) and
// "u16 N" for a big-endian 16-bit word.
//
// Key source:
//   timeout 5                          the sequence time-out in tenths of a second
//   set wordwrap                       starts a named set of keys
//   XMIT "\r" "\EOM" label "Enter"     a key (name or number), its sequences and label
//
// Colour and font source:
//   colour red 4 alias rouge           a named colour, its value, an optional alias
//   map 0x01 0 7 white                 a colour-map entry: key, kind, value, [name]
//   style 2 single                     a box style: number, name
//   family display                     starts a font family; then, for it:
//   sizes 8 10 12
//   default_face Courier
//   second_name ""
//   default_size 10
//   reserved 0
//   face Courier device "Courier New" flags 0x2 sizes 10 12
// Names may be words or quoted texts.
#pragma once

#include <string>
#include <vector>

#include "foundation/colorfile.h"
#include "foundation/keyfile.h"
#include "foundation/setup.h"
#include "foundation/video.h"

// The first fault of a source, as "file:line: what".
struct CfgError {
    std::string text;
};

// Each parser reads the source text (named path in reports) into its content.
// False with *error set at the first bad line.
bool cfg_parse_setup(const std::string& path, const std::string& text, SetupFileContent* out, CfgError* error);
bool cfg_parse_video(const std::string& path, const std::string& text, VideoFileContent* out, CfgError* error);
bool cfg_parse_keys(const std::string& path, const std::string& text, KeyFileContent* out, CfgError* error);
bool cfg_parse_colours(const std::string& path, const std::string& text, ColourFileContent* out,
                       CfgError* error);
