// Report runs; see rwrun.h.
#include "report/rwrun.h"
#include "report/rwprinter.h"
#include "report/rwviewer.h"
#include "screens/filebox.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "foundation/libmember.h"
#include "foundation/library.h"
#include "foundation/oshooks.h"
#include "pi/pihooks.h"
#include "report/rwarea.h"
#include "report/rwbreak.h"
#include "report/rwcommand.h"
#include "report/rwdetail.h"
#include "report/rwdevice.h"
#include "report/rwerror.h"
#include "report/rwform.h"
#include "report/rwmetafile.h"
#include "report/rwobject.h"
#include "report/rwoutput.h"
#include "report/rwrequest.h"
#include "report/rwservice.h"
#include "report/rwwebdata.h"
#include "report/rwwidgetprops.h"
#include "screens/scrfile.h"
#include "screens/scropen.h"
#include "sm_field.h"
#include "sm_msg.h"
#include "sm_rw.h"
#include "zel/calc.h"
#include "zel/calcvalue.h"

namespace {

constexpr int RW_MSG_NOT_FOUND = 12;
constexpr int RW_MSG_PARAMETER = 49;
constexpr int RW_MSG_CALL_VALUE = 77;
constexpr int RW_MSG_ARGUMENT = 81;
constexpr int RW_MSG_REMOTE = 82;
// The busy indicator's setting that only asks for the current one.
constexpr int kAskBusy = -1;




// The severity is what remains of the worst recorded code above its low 24 bits. Stop codes travel
// in the same place as errors, so 0 means that neither was raised, and the loops below go on only
// while it is 0.
int worst_severity() { return static_cast<int>(rw_error_worst() >> 24); }
// A stop is recorded like an error, so nested loops end by testing worst_severity() instead of
// passing a result up through each level.
void stop(int code) { rw_error(rw_code(code, RW_CTX_NONE, 0)); }

// Whether the chart library runs, as the chart hook tells (0 without one).
int chart_library_running() {
    int running = 0;
    if (ChartHook hook = pi_chart_hook()) hook(3, 0, &running);
    return running;
}

// Starts (1) or stops (0) the chart library again as it was before a run.
void chart_library_restore(int running) {
    if (ChartHook hook = pi_chart_hook()) hook(running != 0 ? 1 : 0, 0, nullptr);
}

// Consumes a stop at the level it is meant for. Any other code stays recorded and ends the
// enclosing loops too: run_instance clears RW_STOP_SKIP, for instance, but leaves RW_STOP_END_RUN
// for rw_run_local to see.
void clear_worst_if(int a, int b) {
    const int worst = worst_severity();
    if (worst == a || worst == b) rw_error_worst_clear();
}

// Frees the run and what it owns: the group list, the form list and the options copy. The forms
// themselves, the output and page.web_data are not released here; rw_report_close sees to the
// forms and the web data.
void free_run(RwHandle handle) {
    RwRun* r = rw_run_get(handle);
    if (r == nullptr) return;
    delete r->groups;
    delete r->forms;
    rw_free(r->options_copy);
    rw_handle_free(handle);
}

// The groups a detail or instance tests: the caller's first when the report
// uses them, then its own.
bool set_groups(RwRun* r, RwObject* own) {
    // Replaces the run's group list. own_first is the index of the first group of its own: with
    // two groups taken from the caller and three in own, the list holds five and own_first is 2.
    delete r->groups;
    r->groups = new (std::nothrow) std::vector<RwObject*>();
    if (r->groups == nullptr) return false;
    RwRun* caller = rw_run_get(r->parent);
    if ((r->flags & RW_RUN_CALLER_GROUPS) && caller != nullptr && caller->groups != nullptr) *r->groups = *caller->groups;
    r->own_first = static_cast<int>(r->groups->size());
    for (RwObject* g = own; g != nullptr; g = g->next) r->groups->push_back(g);
    return true;
}

// The pointer is set to null because free_run deletes it again later, and because a subreport that
// uses its caller's groups tests it before copying.
void drop_groups(RwRun* r) {
    delete r->groups;
    r->groups = nullptr;
    r->own_first = 0;
}

// Runs one detail from opening to closing, with its group list in place for the break functions. A
// detail that cannot be opened is passed over, and nothing has to be undone for it.
void run_detail(RwHandle run, RwObject* object) {
    const RwHandle detail = rw_detail_open(run, object);
    if (detail == 0) return;
    RwRun* r = rw_run_get(run);
    r->detail = detail;
    if (set_groups(r, object->list[1]) && rw_break_init(run) == 0) {
        // The loop body is empty because rw_detail_next does the work. It ends on a nonzero result
        // or as soon as an error or stop has been recorded.
        while (worst_severity() == 0 && rw_detail_next(detail) == 0) {
        }
    }
    // This test comes before the stop is cleared, so a detail ended by RW_STOP_END_DETAIL gets no
    // final footers, while the next detail of the format still runs.
    if (worst_severity() == 0) rw_break_final(run);
    if (worst_severity() == RW_STOP_END_DETAIL) rw_error_worst_clear();
    rw_detail_close(detail);
    // The run is looked up again from its handle, since the pointer was taken before the detail
    // ran.
    r = rw_run_get(run);
    r->detail = 0;
    // The contexts of the detail's groups go with it, also when the final
    // footers did not run (a stop code, a break field not found).
    rw_break_forget(object->list[1]);
    drop_groups(r);
}

// Runs the statements of list[0] once, between the break start and the final breaks. Unlike
// run_detail there is no row loop, and no detail handle is stored in the run.
void run_instance(RwHandle run, RwObject* object) {
    RwRun* r = rw_run_get(run);
    if (!set_groups(r, object->list[1])) return;
    if (rw_break_init(run) == 0) {
        for (RwObject* s = object->list[0]; s != nullptr; s = s->next) {
            // Both tests are needed: a failed colon expansion returns nonzero without
            // statement_body raising a code, and a recorded stop must end the list as well.
            if (rw_statement_run(run, s) != 0 || worst_severity() != 0) break;
        }
        if (worst_severity() == 0) {
            rw_break_final(run);
            if (rw_cobj_get_int(object, RW_DETAIL_NEW_PAGE)) rw_output_new_page(rw_run_get(run)->output, 1);
        }
    }
    // Ending the group or skipping ends just this instance, so the format's next object still
    // runs.
    clear_worst_if(RW_STOP_END_GROUP, RW_STOP_SKIP);
    rw_break_forget(object->list[1]);
    drop_groups(rw_run_get(run));
}

// The API rule and the Zel rule turn a statement's result into a code.
void report_result(int result, bool zel) {
    // Under the Zel rule only the sign counts, apart from -1: a result of -3 ends the report,
    // while 5 ends the group. Zero does not get here, because statement_body reports nonzero
    // results only.
    if (zel) {
        if (result == -1) {
            rw_error(rw_code(1, RW_CTX_NONE, RW_MSG_ABNORMAL));
        } else if (result < 0) {
            stop(RW_STOP_END_REPORT_ZEL);
        } else {
            stop(RW_STOP_END_GROUP);
        }
        return;
    }
    // Under the API rule each listed number has its own stop. Any other value, such as 1 or -2, is
    // raised as an error of severity 1.
    switch (result) {
    case -1: stop(RW_STOP_ABORT); return;
    case 2: stop(RW_STOP_SKIP); return;
    case 3: stop(RW_STOP_END_DETAIL); return;
    case 4: stop(RW_STOP_END_REPORT); return;
    case 5: stop(RW_STOP_END_RUN); return;
    default: rw_error(rw_code(1, RW_CTX_OBJECT, RW_MSG_CALL_VALUE)); return;
    }
}

// Makes a run for one report out of an invocation, or out of a running report when the subreport
// is in the same file. The source run stays as it is; the copy shares its form and tree and ends
// in rw_report_end.
RwHandle select_report(RwHandle invocation, const char* name, RwHandle output) {
    RwRun* source = rw_run_get(invocation);
    if (source == nullptr) return 0;
    const RwHandle copy = rw_handle_dup(RW_H_RUN, invocation);
    RwRun* r = rw_run_get(copy);
    if (r == nullptr) return 0;
    // The copy starts with the source's pointers. They must be cleared before any path reaches
    // free_run, or the source's groups, forms and options would be deleted along with the copy.
    r->groups = nullptr;
    r->forms = nullptr;
    r->options_copy = nullptr;
    r->detail = 0;
    r->own_first = 0;
    // A source with a selected report is itself running and becomes the caller. A plain invocation
    // has none, so for a report from another file rw_subreport_run sets the parent afterwards.
    if (source->report != nullptr) r->parent = invocation;
    r->keep_mask = 0;
    r->flags = 0;
    r->output = output;
    RwObject* found = nullptr;
    for (RwObject* o = r->tree; o != nullptr; o = o->next) {
        if (o->type != RW_REPORT) continue;
        // A null or empty name takes the first report in the tree; otherwise the name must match
        // exactly, including case.
        if (name == nullptr || *name == '\0' || (o->name != nullptr && std::strcmp(o->name, name) == 0)) {
            found = o;
            break;
        }
    }
    if (found == nullptr) {
        rw_error(rw_code(1, RW_CTX_OBJECT, RW_MSG_NOT_FOUND));
        free_run(copy);
        return 0;
    }
    r->report = found;
    r->format = nullptr;
    if (rw_output_push_report(output, copy) != 0) {
        free_run(copy);
        return 0;
    }
    r = rw_run_get(copy);
    r->output_produced = 0;
    // In Zel mode the current options are copied for the length of the report. The copy belongs to
    // this run, and the value it displaces is kept in saved_options until rw_report_end puts it
    // back.
    if (r->mode == RW_MODE_ZEL) {
        const char* now = rw_options_value();
        r->options_copy = rw_strndup(now != nullptr ? now : "", -1);
        r->saved_options = const_cast<char*>(rw_options_saved_set(r->options_copy));
    }
    return copy;
}

// When no warning switch was given (-1), neither test holds and the current level stays.
void set_warning_level(const RwRunRequest& request) {
    if (request.warnings == 0) rw_warning_level_set(16);
    if (request.warnings == 1) rw_warning_level_set(1);
}

// Runs one top-level command with its request parsed.
int run_command(RwRunRequest* request, int mode, int select_open) {
    // The mode word says that a report runs (the file box clears it while it
    // is open).
    const int saved_mode = sm_mode_word;
    // The earlier value is put back rather than 0, so a command started while the word is already
    // 1 leaves it at 1.
    sm_mode_word = 1;
    const int result = request->remote == 1 ? rw_run_remote(request) : rw_run_local(request, mode, select_open);
    sm_mode_word = saved_mode;
    return result;
}

}  // namespace

