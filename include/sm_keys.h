/* Key codes, key names and the key routing interface.
 *
 * Every input event of the screen manager is an int key code: characters
 * 0..255, logical keys 256..324, internal keys from 4097, and the function-key
 * family (bit XK_FKEY set). Modifiers are carried as bits: on keys of the
 * function-key family XK_SHFT_2, XK_CTRL_2, XK_ALT_2; on all other keys
 * XK_SHFT_1, XK_CTRL_1, XK_ALT_1. */
#ifndef SM_KEYS_H
#define SM_KEYS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Key codes and modifier bits, in one enumeration so that they combine freely
 * ("PF3 | XK_CTRL_2"). Logical keys come first (code 304 has no name and is
 * never produced). */
enum {
    CLWIN = 256, SYSMN = 257, CLAPP = 258, EXIT = 259, XMIT = 260, HELP = 261,
    FHLP = 262, CSHLP = 263, BKSP = 264, TAB = 265, NL = 266, BACK = 267,
    HOME = 268, NCARD = 269, DELE = 270, INS = 271, LP = 272, FERA = 273,
    CLR = 274, SPGU = 275, SPGD = 276, PCARD = 277, LSHF = 278, RSHF = 279,
    LARR = 280, RARR = 281, DARR = 282, UARR = 283, LWRD = 284, RWRD = 285,
    REFR = 286, EMOH = 287, INSL = 288, DELL = 289, ZOOM = 290, SFTS = 291,
    MTGL = 292, VWPT = 293, MOUS = 294, MNBR = 295, CYCL = 296, DBUG = 297,
    WMODE = 298, WTAB = 299, WNL = 300, ITSEL = 301, BOLN = 302, EOLN = 303,
    MDBL = 305, OPTDN = 306, BOFD = 307, EOFD = 308, ADDM = 309, EXT = 310,
    EXTD = 311, EXTU = 312, EXTL = 313, EXTR = 314, EXTWL = 315, EXTWR = 316,
    EXTLB = 317, EXTLE = 318, EXTPU = 319, EXTPD = 320, EXTFB = 321, EXTFE = 322,
    SLWRD = 323, SLALL = 324,

    /* Internal keys. */
    ABORT = 4097,      /* abort request */
    SFTN = 4098,       /* next soft-key set */
    SFTP = 4099,       /* previous soft-key set */
    FORM_GONE = 4100,  /* sm_input: entry processing failed or the form changed */
    XCTL = 4101,       /* a control string is pending for the caller */
    HARD_HELP = 4102,  /* automatic help on field entry */
    HARD_ITSEL = 4103, /* automatic item selection on field entry */
    POPUP_MENU = 4104, /* pop-up menu at the cursor */
    ACTIVATE = 4106,   /* activate the current item */
    ALSYS = 2109,      /* Alt-= */
    AUTO = 32767,      /* the automatic key */

    /* Modifier and family bits. */
    XK_FKEY = 0x4000,   /* the key belongs to the function-key family */
    XK_SHFT_1 = 0x200,  /* Shift, Ctrl, Alt on character and logical keys */
    XK_CTRL_1 = 0x400,
    XK_ALT_1 = 0x800,
    XK_SHFT_2 = 0x20,   /* Shift, Ctrl, Alt on function-key family keys */
    XK_CTRL_2 = 0x40,
    XK_ALT_2 = 0x80,

    /* The function-key family: PFn = 0x6001 + n*256, SPFn = 0x4001 + n*256,
     * SFTn = 0x6005 + n*256, APPn = 0x4002 + ((n xor 0x20) and 0x3F)*256,
     * ALT letters = 0x0003 + upper-case letter*256. */
    PF0 = 0x6001, PF1 = 0x6101, PF2 = 0x6201, PF3 = 0x6301, PF4 = 0x6401, PF5 = 0x6501,
    PF6 = 0x6601, PF7 = 0x6701, PF8 = 0x6801, PF9 = 0x6901, PF10 = 0x6A01, PF11 = 0x6B01,
    PF12 = 0x6C01, PF13 = 0x6D01, PF14 = 0x6E01, PF15 = 0x6F01, PF16 = 0x7001, PF17 = 0x7101,
    PF18 = 0x7201, PF19 = 0x7301, PF20 = 0x7401, PF21 = 0x7501, PF22 = 0x7601, PF23 = 0x7701,
    PF24 = 0x7801, PF25 = 0x7901, PF26 = 0x7A01, PF27 = 0x7B01, PF28 = 0x7C01, PF29 = 0x7D01,
    PF30 = 0x7E01, PF31 = 0x7F01,

    SPF0 = 0x4001, SPF1 = 0x4101, SPF2 = 0x4201, SPF3 = 0x4301, SPF4 = 0x4401, SPF5 = 0x4501,
    SPF6 = 0x4601, SPF7 = 0x4701, SPF8 = 0x4801, SPF9 = 0x4901, SPF10 = 0x4A01, SPF11 = 0x4B01,
    SPF12 = 0x4C01, SPF13 = 0x4D01, SPF14 = 0x4E01, SPF15 = 0x4F01, SPF16 = 0x5001, SPF17 = 0x5101,
    SPF18 = 0x5201, SPF19 = 0x5301, SPF20 = 0x5401, SPF21 = 0x5501, SPF22 = 0x5601, SPF23 = 0x5701,
    SPF24 = 0x5801, SPF25 = 0x5901, SPF26 = 0x5A01, SPF27 = 0x5B01, SPF28 = 0x5C01, SPF29 = 0x5D01,
    SPF30 = 0x5E01, SPF31 = 0x5F01,

