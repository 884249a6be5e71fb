// Device contexts, GDI objects and painting. Regions, brushes, pens, bitmaps
// and memory device contexts draw into pixel buffers; window painting comes
// with window surfaces (BeginPaint answers a null device context and WM_PAINT
// is never generated yet).
#pragma once

#include "winsys/types.h"

// Declares a Win32-style drawing interface: the constants, the structures callers fill or read,
// the extern "C" entry points, and inline wrappers that give some functions their unsuffixed
// names. Work flows through handles: a caller creates an object, selects it into a device context,
// draws, puts the previous object back and then deletes its own. Constants are typed inline
// constexpr values rather than macros, so they obey scope and can be included from many sources.
// Structures keep the Win32 field order because callers, resource bytes and callbacks depend on
// the offsets.
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;

// The numbering carries on from COLOR_BTNHIGHLIGHT at 20, so COLOR_ values form one unbroken run
// from 0 to 24 that can index a table.
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
// The 3D names share an index with the button names, so a switch cannot have both COLOR_3DFACE and
// COLOR_BTNFACE as cases: both are 15.
inline constexpr int COLOR_3DFACE = COLOR_BTNFACE;
inline constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
inline constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;

// Region kinds and combination modes.
inline constexpr int ERROR = 0;
// Failure is 0 and an empty region is NULLREGION, 1, so testing a result for nonzero separates
// failure from success but does not say that any area is left.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
// The modes overlap the region kinds in value (RGN_OR and SIMPLEREGION are both 2) and both are
// plain int, so the compiler will not notice one used for the other.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// Object types.
inline constexpr DWORD OBJ_PEN = 1;
// Numbering starts at 1, which leaves 0 free as GetObjectType's answer for a handle it cannot
// identify.
inline constexpr DWORD OBJ_BRUSH = 2;
inline constexpr DWORD OBJ_DC = 3;
inline constexpr DWORD OBJ_METADC = 4;
inline constexpr DWORD OBJ_PAL = 5;
inline constexpr DWORD OBJ_FONT = 6;
inline constexpr DWORD OBJ_BITMAP = 7;
inline constexpr DWORD OBJ_REGION = 8;
inline constexpr DWORD OBJ_METAFILE = 9;
inline constexpr DWORD OBJ_MEMDC = 10;


// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
// One index space covers every kind of stock object: brushes take 0 to 5, pens 6 to 8, fonts 10 to
// 14 and 16 to 17, and DEFAULT_PALETTE 15. The index alone therefore decides what kind of handle
// GetStockObject answers, and a new constant must not reuse a number.
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;

// Brush and pen styles.
inline constexpr UINT BS_SOLID = 0;
// Solid is 0, so a zero-filled LOGBRUSH describes a solid black brush, not an empty one; a hollow
// brush has to be asked for.
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;
inline constexpr UINT BS_HATCHED = 2;
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;
inline constexpr int PS_USERSTYLE = 7;
inline constexpr int PS_ALTERNATE = 8;
// An extended pen style packs four fields into one DWORD. PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_DASH
// is 0x00010201: masking with PS_STYLE_MASK gives 1 (PS_DASH), and with PS_TYPE_MASK gives
// 0x00010000 (PS_GEOMETRIC).
inline constexpr DWORD PS_STYLE_MASK = 0x0000000F;
// Round caps, round joins and the cosmetic type are all 0, so they are what a style means when
// nothing else is set. They cannot be found with a bitwise AND; mask the field and compare it with
// 0.
inline constexpr DWORD PS_ENDCAP_ROUND = 0x00000000;
inline constexpr DWORD PS_ENDCAP_SQUARE = 0x00000100;
inline constexpr DWORD PS_ENDCAP_FLAT = 0x00000200;
inline constexpr DWORD PS_JOIN_ROUND = 0x00000000;
inline constexpr DWORD PS_JOIN_BEVEL = 0x00001000;
inline constexpr DWORD PS_JOIN_MITER = 0x00002000;
inline constexpr DWORD PS_COSMETIC = 0x00000000;
inline constexpr DWORD PS_GEOMETRIC = 0x00010000;
inline constexpr DWORD PS_TYPE_MASK = 0x000F0000;

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    // Pointer-sized because Win32 lets it carry either a hatch index (HS_ values, for BS_HATCHED)
    // or a handle, depending on lbStyle.
    ULONG_PTR lbHatch;
};

struct LOGPEN {
    UINT lopnStyle;
    // A POINT although a pen has a single width: Win32 takes the width from x and ignores y.
    POINT lopnWidth;
    COLORREF lopnColor;
};