RwRun* rw_run_get(RwHandle run) { return static_cast<RwRun*>(rw_handle_get(RW_H_RUN, run)); }

// Climbs to the run whose page settings apply. If A calls B and B calls C, both with the caller's
// layout, C and B both get A's page; the pointer is into that run and lasts no longer than it
// does.
const PageSettings* rw_run_page(RwHandle run) {
    RwRun* r = rw_run_get(run);
    while (r != nullptr && (r->flags & RW_RUN_CALLER_LAYOUT) && rw_run_get(r->parent) != nullptr) r = rw_run_get(r->parent);
    return r != nullptr ? &r->page : nullptr;
}

// Finds the nearest run, starting with this one, that has a format in force and does not use its
// caller's layout. A report has no format until report_body reaches its first one, so the search
// may pass it and answer with a caller's.
RwObject* rw_run_format(RwHandle run, RwHandle* owner) {
    *owner = 0;
    for (RwHandle h = run; RwRun* r = rw_run_get(h); h = r->parent) {
        if (r->format != nullptr && !(r->flags & RW_RUN_CALLER_LAYOUT)) {
            *owner = h;
            return r->format;
        }
    }
    return nullptr;
}

// Takes printed height off the limit of this run and of every caller above it, since a subreport's
// output also uses up its callers' space. Only the run itself is marked as having printed body.
void rw_run_charge(RwHandle run, int height, int body) {
    RwRun* r = rw_run_get(run);
    if (r != nullptr && body) r->printed_body = 1;
    for (; r != nullptr; r = rw_run_get(r->parent)) {
        // A limit of 500 charged with 200 becomes 300, and charged with 600 becomes 0. It must not
        // drop below 0, because a negative limit means that there is none.
        if (r->height_limit > 0) r->height_limit = height >= r->height_limit ? 0 : r->height_limit - height;
    }
}

