// The report writer's property vocabulary (ids from 2048): the properties of
// the component objects of a report screen, the placement entries of widgets
// and labels, the compatibility flag of a report screen and three settings of
// the application. rw_init registers it; every access goes through the
// property interface (sm_prop_get_int and its family).
//
// One thread.
#pragma once

enum RwPropId : int {
    PR_RW = 2048,
    PR_RW_PLACEMENT = 2049,
    PR_RW_VALUE = 2050,
    PR_RW_VALUE_SOURCE = 2051,
    PR_RW_INITIALIZE_IN = 2052,
    PR_RW_UPDATE_IN = 2053,
    PR_RW_CONTEXT = 2054,
    PR_RW_DETAIL_BUNDLE = 2148,
    PR_RW_DETAIL_QUERY = 2149,
    PR_RW_CURSOR_AND_USING = 2149,
    PR_RW_DETAIL_ROOT = 2149,
    PR_RW_SQL_STATEMENT = 2149,
    PR_RW_DETAIL_TYPE = 2150,
    PR_RW_PRE_BREAK_CALL = 2151,
    PR_RW_ONE_PER_PAGE = 2218,
    PR_RW_USE_DEFAULT_CURSOR = 2219,
    PR_RW_ACTION_TYPE = 2248,
    PR_RW_ACTION_STRING = 2249,
    PR_RW_INDENT = 2250,
    PR_RW_REPORT_RESERVE_LINES = 2251,
    PR_RW_AREA_JUSTIFICATION = 2252,
    PR_RW_AREA_SHRINK = 2322,
    PR_RW_AREA_KEEP_ON_PAGE = 2323,
    PR_RW_REPORT_KEEP_ON_PAGE = 2324,
    PR_RW_REPORT_USE_CALLER_GROUPS = 2325,
    PR_RW_REPORT_USE_CALLER_LAYOUT = 2326,
    PR_RW_GROUP_FIELD = 2348,
    PR_RW_GROUP_CUSTOM_SPACE = 2349,
    PR_RW_ONE_DETAIL_FOOTER = 2350,
    PR_RW_GROUP_REPEAT = 2351,
    PR_RW_GROUP_RUNNING_HEADER = 2418,
    PR_RW_GROUP_LOCAL_HEADER_ONLY = 2419,
    PR_RW_GROUP_KEEP_ON_PAGE = 2420,
    PR_RW_LAYOUT_LINES = 2448,
    PR_RW_LAYOUT_COLUMNS = 2449,
    PR_RW_LAYOUT_LEFTMARGIN = 2450,
    PR_RW_LAYOUT_FEEDLINES = 2451,
    PR_RW_LAYOUT_FIXEDLENGTH = 2452,
    PR_RW_LAYOUT_ORIENTATION = 2453,
    PR_RW_FLOATING_FOOTER = 2454,
    PR_RW_PAGE_SIZE = 2455,
    PR_RW_DUPLEX = 2456,
    PR_RW_POLL_FREQUENCY = 2548,
    PR_RW_VIEW_FULL_PAGE = 2549,
    PR_RW_OLD_VELMORA_COMPATIBLE = 2550,
    PR_RW_MERGE_IS_BROKEN = 2551,
};

// Property ids of the core vocabulary that the component objects answer.
constexpr int PR_NAME = 47;
constexpr int PR_WIDGET_TYPE = 357;

// Type codes PR_WIDGET_TYPE gives for component objects.
enum RwTypeCode : int {
    RW_TC_REPORT = 200,
    RW_TC_FORMAT = 201,
    RW_TC_DETAIL = 202,
    RW_TC_INSTANCE = 203,
    RW_TC_GROUP = 204,
    RW_TC_STATEMENT = 205,   // a call statement (kinds 22 and 23)
    RW_TC_SUBREPORT = 206,   // kind 21
    RW_TC_PRINT = 207,       // kind 20
    RW_TC_END_PAGE = 209,    // kind 26
};

// Registers the vocabulary once (later calls do nothing). 0, or -1 when the
// property interface could not take it.
int rw_props_register();

// The application settings: poll frequency (default 10) and the merge switch
// (default 0).
int rw_poll_frequency();
int rw_merge_is_broken();