// Background modes, binary raster operations and ternary raster operations.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
// Each code is one more than a four-bit truth table, where bit (2 * pen + destination) holds the
// result. R2_COPYPEN is 13, table 1100: the result is 1 exactly when the pen bit is 1. R2_XORPEN
// is 7, table 0110: the result is 1 when pen and destination differ.
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;
// Bits 16 to 23 are the truth table of the operation, found by applying it to pattern 0xF0, source
// 0xCC and destination 0xAA. SRCAND is 0xCC & 0xAA = 0x88, SRCPAINT is 0xCC | 0xAA = 0xEE, and
// PATINVERT is 0xF0 ^ 0xAA = 0x5A.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD MERGECOPY = 0x00C000CA;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
inline constexpr DWORD PATCOPY = 0x00F00021;
// Despite its name this operation reads the source as well: 0xFB is pattern OR NOT source OR
// destination. PATCOPY, PATINVERT, DSTINVERT, BLACKNESS and WHITENESS do not depend on a source,
// so they suit PatBlt, which has no source parameter.
inline constexpr DWORD PATPAINT = 0x00FB0A09;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// An RGB colour has a zero top byte and PALETTEINDEX sets it to 1 (index 5 gives 0x01000005), so
// the all-ones value cannot be mistaken for either.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// A colour naming an entry of the selected palette.
constexpr COLORREF PALETTEINDEX(WORD index) { return 0x01000000u | index; }

// Hatch styles.
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

// Mapping modes.
inline constexpr int MM_TEXT = 1;
// In Win32 modes 2 to 6 fix the size of a logical unit (0.1 mm here, 0.01 mm for MM_HIMETRIC) and
// have y growing upwards, while MM_TEXT counts pixels with y growing downwards. Heights change
// sign when code moves between them.
inline constexpr int MM_LOMETRIC = 2;
inline constexpr int MM_HIMETRIC = 3;
inline constexpr int MM_LOENGLISH = 4;
inline constexpr int MM_HIENGLISH = 5;
inline constexpr int MM_TWIPS = 6;
// This mode and MM_ANISOTROPIC are the ones whose scale comes from SetWindowExtEx and
// SetViewportExtEx. Choose the mode before setting extents, since the Win32 fixed modes ignore
// them.
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

// Device capabilities.
inline constexpr int DRIVERVERSION = 0;
inline constexpr int TECHNOLOGY = 2;
// HORZSIZE and VERTSIZE are in millimetres, HORZRES and VERTRES in pixels; LOGPIXELSX and
// LOGPIXELSY are pixels per logical inch and need not agree with the ratio of the other two.
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMBRUSHES = 16;
inline constexpr int NUMPENS = 18;
inline constexpr int NUMFONTS = 22;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int NUMRESERVED = 106;
inline constexpr int COLORRES = 108;
// An answer to TECHNOLOGY, not a DrawText flag, although it shares both the DT_ prefix and the
// value 1 with DT_CENTER.
inline constexpr int DT_RASDISPLAY = 1;
// The RC_ values are bits of the single RASTERCAPS answer, so test them with a bitwise AND rather
// than by equality.
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_BITMAP64 = 0x0008;
inline constexpr int RC_DI_BITMAP = 0x0080;
inline constexpr int RC_PALETTE = 0x0100;
inline constexpr int RC_DIBTODEV = 0x0200;
inline constexpr int RC_STRETCHBLT = 0x0800;
inline constexpr int RC_STRETCHDIB = 0x2000;

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // Bytes in one row, padding included. Rows are padded to 16 bits, so a 1-bit bitmap 20 pixels
    // wide needs (20 + 15) / 16 * 2 = 4 bytes, not 3. Device-independent rows are padded to 32
    // bits, so the two strides cannot be swapped.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

// RedrawWindow and ScrollWindowEx.
inline constexpr UINT RDW_INVALIDATE = 0x0001;
// Most requests here have a separate opposite bit (RDW_INVALIDATE with RDW_VALIDATE, RDW_ERASE
// with RDW_NOERASE). Leaving out a bit therefore means "no change", which differs from asking for
// the opposite.
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr UINT RDW_NOFRAME = 0x0800;
// These belong to ScrollWindowEx and must not be mixed with the SW_ values that ShowWindow takes,
// which reuse the same small numbers.
inline constexpr UINT SW_SCROLLCHILDREN = 0x0001;
inline constexpr UINT SW_INVALIDATE = 0x0002;
inline constexpr UINT SW_ERASE = 0x0004;