// Tells whether a form of this name is already in use by the given run or one of its callers. Runs
// or requests without a name match nothing.
int rw_run_form_running(RwHandle parent, const char* name) {
    for (RwRun* r = rw_run_get(parent); r != nullptr; r = rw_run_get(r->parent)) {
        const char* form = rw_form_name(r->form);
        if (form != nullptr && name != nullptr && std::strcmp(form, name) == 0) return 1;
    }
    return 0;
}

// Fills values with the report's arguments. The callers here ignore the result and test the
// recorded error instead, so a failure has to be raised through rw_error as well as returned.
int rw_args_parse(const char* text, std::vector<std::string>* values) {
    values->clear();
    if (text == nullptr) return 0;
    std::string copy = text;
    const size_t first = copy.find_first_not_of(" \t");
    const size_t last = copy.find_last_not_of(" \t");
    if (first == std::string::npos) return 0;
    // Text that is not enclosed in parentheses is split into plain words, which are taken as
    // written and not evaluated.
    if (copy[first] != '(' || copy[last] != ')') {
        std::vector<std::string> words;
        rw_command_split(copy.c_str(), RW_SPLIT_PLAIN, &words);
        *values = words;
        return 0;
    }
    // Only the outer parentheses go: for "(a,b)" first is 0 and last is 4, so three characters
    // from index 1 remain, "a,b".
    copy = " " + copy.substr(first + 1, last - first - 1);
    std::vector<std::string> items;
    rw_command_split(copy.c_str(), RW_SPLIT_PLAIN | RW_SPLIT_COMMA, &items);
    for (const std::string& item : items) {
        CalcValue value{};
        const char* cursor = item.c_str();
        int position = 0;
        const int status = calc_eval_value(&value, 0, 0, &cursor, 0, &position);
        // Statuses 0 and 1 both count as success. On any other the value is still freed, and the
        // arguments evaluated so far stay in values.
        if (status != 0 && status != 1) {
            calc_value_free(&value);
            rw_error_context(RW_SLOT_EXTRA, item.c_str());
            rw_error(rw_code(1, RW_CTX_NONE, RW_MSG_ARGUMENT));
            return 1;
        }
        calc_to_string(&value);
        // The text is copied before calc_value_free releases the value it belongs to.
        std::string text_value = value.v.text != nullptr ? value.v.text : "";
        calc_value_free(&value);
        // Longer values are cut without an error: 300 characters become the first 256.
        if (text_value.size() > 256) text_value.resize(256);
        values->push_back(text_value);
    }
    return 0;
}

