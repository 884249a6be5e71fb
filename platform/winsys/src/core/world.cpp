// The world: made at the first call with default options, replaced by
// winsys::reset. Also the clock, the world directory, the message spy and the
// failure report, which every area reaches.
#include "core/world.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/profile.h"

namespace ws {

// Everything here works on one World object behind g_world, which world() builds on first use and
// reset later empties in place, so references to it stay valid. The desktop window, the modules,
// the system classes and what loaded libraries registered survive a reset. Time is a base count in
// milliseconds, plus, while the real clock runs, what the monotonic clock has counted since its
// start. deliver passes a message to its window's procedure and notes it for the spy first. The
// world directory is chosen on first request, and a temporary one is deleted at the next reset or
// at exit.
void make_desktop(World& w);
void make_monitors(World& w);
void make_main_module(World& w);
// The system classes of the standard controls, registered with the world.
void register_list_classes();  // src/lists/

namespace {

World* g_world = nullptr;

uint64_t monotonic_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Whole milliseconds, the rest cut off: 2 s and 345678901 ns give 2345.
    return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

// Works depth first, because rmdir removes only an empty directory. Errors are ignored, so an
// entry that can't be removed leaves its parents standing.
void remove_tree(const std::string& path) {
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string child = path + "/" + name;
            struct stat st {};
            // lstat doesn't follow links, so a symbolic link to a directory is unlinked itself and
            // the files it leads to stay.
            if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                remove_tree(child);
            else
                unlink(child.c_str());
        }
        closedir(d);
    }
    rmdir(path.c_str());
}

void remove_temporary_world_dir() {
    // Reads g_world directly so that the exit handler never builds a world. Only a directory made
    // by mkdtemp carries the temporary flag; one named by the environment is kept.
    if (g_world != nullptr && g_world->world_dir_temporary && !g_world->world_dir.empty()) {
        remove_tree(g_world->world_dir);
        g_world->world_dir.clear();
        g_world->world_dir_temporary = false;
    }
}

// True for a module that a library loaded, whose classes and resources live
// as long as the library.
bool is_library_module(HINSTANCE instance) {
    const Module* m = g_world->kernel.get_as<Module>(value_of(instance), Kind::module);
    return m != nullptr && !m->main;
}

}  // namespace

World& world() {
    if (g_world == nullptr) {
        // The pointer is set before the steps below, since start_real_clock calls world() again
        // and would otherwise recurse.
        g_world = new World();
        make_main_module(*g_world);
        make_monitors(*g_world);
        make_desktop(*g_world);
        register_control_classes();
        register_list_classes();
        register_menu_classes();
        register_mdi_classes();
        make_common_controls();
        std::atexit(remove_temporary_world_dir);
        // A run on a display follows the real clock from its start, so the
        // times before its window opens count too.
        if (display_wanted()) start_real_clock();
    }
    return *g_world;
}

DWORD now() {
    World& w = world();
    if (!w.real_clock) return w.clock;
    // With a base of 500, a start at 10000 and a reading of 10250, the time is 750. The cast wraps
    // after 2^32 ms, about 49.7 days.
    return static_cast<DWORD>(w.clock + (monotonic_ms() - w.real_start));
}

void set_clock(DWORD ms) {
    World& w = world();
    if (w.real_clock) return;
    w.clock = ms;
}

void start_real_clock() {
    World& w = world();
    if (w.real_clock) return;
    // w.clock is left alone and becomes the base, so time goes on from the virtual value without a
    // jump.
    w.real_start = monotonic_ms();
    w.real_clock = true;
}

void stop_real_clock() {
    World& w = world();
    if (!w.real_clock) return;
    // Must come before the flag is cleared: now() would then return the old base and the elapsed
    // time would be lost.
    w.clock = now();
    w.real_clock = false;
}

void report_failure(const std::string& text) {
    World& w = world();
    if (w.failure_handler)
        w.failure_handler(text);
    else
        std::fprintf(stderr, "winsys: %s\n", text.c_str());
}

void record_call(const std::string& what, const std::string& arguments, HWND owner) {
    world().calls.push_back({what, arguments, owner});
}

std::string format_text(const char* text) {
    if (text == nullptr) return "null";
    // A value below 65536 is a number passed as a pointer and must not be read as text: 5 gives
    // #5.
    if (IS_INTRESOURCE(text)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(text));
    return std::string("\"") + text + "\"";
}

LRESULT deliver(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    World& w = world();
    Window* win = window_of(hwnd);
    if (win == nullptr) return 0;
    // Noted before the procedure runs, so messages it sends in turn appear after this one.
    if (w.spy_on) w.spy.push_back({value_of(hwnd), {message, wparam, lparam, winsys::message_name(message)}});
    WNDPROC proc = win->proc;
    if (proc == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    ++w.send_depth;
    // The procedure may destroy its window, so win isn't touched after this call.
    LRESULT r = proc(hwnd, message, wparam, lparam);
    --w.send_depth;
    return r;
}

}  // namespace ws