// Device-independent bitmaps.
inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
// With this compression the three colour masks follow a plain BITMAPINFOHEADER, so the pixel data
// of a packed bitmap starts 12 bytes later than the header alone suggests.
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;
// The colour table then holds 16-bit indices into the selected palette instead of RGBQUADs: 256
// entries take 512 bytes rather than 1024, which moves the start of the pixels in a packed bitmap.
inline constexpr UINT DIB_PAL_COLORS = 1;
// Passed as the init argument of CreateDIBitmap; in Win32 the bits are used to fill the new bitmap
// when it is set, and the pixels are left uninitialised without it.
inline constexpr DWORD CBM_INIT = 4;

// The fields add up to 40 bytes with no padding. Callers set biSize to that, and readers use it to
// find where the colour table or masks begin.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // The sign carries the row order: positive means the first row in memory is the bottom one,
    // negative means it is the top one. Use the absolute value when computing sizes.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    // May be 0 for BI_RGB, since the size follows from the other fields. A row takes (width * bits
    // + 31) / 32 * 4 bytes: 5 pixels at 24 bits give 151 / 32 = 4 words, or 16 bytes, of which 15
    // carry pixels.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // Zero stands for the full table at 8 bits or fewer, so an 8-bit bitmap with 0 here has 256
    // entries.
    DWORD biClrUsed;
    DWORD biClrImportant;
};

// Blue comes first, while a COLORREF keeps red in its lowest byte and PALETTEENTRY starts with
// red. Convert field by field; copying the four bytes across swaps red and blue.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // A variable-length tail declared with one element. A 256-colour bitmap needs 40 + 256 * 4 =
    // 1064 bytes, so allocate by the entry count and not by sizeof(BITMAPINFO), which is 44.
    RGBQUAD bmiColors[1];
};

// System bitmaps for LoadBitmap with a null instance.
inline constexpr int OBM_CHECK = 32760;

// Palettes: kept and answered, never changing a pixel of the true-colour
// display; a PALETTEINDEX colour draws the entry of the selected palette.
inline constexpr int DEFAULT_PALETTE = 15;

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    // Also a variable-length tail: palNumEntries tells how many entries really follow. A 256-entry
    // palette takes 4 + 256 * 4 = 1028 bytes, while sizeof(LOGPALETTE) covers one entry.
    PALETTEENTRY palPalEntry[1];
};

// Printing.
inline constexpr int DT_RASPRINTER = 2;
// The physical sizes and offsets are in device units and cover the whole sheet; HORZRES and
// VERTRES cover the printable part. Subtract the offsets to place something relative to the
// paper's edge.
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;
inline constexpr int CCHDEVICENAME = 32;
inline constexpr int CCHFORMNAME = 32;
// These bits go into dmFields and tell which DEVMODE members hold a meaningful value. Setting a
// member without its bit leaves the change unannounced.
inline constexpr DWORD DM_ORIENTATION = 0x00000001;
inline constexpr DWORD DM_PAPERSIZE = 0x00000002;
inline constexpr DWORD DM_PAPERLENGTH = 0x00000004;
inline constexpr DWORD DM_PAPERWIDTH = 0x00000008;
inline constexpr DWORD DM_DUPLEX = 0x00001000;
inline constexpr short DMORIENT_PORTRAIT = 1;
inline constexpr short DMORIENT_LANDSCAPE = 2;
inline constexpr short DMPAPER_LETTER = 1;
inline constexpr short DMPAPER_LEGAL = 5;
inline constexpr short DMPAPER_A4 = 9;
inline constexpr short DMPAPER_USER = 256;
inline constexpr short DMDUP_SIMPLEX = 1;
inline constexpr short DMDUP_VERTICAL = 2;
inline constexpr short DMDUP_HORIZONTAL = 3;
// These three are mode bits for DocumentProperties, not dmFields bits, though the numbers collide:
// DM_OUT_BUFFER and DM_PAPERSIZE are both 2, DM_IN_BUFFER and DM_PAPERWIDTH both 8.
inline constexpr DWORD DM_OUT_BUFFER = 2;
inline constexpr DWORD DM_IN_PROMPT = 4;
inline constexpr DWORD DM_IN_BUFFER = 8;