// Lists each report name once, in the order the library gives its entries. A null library gives an
// empty list. RwLibraryReport takes the first name as the default report.
std::vector<std::string> rw_library_reports(KvLibrary* lib) {
    std::vector<std::string> names;
    KvEntryIterator* entries = lib != nullptr ? kv_lib_entries_new(lib, SCR_KIND_REPORT) : nullptr;
    while (KvLibMember* m = entries != nullptr ? kv_lib_entries_next(entries) : nullptr)
        if (m->name != nullptr && std::find(names.begin(), names.end(), m->name) == names.end())
            names.emplace_back(m->name);
    if (entries != nullptr) kv_lib_entries_free(entries);
    return names;
}

// Translates a library and report name into what rw_report_open expects. If the file opens as a
// library, the report name becomes the form to open; if it does not, file and report stay as given
// and the file itself is opened as a form.
RwLibraryReport::RwLibraryReport(const char* file, const char* report) : file_(file), report_(report) {
    if (file == nullptr || *file == '\0') return;
    KvLibError error{};
    library_ = kv_lib_open_path(file, 0, &error);
    if (library_ == nullptr) return;
    if (report != nullptr && *report != '\0') {
        screen_ = report;
    } else {
        const std::vector<std::string> names = rw_library_reports(library_);
        // A library without report screens: the error names the library.
        if (names.empty()) return;
        screen_ = names.front();
    }
    // file_ now points into screen_, so its text lives only as long as this object. Both users
    // keep the object until the report is closed. The null report_ makes the selection take the
    // first report in that screen.
    file_ = screen_.c_str();
    report_ = nullptr;
}

RwLibraryReport::~RwLibraryReport() {
    if (library_ != nullptr) kv_lib_close(library_);
}

// Opens an invocation: a run with a form and its tree but no report chosen yet. rw_report_select
// or select_report picks the report, and rw_report_close must end the invocation. Returns 0 on
// failure, with the run already freed.
RwHandle rw_report_open(const char* file, int mode, int select_open, RwHandle parent, RwHandle output) {
    const RwHandle handle = rw_handle_new(RW_H_RUN, sizeof(RwRun));
    RwRun* r = rw_run_get(handle);
    if (r == nullptr) return 0;
    RwRun* caller = rw_run_get(parent);
    r->root = caller != nullptr ? caller->root : handle;
    // Only the top-level run owns a form list; nested ones add to the list of their root.
    // rw_report_close tells the two apart by whether forms is null.
    if (caller == nullptr) {
        r->forms = new (std::nothrow) std::vector<RwHandle>();
        if (r->forms == nullptr) {
            free_run(handle);
            return 0;
        }
    }
    RwRun* root = rw_run_get(r->root);
    RwHandle form = 0;
    for (RwHandle f : *root->forms) {
        const char* name = rw_form_name(f);
        // A form already open in this run is shown again instead of being opened a second time, so
        // a subreport called for every row opens its file once.
        if (name != nullptr && file != nullptr && std::strcmp(name, file) == 0) {
            form = f;
            rw_form_show(f);
            break;
        }
    }
    if (form == 0) {
        int flags = RW_FORM_RUN | (select_open ? RW_OPEN_SELECT : 0);
        // The output's capabilities become form flags at opening only; a form reused from the list
        // keeps the flags it was first opened with.
        if (rw_output_capability(output, RW_DQ_CONTINUOUS)) flags |= RW_FORM_FULL_LINES;
        if (rw_output_capability(output, RW_DQ_PLAIN_PICTURES)) flags |= RW_FORM_PICTURES;
        if (rw_output_capability(output, RW_DQ_PLAIN_PICTURES2)) flags |= RW_FORM_PICTURES2;
        form = rw_form_open(file, flags, parent);
        // Both pointers are fetched again from their handles after the form has been opened.
        r = rw_run_get(handle);
        root = rw_run_get(r->root);
        if (form != 0) root->forms->push_back(form);
    }
    if (form == 0) {
        free_run(handle);
        return 0;
    }
    r->form = form;
    r->tree = rw_form_tree(form);
    r->mode = mode;
    r->output = output;
    // -1 stands for no height limit; 0 would mean that the space is used up.
    r->height_limit = -1;
    // The settings are cleared first, because the cell size and web data stored next are part of
    // the same structure.
    rw_page_settings_clear(&r->page);
    rw_form_cell_size(form, &r->page.char_width, &r->page.line_height);
    // The invocation owns this object. Runs selected from it carry the same pointer but do not
    // free it; rw_report_close does.
    r->page.web_data = webdata_from_report(form);
    return handle;
}