namespace winsys {

void reset(const WorldOptions& options) {
    using namespace ws;
    World& w = world();
    // Windows, hooks, tables and cursors go without a message: the code that
    // made them belongs to the test before.
    for (uint32_t v : w.user.values(Kind::window))
        if (handle_of<HWND>(v) != w.desktop) w.user.remove(v);
    w.image_lists.clear();
    menus_reset();
    frame_reset();
    for (Kind k : {Kind::hook, Kind::accel, Kind::cursor, Kind::icon, Kind::menu}) {
        for (uint32_t v : w.user.values(k)) w.user.remove(v);
    }
    for (uint32_t v : w.user.values(Kind::resource)) {
        const Resource* r = w.user.get_as<Resource>(v, Kind::resource);
        if (!is_library_module(r->module)) w.user.remove(v);
    }
    w.global.clear();
    // Modules are left out: is_library_module still looks them up for the classes below.
    for (Kind k : {Kind::process, Kind::monitor, Kind::printer})
        for (uint32_t v : w.kernel.values(k)) w.kernel.remove(v);
    std::vector<std::unique_ptr<Class>> kept;
    for (auto& c : w.classes) {
        if (c->system || is_library_module(c->instance)) {
            c->windows = 0;
            // Moving the pointer keeps the Class at its address, so pointers to a kept class stay
            // valid.
            kept.push_back(std::move(c));
        }
    }
    w.classes = std::move(kept);
    // GDI objects go too, but for the brushes the kept classes erase with.
    for (Kind k : {Kind::region, Kind::brush, Kind::pen, Kind::bitmap, Kind::dc, Kind::palette, Kind::metafile, Kind::font}) {
        for (uint32_t v : w.gdi.values(k)) {
            bool used = false;
            // A class brush may also be null or a small colour number. Neither matches, as GDI
            // handle values start at 0x20000000.
            for (auto& c : w.classes) used = used || value_of(c->brush) == v;
            if (!used) w.gdi.remove(v);
        }
    }
    w.stock.clear();
    draw_reset();
    dialogs_reset();
    dde_reset();
    ole_reset();

    remove_temporary_world_dir();
    w.options = options;
    w.tested = true;
    w.spy_on = true;
    w.spy.clear();
    w.posted.clear();
    w.quit = false;
    w.quit_code = 0;
    w.input.clear();
    w.has_cooked = false;
    w.cooked_by_text = false;
    w.last_key = {};
    w.last_key_by_text = false;
    w.message_time = 0;
    w.message_pos = {0, 0};
    w.timers.clear();
    w.next_thread_timer = 1;
    w.filters.clear();
    std::fill(std::begin(w.keys), std::end(w.keys), BYTE{0});
    std::fill(std::begin(w.async_keys), std::end(w.async_keys), BYTE{0});
    std::fill(std::begin(w.input_keys), std::end(w.input_keys), BYTE{0});
    w.cursor_shown = 0;
    w.cursor = {0, 0};
    w.clipped = false;
    w.focus = w.active = w.capture = nullptr;
    w.app_active = false;
    w.away_focus = w.away_active = nullptr;
    w.last_click = {};
    w.alt_alone = false;
    w.current_cursor = nullptr;
    w.caret = {};
    // Set directly, as stop_real_clock would carry the elapsed time into the new run.
    w.clock = 0;
    w.real_clock = false;
    w.steps.clear();
    w.last_step_time = 0;
    w.idle_failures = 0;
    w.script_failed = false;
    w.real_input_checked = true;
    w.boxes.clear();
    w.printers_from_system_done = false;
    w.calls.clear();
    w.beeps = 0;
    w.last_error = 0;
    w.clipboard = {};

    Window* desktop = window_of(w.desktop);
    // The desktop outlives the reset, but its list still names the windows removed above.
    desktop->children.clear();
    desktop->rect = desktop->client = {0, 0, options.width, options.height};
    make_monitors(w);
}

std::string world_directory() {
    ws::World& w = ws::world();
    if (!w.world_dir.empty()) return w.world_dir;
    std::string dir;
    if (w.tested) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/winsys-world-XXXXXX";
        // mkdtemp writes the final name into pattern itself. On failure world_dir stays empty, so
        // the next call tries again.
        if (mkdtemp(pattern.data()) == nullptr) return "";
        dir = pattern;
        w.world_dir_temporary = true;
    } else {
        const char* given = std::getenv("WINSYS_WORLD");
        if (given != nullptr && *given != '\0') {
            dir = given;
        } else {
            const char* config = std::getenv("XDG_CONFIG_HOME");
            if (config != nullptr && *config != '\0') {
                dir = std::string(config) + "/winsys";
            } else {
                const char* home = std::getenv("HOME");
                dir = std::string(home != nullptr ? home : ".") + "/.config/winsys";
            }
        }
        // Make the folders on the way, as far as they are missing.
        for (size_t i = 1; i <= dir.size(); ++i)
            if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0700);
    }
    w.world_dir = dir;
    // A new world's system profile names its one printer.
    const std::string ini = dir + "/win.ini";
    char probe[8];
    // Only a result of zero matters, so eight bytes are enough. A profile that already has content
    // is not overwritten.
    if (profile_get_string(nullptr, nullptr, "", probe, sizeof probe, ini.c_str(), nullptr) == 0) {
        profile_write_string("windows", "device", "winsys printer,winspool,WINSYS:", ini.c_str(), nullptr);
        profile_write_string("devices", "winsys printer", "winspool,WINSYS:", ini.c_str(), nullptr);
    }
    return dir;
}

DWORD clock() { return ws::now(); }

// An empty handler brings back the output to stderr. reset leaves the handler in place.
void set_failure_handler(std::function<void(const std::string&)> handler) {
    ws::world().failure_handler = std::move(handler);
}

// This and the next function return the live list, which grows with later calls and is emptied by
// reset; copy it to keep it.
const std::vector<MessageBoxCall>& message_boxes() { return ws::world().boxes; }
const std::vector<RecordedCall>& recorded_calls() { return ws::world().calls; }
int beeps() { return ws::world().beeps; }

}  // namespace winsys

extern "C" void winsys_record_call(const char* what, const char* arguments) {
    // Null becomes empty text, since a std::string can't be built from a null pointer. The call is
    // recorded without an owner window.
    ws::record_call(what != nullptr ? what : "", arguments != nullptr ? arguments : "");
}
