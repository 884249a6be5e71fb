/* The report writer's interface to the rest of the runtime and to applications.
 *
 * The screen manager tells the report writer of screen events through one hook
 * slot, rw_event_hook, which the report writer's start-up (rw_init) fills; a
 * sender tests the slot for null first, so every event has a defined meaning
 * without a report writer. The event codes and the records some of them carry
 * are below. Applications read the text of the last report-writer message with
 * sm_rw_error_message.
 *
 * One thread. */
#ifndef SM_RW_H
#define SM_RW_H

#ifdef __cplusplus
extern "C" {
#endif

/* The event hook: (event, integer, pointer) -> integer. */
typedef int (*RwEventHook)(int event, int value, void* data);

/* The slot the screen manager calls; empty until the report writer starts. */
extern RwEventHook rw_event_hook;

/* A second object hook of the same shape. The runtime never fills it; an
 * outside component may. While it is set, the event hook is not asked whether
 * a chart's screen is a report, and charts on report screens are drawn in the
 * application's colours like every other chart. */
extern RwEventHook obj_event_hook2;

/* Event codes. */
enum {
    RW_EV_APP_START = 1,        /* the executive starts */
    RW_EV_WALK = 10,            /* RwWalkRequest: visit the report objects of a screen */
    RW_EV_FREED = 11,           /* an object record (screen, widget) is freed */
    RW_EV_SAVING = 12,          /* a screen is being written to its file */
    RW_EV_OPENED = 13,          /* a screen is opened: 1 after reading, 0 at the end */
    RW_EV_COPY = 14,            /* RwCopyRequest: copy a report object into a screen */
    RW_EV_DELETE = 15,          /* the pointer is a report object to delete */
    RW_EV_FIND = 18,            /* RwFindRequest: a report object by name */
    RW_EV_SHUTDOWN = 20,        /* the screen manager shuts down */
    RW_EV_IS_REPORT = 23,       /* the pointer is a screen: 1 when it is a report */
    RW_EV_COLOUR = 29,          /* the integer is the proposed default colour */
    RW_EV_BOX_FONT = 30,        /* font of a report box */
    RW_EV_WORD_WRAP = 31,       /* whether word_wrap applies to a widget */
    RW_EV_RENAME = 36,          /* an object takes a new name */
    RW_EV_CELL_SIZE = 40,       /* the pointer is a screen: recompute its cell size */
    RW_EV_RUN = 42              /* a Zel report statement: 0 rwrun, 1 runreport, pointer the text */
};

/* Event 10. The walk visits visit(9, object, datum) for every report object
 * of the screen (or below object when it is itself a report object); the
 * first non-zero answer stops it and is stored in result. */
typedef struct RwWalkRequest {
    void* object;
    int (*visit)(int kind, void* object, void* datum);
    void* datum;
    int result;
} RwWalkRequest;

/* Event 14: the copy of source becomes the target screen's tree; result is the
 * copy, null when source is no report object of a screen. */
typedef struct RwCopyRequest {
    void* target;
    void* source;
    void* result;
} RwCopyRequest;

/* Event 18: result is the first report object of the screen with that name
 * (case-sensitive), unchanged when there is none. */
typedef struct RwFindRequest {
    void* screen;
    const char* name;
    void* result;
} RwFindRequest;

/* Public results of report functions. */
enum {
    SM_RW_OK = 0,
    SM_RW_ERROR = -1,
    SM_RW_DIDOUTPUT = 1,
    SM_RW_SKIP = 2,
    SM_RW_ENDDETAIL = 3,
    SM_RW_ENDREPORT = 4,
    SM_RW_ENDRUN = 5
};

/* Answers of data sources. */
enum { SM_RW_INPUT_CONTINUE = 0, SM_RW_INPUT_END = 3, SM_RW_INPUT_ERROR = -1 };

/* The message a Zel report statement gives without a report writer. */
enum { SM_RW_NOT_INST = 32928 };

/* Installs the report writer's GUI hooks; 0. In character mode there are none. */
int sm_rw_gui_init(void);
/* The report writer's start-up: opens its system library "ostrw5.lib" (along
 * the search path, else in SMBASE) and installs its event hook. 0, or 2 when
 * the library cannot be opened (a message has then been shown and nothing is
 * installed). */
int rw_init(void);

/* Chains a hook behind the report writer's event hook: every event the report
 * writer does not handle itself (among them 1, 12 and 36), and the events it
 * passes on (15, 20, 29), reach it, and its answer is the event's. Set it
 * after rw_init, which clears it; null removes it. Returns the hook chained
 * before, which the new one should pass on to. */
RwEventHook sm_rw_event_chain(RwEventHook hook);

/* Runs a report from a command string "file!report (args) options":
 * 0 success, SM_RW_ERROR when the command does not parse or the run fails. */
int sm_rw_runreport(const char* command);
/* Plays the pages of a report metafile ("file options", frompage and topage
 * select pages) into the device the options name: 0, or SM_RW_ERROR. */
int sm_rw_play_metafile(const char* command);

/* The text of the last report-writer message shown, or null; the runtime
 * owns it until the next message. */
const char* sm_rw_error_message(void);

#ifdef __cplusplus
}
#endif

#endif