RwHandle rw_report_select(RwHandle invocation, const char* name) {
    RwRun* r = rw_run_get(invocation);
    return r != nullptr ? select_report(invocation, name, r->output) : 0;
}

namespace {

// The debugger hears when a report or a statement starts (6) and ends (7).
constexpr int kDebugReportWriter = 5;
constexpr int kDebugStart = 6;
constexpr int kDebugEnd = 7;

void tell_debugger(int detail, const RwObject* object) {
    ScrWindowHooks& hooks = scr_window_hooks();
    if (hooks.debugger != nullptr) hooks.debugger(kDebugReportWriter, detail, object);
}

// Declared ahead because the calls form a ring: a statement can run a subreport, whose body runs
// instances and their statements again.
void report_body(RwHandle run, const std::vector<std::string>& values);
int statement_body(RwHandle run, RwObject* statement);

}  // namespace

// Wraps report_body so that the end notice is sent even when the body returns early, for example
// on a parameter that cannot be set.
void rw_report_run(RwHandle run, const std::vector<std::string>& values) {
    RwRun* r = rw_run_get(run);
    if (r == nullptr) return;
    RwObject* report = r->report;
    tell_debugger(kDebugStart, report);
    report_body(run, values);
    tell_debugger(kDebugEnd, report);
}

// Returns 0 when the statement went well; a nonzero result ends the instance that runs it. Without
// a run or statement it returns -1 and the debugger is told nothing.
int rw_statement_run(RwHandle run, RwObject* statement) {
    if (rw_run_get(run) == nullptr || statement == nullptr) return -1;
    tell_debugger(kDebugStart, statement);
    const int result = statement_body(run, statement);
    tell_debugger(kDebugEnd, statement);
    return result;
}

namespace {

void report_body(RwHandle run, const std::vector<std::string>& values) {
    RwRun* r = rw_run_get(run);
    rw_error_context(RW_SLOT_REPORT, r->report);
    size_t k = 0;
    // Values are matched to parameters by position. With parameters a, b, c and two values, c is
    // set to an empty text; surplus values are ignored, and a parameter without a name ends the
    // list.
    for (RwObject* p = r->report->list[1]; p != nullptr; p = p->next, ++k) {
        if (p->name == nullptr || *p->name == '\0') break;
        const char* value = k < values.size() ? values[k].c_str() : "";
        // A parameter that cannot be stored ends the report before any format is started, with the
        // parameter's name in the error context.
        if (sm_n_putfield(p->name, value) < 0) {
            rw_error_context(RW_SLOT_EXTRA, p->name);
            rw_error(rw_code(1, RW_CTX_OBJECT, RW_MSG_PARAMETER));
            rw_error_context(RW_SLOT_REPORT, nullptr);
            return;
        }
    }
    for (RwObject* format = r->report->list[0]; format != nullptr && worst_severity() == 0; format = format->next) {
        r = rw_run_get(run);
        const int orientation = rw_cobj_get_int(format, RW_FORMAT_ORIENTATION);
        const int duplex = rw_cobj_get_int(format, RW_FORMAT_DUPLEX);
        // Orientation and duplex count only when positive; 0 or less is passed as -1, the mark for
        // not given.
        rw_page_settings_parse(&r->page, orientation > 0 ? orientation : -1, duplex > 0 ? duplex : -1,
                               rw_cobj_get_string(format, RW_FORMAT_PAPER),
                               nullptr, nullptr, nullptr, nullptr);
        // The unit of the page height is a two-bit field inside unit_flags, hence the shift and
        // the mask.
        if (((r->page.unit_flags >> RW_UNITS_HEIGHT) & 3) == RW_UNIT_CELLS) r->page.bottom = 0;
        // The format is stored before the output is told, since rw_output_set_format gets only the
        // run and rw_run_format looks here.
        r->format = format;
        rw_output_set_format(r->output, run);
        rw_error_context(RW_SLOT_OBJECT, format);
        for (RwObject* o = format->list[2]; o != nullptr && worst_severity() == 0; o = o->next) {
            if (rw_cobj_get_int(o, RW_DETAIL_KIND) == RW_DETAIL_INSTANCE) {
                run_instance(run, o);
            } else {
                run_detail(run, o);
            }
        }
    }
    // The stop ends this report only. Clearing it here lets the caller of a subreport continue.
    clear_worst_if(RW_STOP_END_REPORT_ZEL, RW_STOP_END_REPORT);
    rw_error_context(RW_SLOT_REPORT, nullptr);
}

}  // namespace