struct DEVMODEA {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    // The size of the public part, this structure; dmDriverExtra counts private driver bytes that
    // follow it. Copying a whole DEVMODE means copying dmSize + dmDriverExtra bytes.
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    // An A4 sheet, for example, is 2970 long and 2100 wide. A short limits either side to 32767, a
    // little over 3.2 metres.
    short dmPaperLength;  // tenths of a millimetre
    short dmPaperWidth;   // tenths of a millimetre
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality;
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    BYTE dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
};
using DEVMODE = DEVMODEA;

struct DOCINFOA {
    // Set by the caller to sizeof(DOCINFOA) before StartDoc.
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
    LPCSTR lpszDatatype;
    DWORD fwType;
};
using DOCINFO = DOCINFOA;

// Icons and image lists.
inline const LPSTR IDI_APPLICATION = MAKEINTRESOURCE(32512);
// The value is a small integer carried in a pointer, so it must not be read as a string. Making a
// pointer from an integer is not a constant expression, which is why these are inline const and
// not constexpr.
inline const LPSTR IDI_HAND = MAKEINTRESOURCE(32513);
inline const LPSTR IDI_QUESTION = MAKEINTRESOURCE(32514);
inline const LPSTR IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
inline const LPSTR IDI_ASTERISK = MAKEINTRESOURCE(32516);
inline const LPSTR IDI_ERROR = IDI_HAND;
inline const LPSTR IDI_WARNING = IDI_EXCLAMATION;
inline const LPSTR IDI_INFORMATION = IDI_ASTERISK;
inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;
inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
// Both bits together, DI_MASK | DI_IMAGE: the mask clears the icon's shape and the image is then
// drawn into it.
inline constexpr UINT DI_NORMAL = 0x0003;
inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR = 0x0000;
// The depth flags are the bit counts themselves (0x18 is 24, 0x20 is 32), forming a number beside
// the ILC_MASK bit. A masked 24-bit list is 0x0019; depths cannot be combined with each other.
inline constexpr UINT ILC_COLOR24 = 0x0018;
inline constexpr UINT ILC_COLOR32 = 0x0020;
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;

// LoadImage and CopyImage.
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT IMAGE_CURSOR = 2;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
// CopyImage then disposes of the original, so its handle must not be used or deleted again
// afterwards.
inline constexpr UINT LR_COPYDELETEORG = 0x0008;
inline constexpr UINT LR_LOADFROMFILE = 0x0010;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;

struct ICONINFO {
    BOOL fIcon;
    // The hotspot matters for cursors, when fIcon is FALSE; Win32 ignores it for icons.
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    // May be null for a black and white icon. In Win32 hbmMask is then twice the icon's height,
    // with the AND mask in the top half and the XOR mask in the bottom half.
    HBITMAP hbmColor;
};

// Edges and states.
inline constexpr UINT BDR_RAISEDOUTER = 0x0001;
inline constexpr UINT BDR_SUNKENOUTER = 0x0002;
inline constexpr UINT BDR_RAISEDINNER = 0x0004;
inline constexpr UINT BDR_SUNKENINNER = 0x0008;
// An edge is one outer line and one inner line. Raised is 1 | 4 = 5 and sunken 2 | 8 = 10; etched
// (6) and bump (9) mix the two directions, which makes a groove or a ridge.
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr UINT BF_LEFT = 0x0001;
inline constexpr UINT BF_TOP = 0x0002;
inline constexpr UINT BF_RIGHT = 0x0004;
inline constexpr UINT BF_BOTTOM = 0x0008;
inline constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr UINT BF_MIDDLE = 0x0800;
// Asks DrawEdge to shrink the caller's rectangle to the area inside the edge, which is why that
// function takes a writable LPRECT.
inline constexpr UINT BF_ADJUST = 0x2000;
inline constexpr UINT DST_TEXT = 0x0001;
inline constexpr UINT DST_PREFIXTEXT = 0x0002;
// The DST_ values are numbers, not bits: 3 is an icon, not text plus prefix text. Mask the low
// part before comparing; a disabled icon is DST_ICON | DSS_DISABLED = 0x0023.
inline constexpr UINT DST_ICON = 0x0003;
inline constexpr UINT DST_BITMAP = 0x0004;
inline constexpr UINT DSS_NORMAL = 0x0000;
inline constexpr UINT DSS_DISABLED = 0x0020;
using DRAWSTATEPROC = BOOL (*)(HDC, LPARAM, WPARAM, int, int);

// Text alignment and ExtTextOut options.
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
// Centre contains the right-aligned bit (6 includes 2), and TA_BASELINE contains TA_BOTTOM (24
// includes 8). Mask and compare the whole field: testing align & TA_RIGHT also succeeds for
// centred text.
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

