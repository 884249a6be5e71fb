// Chart support; see chartsupport.h.
//
// Start-up of the library: without the environment variable IPT the file
// "grafcap" is looked for along the search path and IPT is set to its
// directory; without IPT the start fails with a warning. Begin then checks the
// graph files itself. A failed start disables chart support for the rest of
// the run.
#include "integration/chartsupport.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "integration/chartrec.h"
#include "pi/pihooks.h"
#include "platform/chart/sti32.h"
#include "platform/dynlib.h"
#include "props/objid.h"
#include "screens/screenrec.h"
#include "sm_msg.h"
#include "sm_window.h"

namespace {

constexpr int kNotRunning = -7;
constexpr int kNotChart = -2;
constexpr int kBadFormat = -14;
constexpr int kCtlChartRedraw = 3850;
constexpr const char* kOwnFormat = "zozaroziD";

struct Support {
    int state = 0;
    bool disabled = false;
    void* library = nullptr;
    Sti32Lookup lookup = nullptr;
};
Support& support() {
    static Support s;
    return s;
}

// The entry of an ordinal, loading the library first; null when it cannot be
// had.
void* entry(int ordinal) {
    Support& s = support();
    if (s.lookup == nullptr) {
        int error = 0;
        s.library = dynlib_open(STI32_LIBRARY, &error);
        void* lookup = s.library != nullptr ? dynlib_symbol(s.library, STI32_LOOKUP) : nullptr;
        if (lookup == nullptr) {
            if (s.library != nullptr) dynlib_close(s.library);
            s.library = nullptr;
            return nullptr;
        }
        s.lookup = reinterpret_cast<Sti32Lookup>(lookup);
    }
    return s.lookup(ordinal);
}

// Calls an operation without arguments; -1 when the library lacks it.
int call_void(int ordinal, const char* name) {
    auto* op = reinterpret_cast<Sti32Void>(entry(ordinal));
    const int result = op != nullptr ? op() : -1;
    chart_warn(result, name);
    return result;
}

// Sets IPT from the search path when the environment lacks it; true when IPT
// is set afterwards.
bool graph_files_located() {
    if (std::getenv("IPT") != nullptr) return true;
    if (const char* found = sm_fi_path("grafcap"); found != nullptr && *found != '\0') {
        std::string directory(found);
        const size_t slash = directory.find_last_of('/');
        directory = slash == std::string::npos ? "." : directory.substr(0, slash == 0 ? 1 : slash);
        setenv("IPT", directory.c_str(), 1);
    }
    return std::getenv("IPT") != nullptr;
}

bool literal_list(const std::string& source) { return !source.empty() && source[0] == '='; }

// Whether a source names the field (or cannot be resolved while a value is
// given).
bool names_field(const std::string& source, ObjectId field_id, const char* value) {
    if (source.empty() || literal_list(source)) return false;
    const ObjectId id = pr_id_parse(0, source.c_str());
    if (id <= 0) return value != nullptr;
    return id == field_id;
}

bool chart_uses(const ChartData& data, ObjectId field_id, const char* value) {
    const int type = data.type();
    const auto& ys = data.at(CHART_Y_SOURCE).texts;
    const auto& xs = data.at(CHART_X_SOURCE).texts;
    const size_t sets = type == CHART_PIE ? std::min<size_t>(ys.size(), 1) : ys.size();
    for (size_t i = 0; i < sets; ++i) {
        if (names_field(ys[i], field_id, value)) return true;
    }
    if (type == CHART_XY || type == CHART_PIE) {
        const size_t count = type == CHART_PIE ? std::min<size_t>(xs.size(), 1) : xs.size();
        for (size_t i = 0; i < count; ++i) {
            if (names_field(xs[i], field_id, value)) return true;
        }
    }
    if (type == CHART_PIE) {
        return names_field(data.at(CHART_SEG_LABEL_SOURCE).text, field_id, value) ||
               names_field(data.at(CHART_SEG_STYLE_SOURCE).text, field_id, value);
    }
    for (const std::string& source : data.at(CHART_TICK_LABEL_SOURCE).texts) {
        if (names_field(source, field_id, value)) return true;
    }
    return false;
}

}  // namespace