// Finishes a selected report and frees its run, so the handle must not be used afterwards. The
// invocation it came from stays open until rw_report_close.
void rw_report_end(RwHandle run) {
    RwRun* r = rw_run_get(run);
    if (r == nullptr) return;
    clear_worst_if(RW_STOP_END_REPORT_ZEL, RW_STOP_END_REPORT);
    // Passes on what rw_run_charge left of the limit: with 1440 reserved and 1000 printed, that is
    // 440. Without a reserve it is -1.
    if (worst_severity() == 0) rw_output_space(r->output, r->height_limit, 0);
    RwRun* caller = rw_run_get(r->parent);
    if (caller != nullptr) rw_output_push_report(r->output, 0);
    // A top-level report ends with a new page. A subreport does so only if it has its own layout
    // and comes from another form than its caller. After an error or stop no page is added.
    if (worst_severity() == 0 &&
        (caller == nullptr || (!(r->flags & RW_RUN_CALLER_LAYOUT) && r->form != caller->form))) {
        rw_output_new_page(r->output, 1);
    }
    // The saved options go back before free_run, which frees options_copy; until then that copy
    // may still be the one in force.
    if (r->mode == RW_MODE_ZEL) {
        rw_options_saved_set(r->saved_options);
        sm_n_putfield("RWOPTIONS", r->options_copy != nullptr ? r->options_copy : "");
    }
    free_run(run);
}

// Accepts a handle without a run and does nothing, which rw_run_local relies on when the opening
// failed.
void rw_report_close(RwHandle invocation) {
    RwRun* r = rw_run_get(invocation);
    if (r == nullptr) return;
    webdata_free(static_cast<WebData*>(r->page.web_data));
    r->page.web_data = nullptr;
    if (r->forms == nullptr) {
        // A nested invocation: its form stays open for the run, out of sight.
        rw_form_hide(r->form);
        free_run(invocation);
        return;
    }
    rw_output_publish_position(r->output);
    // Forms are closed in reverse order of opening, the nested ones before the form of the
    // top-level report. The list itself is deleted by free_run, so the loop has to come first.
    for (auto it = r->forms->rbegin(); it != r->forms->rend(); ++it) rw_form_close(*it);
    free_run(invocation);
}

namespace {

// Expands the text, carries the statement out by its kind and turns a nonzero result into an error
// or stop. A failed expansion is returned as it is, without a code being raised here.
int statement_body(RwHandle run, RwObject* statement) {
    RwRun* r = rw_run_get(run);
    const char* text = rw_cobj_get_string(statement, RW_STMT_TEXT);
    char* expanded = nullptr;
    const int expansion = rw_colon_expand(&expanded, text != nullptr ? text : "");
    if (expansion != 0) return expansion;
    // Copied into a string so that the expanded buffer can be freed before the statement runs.
    // Without an expansion the text is used as written.
    const std::string value = expanded != nullptr ? expanded : (text != nullptr ? text : "");
    rw_free(expanded);
    rw_error_context(RW_SLOT_OBJECT, statement);
    const int kind = rw_cobj_get_int(statement, RW_STMT_KIND);
    // Mode and output are read before the statement runs, so the run pointer is not needed after a
    // nested report has returned.
    const int mode = r->mode;
    const RwHandle output = r->output;
    int result = 0;
    switch (kind) {
    // A failed print gives 4, which report_result turns into the end of the report under the API
    // rule and the end of the group under the Zel rule.
    case RW_STMT_PRINT: result = rw_area_print(run, statement, value.c_str()) != 0 ? 4 : 0; break;
    case RW_STMT_SUBREPORT: {
        // A reserved height implies keeping together even without the keep property. The choice is
        // held in keep so that the call after the subreport undoes the same setting as the one
        // before it.
        const bool keep = rw_cobj_get_int(statement, RW_STMT_KEEP) != 0 || rw_cobj_get_string(statement, RW_STMT_RESERVE) != nullptr;
        if (keep) {
            rw_output_keep(output, 1);
        } else {
            rw_output_no_keep(output, 1);
        }
        rw_subreport_run(run, value.c_str(), statement);
        if (keep) {
            rw_output_keep(output, 0);
        } else {
            rw_output_no_keep(output, 0);
        }
        result = worst_severity() != 0 ? 4 : 0;
        // The subreport has already recorded its code, so returning here keeps report_result from
        // adding another; the 4 still ends the instance.
        if (result != 0) return result;
        break;
    }
    case RW_STMT_CALL_ZEL: result = rw_zel_eval(value.c_str()); break;
    case RW_STMT_CALL_FUNCTION: result = rw_call_function(value.c_str()); break;
    case RW_STMT_END_PAGE: result = rw_output_new_page(output, 0) != 0 ? 4 : 0; break;
    default: result = -1; break;
    }
    // A Zel call follows the Zel rule even in API mode: there a result of 2 ends the group,
    // whereas a function returning 2 means skip.
    if (result != 0) report_result(result, kind == RW_STMT_CALL_ZEL || mode == RW_MODE_ZEL);
    return result;
}

}  // namespace