// DrawText.
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
// In Win32 DT_VCENTER and DT_BOTTOM take effect together with DT_SINGLELINE; multi-line text has
// to be placed by the caller, for instance after measuring with DT_CALCRECT.
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_EXTERNALLEADING = 0x0200;
// Turns DrawText into a measuring call: the rectangle is resized to fit the text and nothing is
// drawn, so the caller's rectangle is overwritten.
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

// Fonts.
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;
inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE OEM_CHARSET = 255;
inline constexpr BYTE DEFAULT_QUALITY = 0;
inline constexpr BYTE PROOF_QUALITY = 2;
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_DONTCARE = 0x00;
// Families occupy the high four bits and pitch the low two, so one byte holds both: FIXED_PITCH |
// FF_MODERN is 0x31.
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;
inline constexpr DWORD TCI_SRCCODEPAGE = 2;
inline constexpr int RASTER_FONTTYPE = 0x0001;
inline constexpr int TRUETYPE_FONTTYPE = 0x0004;

struct TEXTMETRICA {
    // Ascent plus descent. Internal leading lies inside this height and external leading outside
    // it, so lines are spaced by tmHeight + tmExternalLeading, and the em size is tmHeight -
    // tmInternalLeading.
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    // In Win32 the lowest bit here means variable pitch when set, the reverse of what FIXED_PITCH,
    // also 1, means when asking for a font.
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
using TEXTMETRIC = TEXTMETRICA;

// The advance of a character is abcA + abcB + abcC. The outer two are signed because a glyph may
// reach outside its cell: -1, 8 and 1 advance by 8. Adding the UINT middle makes the sum unsigned,
// so cast abcB to int first if the total could be negative.
struct ABC {
    int abcA;
    UINT abcB;
    int abcC;
};

struct FONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
};

struct CHARSETINFO {
    UINT ciCharset;
    UINT ciACP;
    FONTSIGNATURE fs;
};

using FONTENUMPROCA = int (*)(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM);

// What the enumerations hand their callbacks: the logical font and the metrics
// come first, so a callback may read them as LOGFONTA and TEXTMETRICA.
inline constexpr int LF_FULLFACESIZE = 64;
struct ENUMLOGFONTEXA {
    LOGFONTA elfLogFont;
    BYTE elfFullName[LF_FULLFACESIZE];
    BYTE elfStyle[LF_FACESIZE];
    BYTE elfScript[LF_FACESIZE];
};
struct NEWTEXTMETRICA {
    TEXTMETRICA tm;  // the TEXTMETRICA fields, in order
    // TEXTMETRICA has 53 bytes of fields padded to 56, so this lands at offset 56, the same place
    // it would take if the metrics were written out flat.
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
};
struct NEWTEXTMETRICEXA {
    NEWTEXTMETRICA ntmTm;
    FONTSIGNATURE ntmFontSig;
};

extern "C" {

// Objects.
HGDIOBJ GetStockObject(int index);
// Select the object out of every device context before deleting it; Win32 does not delete a pen,
// brush or bitmap that is still in use as a normal GDI object should be.
BOOL DeleteObject(HGDIOBJ object);
DWORD GetObjectType(HGDIOBJ object);
HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HPEN CreatePen(int style, int width, COLORREF colour);
// A pen of a style and a solid or hollow brush: a cosmetic pen is 1 pixel
// wide; PS_ALTERNATE is cosmetic only. User styles are not drawn: null.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD style_count, const DWORD* styles);

// The size argument bounds what is written to out, and the structure depends on the kind of
// object: BITMAP for a bitmap, LOGPEN for a pen, LOGBRUSH for a brush.
int GetObjectA(HGDIOBJ object, int size, LPVOID out);
// Answers the object of the same kind that was selected before. Keep it and select it back before
// deleting your own object. For a region Win32 answers a region kind instead of a handle.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HBRUSH CreateHatchBrush(int hatch, COLORREF colour);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
// Pass the device context that will be drawn to, not a fresh memory one: in Win32 a new memory
// context holds a 1 by 1 monochrome bitmap, so a bitmap compatible with it is monochrome too.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
DWORD GetSysColor(int index);
// The brush belongs to the system, unlike one from CreateSolidBrush, so callers do not delete it.
HBRUSH GetSysColorBrush(int index);
BOOL UnrealizeObject(HGDIOBJ object);

// Device contexts.
HDC CreateCompatibleDC(HDC dc);
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* devmode);
HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* devmode);
BOOL DeleteDC(HDC dc);
int SaveDC(HDC dc);
// A positive value is a level answered by SaveDC; a negative one counts back from the latest, so
// -1 undoes the last save. Going back to an older level drops the newer ones.
BOOL RestoreDC(HDC dc, int saved);
int GetDeviceCaps(HDC dc, int index);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT old);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