void chart_warn(int result, const char* name) {
    if (result >= 0) return;
    const std::string line = std::string("sm_ChartWarning: chart <") + name + "> failed: " + std::to_string(result);
    sm_err_print(line.c_str(), 1);
}

int chart_support_set(int mode) {
    Support& s = support();
    if (s.disabled) return 0;
    bool failed = false;
    if (!graph_files_located()) {
        sm_err_print("sm_ChartWarning: missing graph files in $SMPATH", 1);
        failed = true;
    }
    if (mode == 1 && s.state == 0 && !failed) {
        const int result = call_void(STI32_BEGIN, "Begin");
        if (result == -1) sm_err_print("sm_ChartWarning: probably due to missing graph files in $PATH (gdsp)", 1);
        if (result < 0) {
            failed = true;
        } else {
            pi_chart_hook() = chart_hook;
        }
    } else if (mode != 1 && s.state == 1) {
        call_void(STI32_END, "End");
    }
    if (mode == 2 || failed) {
        s.disabled = true;
        s.state = 0;
    } else {
        s.state = mode;
    }
    return s.state;
}

int chart_support_state() { return support().state; }

void chart_hook(int operation, int, void* object) {
    switch (operation) {
        case 0: chart_support_set(0); break;
        case 1: chart_support_set(1); break;
        case 2: chart_notify_field_change(static_cast<FieldRecord*>(object), nullptr); break;
        case 3:
            if (object != nullptr) *static_cast<int*>(object) = support().state == 1 ? 1 : 0;
            break;
        default: break;
    }
}

int chart_draw(BoxObject* box) {
    if (support().state != 1) return kNotRunning;
    ChartRecord* record = chart_record_of(box);
    if (record == nullptr) return 0;
    if (record->data->chart_file) {
        call_void(STI32_NEW, "New");
        auto* open = reinterpret_cast<Sti32Open>(entry(STI32_OPEN));
        chart_warn(open != nullptr ? open(record->data->chart_file->c_str(), 0) : -1, "Open");
    }
    return 0;
}

void chart_notify_field_change(FieldRecord* field, const char* value) {
    ControlHook control = xi_control_hook();
    if (field == nullptr || support().state != 1 || control == nullptr) return;
    const ObjectId field_id = pr_id_of(0, OBJ_KIND_WIDGET, field);
    for (ScreenRecord* screen = scr_window_stack().top; screen != nullptr; screen = screen->below) {
        for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
            const ChartRecord* record = chart_record_of(box);
            if (record != nullptr && chart_uses(*record->data, field_id, value)) control(kCtlChartRedraw, 0, box);
        }
    }
}

int chart_set_file(BoxObject* box, const char* file, const char* format) {
    ChartRecord* record = (box != nullptr && (box->flags & BOX_CHART) != 0) ? chart_record_of(box) : nullptr;
    if (record == nullptr) return kNotChart;
    if (file != nullptr && (format == nullptr || std::strcmp(format, kOwnFormat) != 0)) return kBadFormat;
    if (file != nullptr) {
        record->data->chart_file = file;
    } else {
        record->data->chart_file.reset();
    }
    if (ControlHook control = xi_control_hook()) control(kCtlChartRedraw, 0, box);
    return 0;
}

void chart_library_close() {
    Support& s = support();
    if (s.state == 1) {
        call_void(STI32_END, "End/Exit");
        s.state = 0;
    }
    if (s.library != nullptr) dynlib_close(s.library);
    s.library = nullptr;
    s.lookup = nullptr;
}

void chart_close_at_exit_register() {
    static bool registered = false;
    if (!registered) std::atexit(chart_library_close);
    registered = true;
}