// Runs a report from within another and returns the worst recorded code, 0 if there is none. An
// error or stop left over here therefore ends the calling statement too.
int rw_subreport_run(RwHandle run, const char* text, RwObject* statement) {
    RwRun* caller = rw_run_get(run);
    if (caller == nullptr) return 1;
    const char* command = text != nullptr && *text != '\0' ? text : rw_cobj_get_string(statement, RW_STMT_TEXT);
    std::vector<std::string> words;
    rw_command_split(command, caller->mode == RW_MODE_ZEL ? RW_SPLIT_OPTIONS : 0, &words);
    RwRunRequest request{};
    if (rw_command_parse(words, &request, 1) != RW_PARSE_OK) {
        // The general message is raised only if the parser recorded nothing, so a more precise one
        // is not covered.
        if (worst_severity() == 0) {
            rw_error_context(RW_SLOT_EXTRA, command);
            rw_error(rw_code(1, RW_CTX_OBJECT, RW_MSG_UNRECOGNIZED));
        }
        return static_cast<int>(rw_error_worst());
    }
    const RwHandle output = rw_output_open(caller->output, &request);
    if (output == 0) {
        if (worst_severity() == 0) rw_error(rw_code(1, RW_CTX_OBJECT, RW_MSG_ABNORMAL));
        rw_request_free(&request);
        return static_cast<int>(rw_error_worst());
    }
    std::vector<std::string> values;
    rw_args_parse(request.arguments, &values);
    RwHandle invocation = 0;
    RwHandle selected = 0;
    caller = rw_run_get(run);
    const std::string caller_form = rw_form_name(caller->form) != nullptr ? rw_form_name(caller->form) : "";
    std::optional<RwLibraryReport> in_library;
    // Catches an argument that could not be evaluated, as the result of rw_args_parse is not
    // looked at.
    if (worst_severity() == 0) {
        if (request.file_name != nullptr) {
            rw_error_context(RW_SLOT_REPORT_FILE, request.file_name);
            in_library.emplace(request.file_name, request.report_name);
            invocation = rw_report_open(in_library->file(), caller->mode, 0, run, output);
            if (invocation != 0) selected = select_report(invocation, in_library->report(), output);
            // The selection came from a fresh invocation, which has no caller recorded. Without
            // this link the groups, layout, indent and height charges could not reach the calling
            // report.
            if (RwRun* s = rw_run_get(selected)) s->parent = run;
        } else {
            // Without a file name the report is looked up in the caller's own form; no invocation
            // is opened, and so none is closed below.
            selected = select_report(run, request.report_name, output);
        }
    }
    if (RwRun* s = rw_run_get(selected)) {
        set_warning_level(request);
        caller = rw_run_get(run);
        // The flags can be set only now, because select_report clears them in the copy.
        if (rw_cobj_get_int(statement, RW_STMT_CALLER_GROUPS)) s->flags |= RW_RUN_CALLER_GROUPS;
        if (rw_cobj_get_int(statement, RW_STMT_CALLER_LAYOUT)) s->flags |= RW_RUN_CALLER_LAYOUT;
        const char* reserve = rw_cobj_get_string(statement, RW_STMT_RESERVE);
        // A report selected from the caller's run has copied the caller's limit, so it is reset
        // before its own reserve is applied.
        s->height_limit = -1;
        if (reserve != nullptr && *reserve != '\0') {
            s->height_limit = rw_output_to_twips(output, reserve, 1);
            // The smaller limit wins: a reserve of 2880 under a caller with 1440 left becomes
            // 1440, while a caller at -1 leaves it at 2880.
            if (caller->height_limit >= 0 && caller->height_limit < s->height_limit) s->height_limit = caller->height_limit;
        }
        const char* indent = rw_cobj_get_string(statement, RW_STMT_INDENT);
        // Indents add up over the nesting: 720 from the caller and 360 here make 1080.
        s->indent = caller->indent + (indent != nullptr ? rw_output_to_twips(output, indent, 0) : 0);
        rw_report_run(selected, values);
        rw_report_end(selected);
    }
    if (invocation != 0) {
        rw_report_close(invocation);
        rw_error_context(RW_SLOT_REPORT_FILE, caller_form.c_str());
    }
    rw_output_close(output);
    rw_request_free(&request);
    return static_cast<int>(rw_error_worst());
}

