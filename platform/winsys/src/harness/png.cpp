// Pictures as PNG files, and the live pictures of a watched run.
//
// save_png writes 8-bit RGB rows with no gamma, colour-space or background
// chunk, so a reader gets the pixels unchanged. With WINSYS_SHOTS=<dir> (in a
// run that never called winsys::reset), every idle after drawing replaces
// <dir>/screen.png, and a SIGUSR1 asks for a numbered copy shot-NNNN.png at
// the next idle. Files are written under a temporary name and renamed, so a
// viewer that reloads one never sees half of it.
#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/world.h"

namespace ws {

namespace {

volatile sig_atomic_t g_shot_asked = 0;
int g_shot_number = 0;
bool g_shots_checked = false;
std::string g_shots_dir;

void on_usr1(int) { g_shot_asked = 1; }

// Writes the rows; false when libpng reports an error. Nothing with a
// destructor lives in this function, so libpng's long jump leaves no object
// behind.
bool write_rows(FILE* file, const winsys::Image& image, std::vector<uint8_t>* row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
            (*row)[static_cast<size_t>(3 * x)] = static_cast<uint8_t>(p >> 16);
            (*row)[static_cast<size_t>(3 * x + 1)] = static_cast<uint8_t>(p >> 8);
            (*row)[static_cast<size_t>(3 * x + 2)] = static_cast<uint8_t>(p);
        }
        png_write_row(png, row->data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void write_shot(const std::string& name) {
    winsys::save_png(winsys::snapshot(), g_shots_dir + "/" + name);
}

}  // namespace

// At idle in a watched run: the live picture when something was drawn, and a
// numbered one when asked for.
void shots_at_idle(bool drawn) {
    if (!g_shots_checked) {
        g_shots_checked = true;
        const char* dir = std::getenv("WINSYS_SHOTS");
        if (dir != nullptr && *dir != '\0' && !world().tested) {
            g_shots_dir = dir;
            struct sigaction action {};
            action.sa_handler = on_usr1;
            sigemptyset(&action.sa_mask);
            sigaction(SIGUSR1, &action, nullptr);
        }
    }
    if (g_shots_dir.empty()) return;
    if (drawn) write_shot("screen.png");
    if (g_shot_asked) {
        g_shot_asked = 0;
        take_shot();
    }
}

bool shot_asked() { return g_shot_asked != 0; }

void take_shot() {
    if (g_shots_dir.empty()) return;
    char name[32];
    std::snprintf(name, sizeof name, "shot-%04d.png", ++g_shot_number);
    write_shot(name);
}

void take_named_shot(const std::string& name) {
    if (name.empty()) {
        take_shot();
        return;
    }
    if (g_shots_dir.empty()) return;
    const bool has_extension = name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
    write_shot(has_extension ? name : name + ".png");
}

bool shot_name_valid(std::string_view name) {
    if (name.empty() || name.size() > 200 || name[0] == '.') return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        if (!plain) return false;
    }
    return true;
}

}  // namespace ws

namespace winsys {

bool save_png(const Image& image, const std::string& path) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return false;
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
    const bool written = ws::write_rows(file, image, &row);
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace winsys