    SFT0 = 0x6005, SFT1 = 0x6105, SFT2 = 0x6205, SFT3 = 0x6305, SFT4 = 0x6405, SFT5 = 0x6505,
    SFT6 = 0x6605, SFT7 = 0x6705, SFT8 = 0x6805, SFT9 = 0x6905, SFT10 = 0x6A05, SFT11 = 0x6B05,
    SFT12 = 0x6C05, SFT13 = 0x6D05, SFT14 = 0x6E05, SFT15 = 0x6F05, SFT16 = 0x7005, SFT17 = 0x7105,
    SFT18 = 0x7205, SFT19 = 0x7305, SFT20 = 0x7405, SFT21 = 0x7505, SFT22 = 0x7605, SFT23 = 0x7705,
    SFT24 = 0x7805, SFT25 = 0x7905, SFT26 = 0x7A05, SFT27 = 0x7B05, SFT28 = 0x7C05, SFT29 = 0x7D05,
    SFT30 = 0x7E05, SFT31 = 0x7F05,

    APP0 = 0x6002, APP1 = 0x6102, APP2 = 0x6202, APP3 = 0x6302, APP4 = 0x6402, APP5 = 0x6502,
    APP6 = 0x6602, APP7 = 0x6702, APP8 = 0x6802, APP9 = 0x6902, APP10 = 0x6A02, APP11 = 0x6B02,
    APP12 = 0x6C02, APP13 = 0x6D02, APP14 = 0x6E02, APP15 = 0x6F02, APP16 = 0x7002, APP17 = 0x7102,
    APP18 = 0x7202, APP19 = 0x7302, APP20 = 0x7402, APP21 = 0x7502, APP22 = 0x7602, APP23 = 0x7702,
    APP24 = 0x7802, APP25 = 0x7902, APP26 = 0x7A02, APP27 = 0x7B02, APP28 = 0x7C02, APP29 = 0x7D02,
    APP30 = 0x7E02, APP31 = 0x7F02, APP32 = 0x4002, APP33 = 0x4102, APP34 = 0x4202, APP35 = 0x4302,
    APP36 = 0x4402, APP37 = 0x4502, APP38 = 0x4602, APP39 = 0x4702, APP40 = 0x4802, APP41 = 0x4902,
    APP42 = 0x4A02, APP43 = 0x4B02, APP44 = 0x4C02, APP45 = 0x4D02, APP46 = 0x4E02, APP47 = 0x4F02,
    APP48 = 0x5002, APP49 = 0x5102, APP50 = 0x5202, APP51 = 0x5302, APP52 = 0x5402, APP53 = 0x5502,
    APP54 = 0x5602, APP55 = 0x5702, APP56 = 0x5802, APP57 = 0x5902, APP58 = 0x5A02, APP59 = 0x5B02,
    APP60 = 0x5C02, APP61 = 0x5D02, APP62 = 0x5E02, APP63 = 0x5F02,

    ALTA = 0x4103, ALTB = 0x4203, ALTC = 0x4303, ALTD = 0x4403, ALTE = 0x4503, ALTF = 0x4603,
    ALTG = 0x4703, ALTH = 0x4803, ALTI = 0x4903, ALTJ = 0x4A03, ALTK = 0x4B03, ALTL = 0x4C03,
    ALTM = 0x4D03, ALTN = 0x4E03, ALTO = 0x4F03, ALTP = 0x5003, ALTQ = 0x5103, ALTR = 0x5203,
    ALTS = 0x5303, ALTT = 0x5403, ALTU = 0x5503, ALTV = 0x5603, ALTW = 0x5703, ALTX = 0x5803,
    ALTY = 0x5903, ALTZ = 0x5A03
};

/* Modes of sm_keyoption and the parts of a routing byte. */
enum {
    KEY_ROUTING = 0,     /* set the routing bits (process, return) */
    KEY_GROUP = 1,       /* set the movement option bits */
    KEY_XLATE = 2,       /* set the logical-key mapping (keys 256..324) */
    KEY_ROUTE_BITS = 3,  /* routing bits of a routing byte */
    KEY_PROCESS = 1,     /* process the key locally */
    KEY_RETURN = 2,      /* return the key to the caller of sm_input */
    VF_ROUTE = 252,      /* movement option bits of a routing byte */
    VF_CARD = 2,         /* never taken from the routing table */
    VF_GROUP = 4,
    VF_CHANGE = 8,
    VF_OFFSCREEN = 16,
    VF_NOPROT = 32,
    VF_LABEL = 64,
    VF_WWRAP_1FIELD = 128
};

/* Changes the routing of key 0..324 in the working routing table (modes
 * KEY_ROUTING and KEY_GROUP) or the logical key a logical key 256..324 stands
 * for (KEY_XLATE). Returns the previous bits or mapping; -1 for a key or mode out
 * of range, or before the key tables exist. */
int sm_keyoption(int key, int mode, int value);

/* Sets the key-filter switch (on >= 0) or only asks (on < 0), and works out
 * again whether the key filter is active: the switch is on and one of the key
 * playback, key recording or playback-check functions is installed. Returns the
 * previous switch value. */
int sm_keyfilter(int on);

/* The key code a key text names ("XMIT", "Ctrl-x", "shift+pf3", "a"), in
 * canonical form; -1 when the text names no key. */
int sm_key_integer(const char* text);

/* The label of a key: from the enabled key-label sets when one names the key,
 * else the built-in label ("PF3", "Ctrl-X", "XMIT"). The text belongs to the
 * runtime (a rotating temporary buffer); callers copy what they keep. */
char* sm_keylabel(int key);

#ifdef __cplusplus
}
#endif

#endif