// Runs a top-level report in this process and returns 0 or 2. Error state is reset at the start
// and flushed at the end, and the busy indicator and chart library are put back on every path.
int rw_run_local(RwRunRequest* request, int mode, int select_open) {
    const int busy = sm_delay_cursor(kAskBusy);
    const int charts = chart_library_running();
    rw_error_reset();
    // In the web, warnings are suppressed unless the command itself said otherwise; this must
    // precede set_warning_level.
    if (request->warnings == -1 && rw_widget_prop_in_web()) request->warnings = 1;
    const RwHandle output = rw_output_open(0, request);
    if (output != 0) {
        std::vector<std::string> values;
        rw_args_parse(request->arguments, &values);
        rw_error_context(RW_SLOT_REPORT_FILE, request->file_name);
        RwHandle invocation = 0;
        const RwLibraryReport in_library(request->file_name, request->report_name);
        // An error from the output or the arguments leaves invocation at 0, and the steps after it
        // then only clean up.
        if (rw_error_worst() == 0) invocation = rw_report_open(in_library.file(), mode, select_open, 0, output);
        if (invocation != 0) {
            const RwHandle selected = rw_report_select(invocation, in_library.report());
            if (selected != 0) {
                set_warning_level(*request);
                rw_report_run(selected, values);
                rw_report_end(selected);
            }
        }
        rw_report_close(invocation);
        rw_error_context(RW_SLOT_REPORT_FILE, nullptr);
        rw_output_close(output);
    }
    const int worst = worst_severity();
    // Ending the run by RW_STOP_END_RUN is a regular end and gives 0; any other code still
    // recorded gives 2.
    const int result = worst != 0 && worst != RW_STOP_END_RUN ? 2 : 0;
    if (result == 2) rw_error_abnormal();
    rw_error_flush();
    chart_library_restore(charts);
    sm_delay_cursor(busy);
    return result;
}

// Hands the request to the middleware hook instead of running it here. The 0 at the end tells that
// it was handed over, not how the report turned out.
int rw_run_remote(RwRunRequest* request) {
    const int busy = sm_delay_cursor(kAskBusy);
    rw_error_reset();
    if (os_hooks.middleware == nullptr) {
        // Without middleware there is nobody to run it.
        rw_error(rw_code(1, RW_CTX_NONE, RW_MSG_REMOTE));
        rw_error_flush();
        sm_delay_cursor(busy);
        return 2;
    }
    RwRemoteRun run{request->service != nullptr && request->service[0] != '\0' ? request->service : "sm_run_report",
                    request->command, request->device_options, request->layout_options, request->async};
    os_hooks.middleware(RW_MIDDLEWARE_RUN, &run);
    rw_error_flush();
    sm_delay_cursor(busy);
    return 0;
}

// Splits, parses and runs a command, giving 0 or -1; the 2 of a failed run also becomes -1. The
// error message is cleared on success only, so it remains for the caller after a failed run.
int rw_run_report_command(int mode, const char* command, int select_open) {
    std::vector<std::string> words;
    if (rw_command_split(command, mode == RW_MODE_ZEL ? RW_SPLIT_OPTIONS | RW_SPLIT_ZEL : 0, &words) != 0) return -1;
    RwRunRequest request{};
    if (rw_command_parse(words, &request, 0) != RW_PARSE_OK) return -1;
    const int result = run_command(&request, mode, select_open) == 0 ? 0 : -1;
    rw_request_free(&request);
    if (result == 0) rw_error_message_clear();
    return result;
}

int rw_run_zel_statement(int value, const char* text) {
    return rw_run_report_command(value == 0 ? RW_MODE_ZEL : RW_MODE_API, text, 0);
}

extern "C" int sm_rw_runreport(const char* command) { return rw_run_report_command(RW_MODE_API, command, 0); }

// Shows a metafile in the viewer or plays it on a printer or another device, using the same
// command syntax as a report run.
extern "C" int sm_rw_play_metafile(const char* command) {
    std::vector<std::string> words;
    rw_command_split(command, 0, &words);
    RwRunRequest request{};
    if (rw_command_parse(words, &request, 0) != RW_PARSE_OK) return -1;
    rw_error_reset();
    if (request.view == 1) {
        viewer_show(&request, request.file_name, 0);
    } else {
        MetafileReader* reader = metafile_open(request.file_name);
        if (reader != nullptr) {
            const bool printing = request.print == 1 || request.printtofile == 1;
            const RwHandle device =
                printing ? rw_printer_device_open(request.printtofile == 1 ? RW_PRINTER_TO_FILE : RW_PRINTER_PRINT,
                                                  &request)
                         : rw_device_open(0, &request);
            if (device != 0) {
                rw_device_print_metafile(device, reader, request.frompage, request.topage);
                rw_device_close(device);
                // Called once the device is closed, and only for real printing; output to a file
                // leaves it out.
                if (request.print == 1 && request.printtofile != 1) rw_printer_finish();
            }
            metafile_close(reader);
        }
    }
    // The result is taken before the recorded errors are flushed.
    const int result = rw_error_worst() != 0 ? -1 : 0;
    rw_error_flush();
    rw_request_free(&request);
    if (result == 0) rw_error_message_clear();
    return result;
}