// Drawing.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
// Source and destination sizes are separate, so a 16 by 16 source drawn at 32 by 32 doubles each
// pixel both ways; BitBlt has one size for both.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int swidth, int sheight,
                DWORD rop);
BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
BOOL InvertRgn(HDC dc, HRGN rgn);
// Drawn by XOR in Win32, so a second call with the same rectangle removes it. Keep the calls
// paired, with nothing painted there in between.
BOOL DrawFocusRect(HDC dc, const RECT* rect);
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old);
// Starts at the current position, leaves out the end pixel and makes the end the new position, so
// chained calls do not draw a shared corner twice.
BOOL LineTo(HDC dc, int x, int y);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);

// Device-independent bitmaps. The header, colour table, masks and bits are
// read as Win32 lays them out; when they lie in a global memory block (a
// packed bitmap), every read is checked against the block's size.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sx, int sy, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int x, int y, int width, int height, int sx, int sy, int swidth, int sheight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// With null bits Win32 fills in the header instead of copying pixels, so callers ask once for the
// format, allocate, then call again. The colour table is written after the header, so info needs
// room for it.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// Stores in *bits the address of memory that lives as long as the bitmap; using the pointer after
// DeleteObject reads freed memory.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
// The bitmap's bits in its own format: 1 bit a pixel in rows padded to 16
// bits, or 4 bytes (blue, green, red, 0) a pixel; the bytes copied.
LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID out);

// Palettes.
HPALETTE CreatePalette(const LOGPALETTE* palette);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
BOOL ResizePalette(HPALETTE palette, UINT count);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC dc);
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* out);

// Printers: virtual ones listed in the system profile's "devices" section.
BOOL OpenPrinterA(LPSTR name, HANDLE* printer, void* defaults);
BOOL ClosePrinter(HANDLE printer);
// In Win32 mode 0 answers the number of bytes a full DEVMODE needs, private part included. Ask for
// that first, allocate it, then call with DM_OUT_BUFFER.
LONG DocumentPropertiesA(HWND hwnd, HANDLE printer, LPSTR device, DEVMODEA* out, const DEVMODEA* in, DWORD mode);
HDC ResetDCA(HDC dc, const DEVMODEA* devmode);
inline constexpr int SP_ERROR = -1;   // StartDoc's failure
// Order of a job: StartDoc, then StartPage, drawing and EndPage for each page, then EndDoc, or
// AbortDoc to give it up. Since SP_ERROR is -1 and counts as true, check for a result above 0.
int StartDocA(HDC dc, const DOCINFOA* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

// Icons: a colour image and a mask (1 where the background shows).
HICON CreateIconIndirect(const ICONINFO* info);
// New bitmaps of an icon's mask (1 where the background shows) and image;
// the caller deletes them.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
// The two bit arrays combine per pixel: an AND bit of 1 with an XOR value of 0 leaves the
// background, and an AND bit of 0 shows the XOR image.
HICON CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bits_per_pixel, const BYTE* and_bits,
                 const BYTE* xor_bits);
// An icon of the standard ones (null instance) or of a module's icon group,
// at the standard icon size.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
// A bitmap resource, a cursor resource, or an icon of a module's icon group
// or an .ico file (LR_LOADFROMFILE): the image nearest the size asked, scaled
// to it; null for damaged bytes.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);
// A copy of an icon or a bitmap at a size (0 keeps the image's own).
HANDLE CopyImage(HANDLE image, UINT type, int width, int height, UINT flags);
BOOL DestroyIcon(HICON icon);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flicker, UINT flags);

// Image lists: images of one size with masks.
HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// In Win32 a bitmap wider than the list's image size is cut into several images: 48 pixels in a
// list of 16-pixel images adds three. The answer is the index of the first one, or -1 on failure,
// so 0 is a success.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask_colour);
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// Later images move down by one, so stored indices above the removed one go stale; remove several
// from the highest index down.
BOOL ImageList_Remove(HIMAGELIST list, int index);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);

// Fonts and measuring. Faces come from a fixed catalogue drawn from the
// Liberation fonts through FreeType; the figures are FreeType's at the pixel
// size.
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision,
                  DWORD quality, DWORD pitch_and_family, LPCSTR face);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* out);
