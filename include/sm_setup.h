/* Set-up variables, video and key files: the exported part.
 *
 * The runtime is configured by set-up variables: string options (read and set
 * with sm_soption), start-up values (file names, libraries and modules read at
 * start-up) and the behaviour options of sm_option. Their values come from the
 * built-in defaults, the set-up files SMVARS and SMSETUP, the environment and
 * the pre-set slots, in increasing precedence. */
#ifndef SM_SETUP_H
#define SM_SETUP_H

#ifdef __cplusplus
extern "C" {
#endif

/* String options, the index argument of sm_soption. */
enum {
    SO_FEXTENSION = 0,       /* SMFEXTENSION: default extension of screen files */
    SO_LPRINT = 1,           /* SMLPRINT: print command */
    SO_PATH = 2,             /* SMPATH: search path for files and libraries */
    SO_EDITOR = 3,           /* SMEDITOR: editor command */
    SO_LDBLIBNAME = 4,       /* SMLDBLIBNAME: library of local data block screens */
    SO_LDBNAME = 5,          /* SMLDBNAME: local data block screens to load */
    SO_VIEWER = 6,           /* SMVIEWER: viewer command */
    SO_STARTSCREEN = 7,      /* start screen of the application (no variable) */
    SO_TPMONLIST = 8,        /* SMTPMONLIST */
    SO_TPCLIPFILE = 9,       /* SMTPCLIPFILE */
    SO_REXTENSION = 10,      /* SMREXTENSION: default extension of report files */
    SO_RBHOST = 11,          /* SMRBHOST */
    SO_RBPORT = 12,          /* SMRBPORT */
    SO_RBCONFIG = 13,        /* SMRBCONFIG */
    SO_JAVAFACTORY = 15,     /* SMJAVAFACTORY */
    SO_JAVAEDITOR = 16,      /* SMJAVAEDITOR */
    SO_JAVALIBRARY = 17,     /* SMJAVALIBRARY */
    SO_JAVACOMPILE = 18,     /* SMJAVACOMPILE */
    SO_COMPONENTPREFIX = 19, /* SMCOMPONENTPREFIX */
    SO_IBMVJAVA = 20,        /* SMIBMVJAVA */
    SO_TPINIT = 21,          /* SMTPINIT */
    SO_IBMWSADMIN = 22       /* SMIBMWSADMIN */
};

/* Start-up values. */
enum {
    SI_SETUP = 0,    /* SMSETUP: name of the second set-up file */
    SI_TERM = 1,     /* SMTERM: terminal type */
    SI_MSGS = 2,     /* SMMSGS: shared message file */
    SI_KEY = 3,      /* SMKEY: key file */
    SI_VIDEO = 4,    /* SMVIDEO: video file */
    SI_FLIBS = 5,    /* SMFLIBS: libraries opened at start-up */
    SI_DICNAME = 6,  /* SMDICNAME */
    SI_INICTRL = 7,  /* SMINICTRL: default control strings */
    SI_ININAMES = 8, /* SMININAMES */
    SI_UNITS = 9,    /* SMUNITS: passed to the presentation layer */
    SI_SMMSGS = 10,  /* SMSMMSGS: message file of section SM */
    SI_FMMSGS = 11,  /* SMFMMSGS */
    SI_IXMSGS = 12,  /* SMIXMSGS */
    SI_IYMSGS = 13,  /* SMIYMSGS */
    SI_UTMSGS = 14,  /* SMUTMSGS */
    SI_DMMSGS = 15,  /* SMDMMSGS: message file of section DM */
    SI_TPMSGS = 16,  /* SMTPMSGS */
    SI_TPXIF = 17,   /* SMTPXIF */
    SI_COLMAP = 18,  /* SMCOLMAP: colour and font file */
    SI_REM = 20,     /* SMREM: terminal types offered when the type is asked */
    SI_ZELMODS = 21  /* SMINITZEL: Zel modules made public at start-up */
};

/* Sets string option `index` (0-22) to a copy of `text`, or clears it when
 * text is null or empty, and returns the previous value (its first text) in a
 * rotating temporary buffer, cut to 255 characters: valid until later calls
 * reuse the buffer. Reading an option therefore clears it; a reader puts the
 * value back. Null for an index outside 0-22, when the option was not set, or
 * when the copy cannot be made (the option is then unchanged). */
char* sm_soption(int index, const char* text);

/* Makes the Zel modules named by SMINITZEL public and frees that value. 0, or
 * the last failure: a negative sm_zelpublic result minus 2. */
int sm_load_init_zel(void);

/* Loads a video file by name (object type 8). 0, -1 when the file is missing,
 * of another kind, out of order or damaged, -6 when memory runs out. */
int sm_n_vinit(const char* name);
/* The same from a video file image in memory. */
int sm_vinit(const void* image);

/* Loads a key file by name (object type 7): its key sequences, their labels and
 * its settings. 0, or -1 when the file is missing, of another kind or damaged. */
int sm_n_keyinit(const char* name);

#ifdef __cplusplus
}
#endif

#endif