int GetTextFaceA(HDC dc, int size, LPSTR out);
// Both ends are included, so out needs last - first + 1 elements: 'A' to 'Z' needs 26.
BOOL GetCharWidth32A(HDC dc, UINT first, UINT last, int* out);
BOOL GetCharWidthA(HDC dc, UINT first, UINT last, int* out);
BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC* out);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE out);
BOOL GetTextExtentPointA(HDC dc, LPCSTR text, int length, LPSIZE out);
// The dx array receives running widths from the start of the text, not single advances, and needs
// length elements. Advances of 5, 7 and 6 give 5, 12 and 18; with max_extent 13, fit becomes 2.
BOOL GetTextExtentExPointA(HDC dc, LPCSTR text, int length, int max_extent, int* fit, int* dx, LPSIZE out);
DWORD GetTabbedTextExtentA(HDC dc, LPCSTR text, int length, int tab_count, const int* tabs);
// Draws text with tabs expanded at stops measured from tab_origin; answers
// the width (low word) and height (high word) drawn.
LONG TabbedTextOutA(HDC dc, int x, int y, LPCSTR text, int count, int tab_count, const int* tabs, int tab_origin);
BOOL TranslateCharsetInfo(DWORD* source, CHARSETINFO* out, DWORD flags);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
// Here dx is the reverse of what GetTextExtentExPointA produces: one advance for each character,
// not running totals. Take differences before passing measured values on.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int* dx);
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
// Draws text in a rectangle by the DT_ flags ("&" marks the next character,
// "&&" is "&"); answers the height of the text.
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
// Every face of the catalogue once (family null), or the named one.
int EnumFontFamiliesA(HDC dc, LPCSTR family, FONTENUMPROCA proc, LPARAM data);
// Every face once (face null); the named face's fonts: one for each listed
// size of a raster face, one for a scalable face.
int EnumFontsA(HDC dc, LPCSTR face, FONTENUMPROCA proc, LPARAM data);
// The faces of the font's character set (DEFAULT_CHARSET: all) when its face
// name is empty, else the named face.
int EnumFontFamiliesExA(HDC dc, const LOGFONTA* font, FONTENUMPROCA proc, LPARAM data, DWORD flags);

// Edges, and images drawn in a state (DSS_DISABLED: embossed).
BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
BOOL DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wdata, int x, int y, int width,
                int height, UINT flags);

// Polygons.
BOOL Polyline(HDC dc, const POINT* points, int count);
// Joins the last point to the first and fills the inside, where Polyline leaves the figure open
// and unfilled.
BOOL Polygon(HDC dc, const POINT* points, int count);

// Metafiles: a memory metafile records a subset of the Windows metafile
// format (objects, lines, rectangles, polygons, window origin and extent);
// GetMetaFileBitsEx and SetMetaFileBitsEx give and take its bytes, and
// PlayMetaFile skips records it does not know.
HDC CreateMetaFileA(LPCSTR file);
// Ends the recording: the device context is used up and the metafile handle replaces it, to be
// freed with DeleteMetaFile.
HMETAFILE CloseMetaFile(HDC dc);
BOOL DeleteMetaFile(HMETAFILE metafile);
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID out);
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* bytes);
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile);

// Mapping modes.
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
// Window and viewport work as a pair: device = (logical - window origin) * viewport extent /
// window extent + viewport origin. With origins 0 and 10 and extents 100 and 200, logical 50 maps
// to 50 * 200 / 100 + 10 = 110.
BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE old);
BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE old);
BOOL GetWindowExtEx(HDC dc, LPSIZE out);
BOOL GetViewportExtEx(HDC dc, LPSIZE out);
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL OffsetWindowOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL OffsetViewportOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL GetWindowOrgEx(HDC dc, LPPOINT out);
BOOL GetViewportOrgEx(HDC dc, LPPOINT out);
BOOL LPtoDP(HDC dc, LPPOINT points, int count);
// Converts the points in place, so keep a copy if the device coordinates are still needed.
BOOL DPtoLP(HDC dc, LPPOINT points, int count);

// Clipping.
int SelectClipRgn(HDC dc, HRGN rgn);
// The mode combines rgn with the current clip region; RGN_COPY replaces it, as SelectClipRgn does.
// The answer is a region kind, with ERROR for failure.
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, LPRECT rect);
// Unlike its neighbours this does not answer a region kind: in Win32 it is 1 when a clip region
// was copied, 0 when there is none and -1 on failure. The region passed in must already exist.
int GetClipRgn(HDC dc, HRGN rgn);

// Regions.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
// The destination must be an existing region whose contents are replaced, so callers often create
// an empty one first. Operand order matters for RGN_DIFF, which keeps the part of a outside b;
// RGN_COPY uses a alone.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
int GetRgnBox(HRGN rgn, LPRECT out);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);

// Painting.

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
// Pairs with GetDC and GetWindowDC; contexts from CreateCompatibleDC or CreateDC go to DeleteDC
// instead.
int ReleaseDC(HWND hwnd, HDC dc);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL ValidateRgn(HWND hwnd, HRGN rgn);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rect, const RECT* clip);
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* rect, const RECT* clip, HRGN update, LPRECT update_rect,
                   UINT flags);
BOOL LockWindowUpdate(HWND hwnd);

}  // extern "C"

// These wrappers stand in for the macros of the Win32 headers: being real functions, they do not
// rewrite a class member that happens to be called GetObject or DrawText. They sit outside extern
// "C" and simply forward. CreateFontA and EnumFontsA, among others, have no wrapper here and are
// called with the suffix.
inline int GetObject(HGDIOBJ o, int s, LPVOID out) { return GetObjectA(o, s, out); }
inline HBITMAP LoadBitmap(HINSTANCE i, LPCSTR n) { return LoadBitmapA(i, n); }
inline HDC CreateMetaFile(LPCSTR f) { return CreateMetaFileA(f); }
inline HICON LoadIcon(HINSTANCE i, LPCSTR n) { return LoadIconA(i, n); }
inline HANDLE LoadImage(HINSTANCE i, LPCSTR n, UINT t, int w, int h, UINT f) { return LoadImageA(i, n, t, w, h, f); }
inline HFONT CreateFontIndirect(const LOGFONTA* f) { return CreateFontIndirectA(f); }
inline BOOL GetTextMetrics(HDC dc, TEXTMETRICA* t) { return GetTextMetricsA(dc, t); }
inline BOOL ExtTextOut(HDC dc, int x, int y, UINT o, const RECT* r, LPCSTR t, UINT n, const int* dx) {
    return ExtTextOutA(dc, x, y, o, r, t, n, dx);
}
inline BOOL TextOut(HDC dc, int x, int y, LPCSTR t, int n) { return TextOutA(dc, x, y, t, n); }
inline int DrawText(HDC dc, LPCSTR t, int n, LPRECT r, UINT f) { return DrawTextA(dc, t, n, r, f); }
inline int GetTextFace(HDC dc, int n, LPSTR o) { return GetTextFaceA(dc, n, o); }
inline BOOL GetCharWidth32(HDC dc, UINT f, UINT l, int* o) { return GetCharWidth32A(dc, f, l, o); }
inline BOOL GetTextExtentPoint32(HDC dc, LPCSTR t, int n, LPSIZE o) { return GetTextExtentPoint32A(dc, t, n, o); }
inline DWORD GetTabbedTextExtent(HDC dc, LPCSTR t, int n, int c, const int* s) { return GetTabbedTextExtentA(dc, t, n, c, s); }
inline LONG TabbedTextOut(HDC dc, int x, int y, LPCSTR t, int n, int c, const int* s, int o) {
    return TabbedTextOutA(dc, x, y, t, n, c, s, o);
}
inline BOOL DrawState(HDC dc, HBRUSH b, DRAWSTATEPROC p, LPARAM l, WPARAM w, int x, int y, int cx, int cy, UINT f) {
    return DrawStateA(dc, b, p, l, w, x, y, cx, cy, f);
}
inline BOOL OpenPrinter(LPSTR n, HANDLE* p, void* d) { return OpenPrinterA(n, p, d); }
inline LONG DocumentProperties(HWND h, HANDLE p, LPSTR d, DEVMODEA* o, const DEVMODEA* i, DWORD m) {
    return DocumentPropertiesA(h, p, d, o, i, m);
}
inline HDC ResetDC(HDC dc, const DEVMODEA* dm) { return ResetDCA(dc, dm); }
inline int StartDoc(HDC dc, const DOCINFOA* i) { return StartDocA(dc, i); }
inline HDC CreateDC(LPCSTR a, LPCSTR b, LPCSTR c, const void* d) { return CreateDCA(a, b, c, d); }
inline HDC CreateIC(LPCSTR a, LPCSTR b, LPCSTR c, const void* d) { return CreateICA(a, b, c, d); }
