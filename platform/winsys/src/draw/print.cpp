// Virtual printers and their device contexts.
//
// The printers are the keys of the system profile's "devices" section
// ("name=driver,port"); a new world lists one, "winsys printer", at 100 dots
// per inch on Letter paper (850 x 1100). Where the printers are not a test's
// (a real run), the default printer is named after the system spooler's
// default destination when it is first asked for: CUPS's, as "lpstat -d"
// gives it, or "Default printer" when the system names none (no lpstat, no
// default destination, no answer within two seconds). A printer context draws into a white
// page sized from its DEVMODE: the paper code, or a custom size in tenths of a
// millimetre, turned for landscape. EndPage keeps the page's picture and paint
// log; EndDoc files the document (and writes <output>-<n>.png for each page
// when StartDoc named an output file); AbortDoc keeps nothing. Documents are
// kept in memory only in a world a test drives: a real run's printers are
// not real ones, so there a document starts only with an output file, and
// none is kept after EndDoc.
#include <cstring>

#include "draw/objects.h"
#include "platform/spawn.h"

namespace ws {

namespace {

constexpr int kPrinterDpi = 100;
constexpr const char* kSpoolerPort = "winspool,WINSYS:";
constexpr const char* kNoSystemDefault = "Default printer";
constexpr int kSpoolerPatience = 2000;   // ms that lpstat may take
constexpr size_t kSpoolerAnswerMax = 4096;

// The spooler's default destination from "lpstat -d", whose answer is
// "system default destination: NAME" (other texts: no default); empty when
// there is none to be had.
std::string spooler_default() {
    char program[] = "lpstat";
    char option[] = "-d";
    char* argv[] = {program, option, nullptr};
    std::string answer;
    if (spawn_output(argv, kSpoolerAnswerMax, kSpoolerPatience, &answer) != 0) return "";
    static const char kLead[] = "system default destination:";
    const size_t at = answer.find(kLead);
    if (at == std::string::npos) return "";
    std::string name = answer.substr(at + sizeof kLead - 1);
    name = name.substr(0, name.find_first_of("\r\n"));
    const size_t first = name.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    name = name.substr(first);
    name.erase(name.find_last_not_of(" \t") + 1);
    // A profile key holds no "=" or "," and names no section.
    if (name.find_first_of("=,[]") != std::string::npos) return "";
    return name;
}
constexpr int kTenthsPerInch = 254;
std::vector<winsys::PrintedDocument> g_documents;
int g_jobs = 0;

struct PrinterHandle : Object {
    PrinterHandle() : Object(Kind::printer) {}
    std::string name;
};

bool printer_listed(const char* name) {
    if (name == nullptr || *name == '\0') return false;
    char value[256];
    return GetProfileStringA("devices", name, "", value, sizeof value) > 0;
}

DEVMODEA default_mode(const std::string& name) {
    DEVMODEA m{};
    std::strncpy(reinterpret_cast<char*>(m.dmDeviceName), name.c_str(), CCHDEVICENAME - 1);
    m.dmSpecVersion = 0x401;
    m.dmSize = sizeof(DEVMODEA);
    m.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_DUPLEX;
    m.dmOrientation = DMORIENT_PORTRAIT;
    m.dmPaperSize = DMPAPER_LETTER;
    m.dmCopies = 1;
    m.dmDuplex = DMDUP_SIMPLEX;
    m.dmLogPixels = kPrinterDpi;
    return m;
}

// Takes the fields the given mode says it holds.
void merge(DEVMODEA* into, const DEVMODEA& from) {
    if (from.dmFields & DM_ORIENTATION) into->dmOrientation = from.dmOrientation;
    if (from.dmFields & DM_PAPERSIZE) into->dmPaperSize = from.dmPaperSize;
    if (from.dmFields & DM_PAPERLENGTH) into->dmPaperLength = from.dmPaperLength;
    if (from.dmFields & DM_PAPERWIDTH) into->dmPaperWidth = from.dmPaperWidth;
    if (from.dmFields & DM_DUPLEX) into->dmDuplex = from.dmDuplex;
    into->dmFields |= from.dmFields & (DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_DUPLEX);
}

int tenths_to_pixels(int tenths) { return (tenths * kPrinterDpi + kTenthsPerInch / 2) / kTenthsPerInch; }

void apply(PrinterPage* p) {
    const DEVMODEA& m = p->mode;
    int w = 850, h = 1100;
    if ((m.dmFields & DM_PAPERWIDTH) && (m.dmFields & DM_PAPERLENGTH) && m.dmPaperWidth > 0 && m.dmPaperLength > 0) {
        w = tenths_to_pixels(m.dmPaperWidth);
        h = tenths_to_pixels(m.dmPaperLength);
    } else if (m.dmPaperSize == DMPAPER_LEGAL) {
        h = 1400;
    } else if (m.dmPaperSize == DMPAPER_A4) {
        w = tenths_to_pixels(2100);
        h = tenths_to_pixels(2970);
    }
    if (m.dmOrientation == DMORIENT_LANDSCAPE) std::swap(w, h);
    p->width = w;
    p->height = h;
    p->pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), kWhitePixel);
}

PrinterPage* page_of(HDC dc) {
    Dc* d = gdi_of<Dc>(dc, Kind::dc);
    return d != nullptr ? d->printer.get() : nullptr;
}

winsys::Image picture(const PrinterPage& p) {
    winsys::Image image;
    image.width = p.width;
    image.height = p.height;
    image.pixels = p.pixels;
    return image;
}

}  // namespace

HDC printer_dc(const char* name, const DEVMODEA* mode) {
    if (!printer_listed(name)) return nullptr;
    HDC h = dc_create(false, false);
    Dc* d = gdi_of<Dc>(h, Kind::dc);
    d->printer = std::make_unique<PrinterPage>();
    d->printer->name = name;
    d->printer->mode = default_mode(name);
    if (mode != nullptr) merge(&d->printer->mode, *mode);
    apply(d->printer.get());
    return h;
}

bool printer_target(Dc* d, Target* out) {
    PrinterPage* p = d->printer.get();
    out->pixels = p->pixels.data();
    out->width = p->width;
    out->height = p->height;
    if (d->state.has_clip) out->clip = &d->effective;
    return !p->pixels.empty();
}

int printer_caps(const Dc* d, int index) {
    const PrinterPage* p = d->printer.get();
    switch (index) {
        case TECHNOLOGY: return DT_RASPRINTER;
        case HORZRES: case PHYSICALWIDTH: return p->width;
        case VERTRES: case PHYSICALHEIGHT: return p->height;
        case HORZSIZE: return p->width * kTenthsPerInch / (kPrinterDpi * 10);
        case VERTSIZE: return p->height * kTenthsPerInch / (kPrinterDpi * 10);
        case LOGPIXELSX: case LOGPIXELSY: return kPrinterDpi;
        case PHYSICALOFFSETX: case PHYSICALOFFSETY: return 0;
        case BITSPIXEL: return 24;
        case PLANES: return 1;
        case NUMCOLORS: return -1;
        case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
        default: return 0;
    }
}

void printer_log(Dc* d, const winsys::PaintCall& call) { d->printer->log.push_back(call); }

void print_reset() {
    g_documents.clear();
    g_jobs = 0;
}

}  // namespace ws

using namespace ws;

extern "C" {

BOOL OpenPrinterA(LPSTR name, HANDLE* printer, void*) {
    if (printer == nullptr || !printer_listed(name)) return FALSE;
    auto p = std::make_unique<PrinterHandle>();
    p->name = name;
    *printer = handle_of<HANDLE>(world().kernel.add(std::move(p)));
    return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
    if (world().kernel.get(value_of(printer), Kind::printer) == nullptr) return FALSE;
    world().kernel.remove(value_of(printer));
    return TRUE;
}

LONG DocumentPropertiesA(HWND, HANDLE printer, LPSTR device, DEVMODEA* out, const DEVMODEA* in, DWORD mode) {
    auto* p = world().kernel.get_as<PrinterHandle>(value_of(printer), Kind::printer);
    std::string name = p != nullptr ? p->name : device != nullptr ? device : "";
    if (!printer_listed(name.c_str())) return -1;
    if (mode == 0) return static_cast<LONG>(sizeof(DEVMODEA));
    DEVMODEA result = default_mode(name);
    if ((mode & DM_IN_BUFFER) && in != nullptr) merge(&result, *in);
    if ((mode & DM_OUT_BUFFER) && out != nullptr) *out = result;
    return IDOK;
}

HDC ResetDCA(HDC dc, const DEVMODEA* devmode) {
    PrinterPage* p = page_of(dc);
    if (p == nullptr || devmode == nullptr) return nullptr;
    merge(&p->mode, *devmode);
    apply(p);
    return dc;
}

int StartDocA(HDC dc, const DOCINFOA* info) {
    PrinterPage* p = page_of(dc);
    if (p == nullptr || p->in_document) return 0;
    // Outside a test nothing would receive the pages: the start fails, so
    // that no caller takes the document for printed.
    if (!winsys::printers_keep_pages() && (info == nullptr || info->lpszOutput == nullptr || *info->lpszOutput == '\0'))
        return SP_ERROR;
    p->in_document = true;
    p->document = winsys::PrintedDocument{};
    p->document.printer = p->name;
    if (info != nullptr) {
        if (info->lpszDocName != nullptr) p->document.name = info->lpszDocName;
        if (info->lpszOutput != nullptr) p->document.output = info->lpszOutput;
    }
    return ++g_jobs;
}

int StartPage(HDC dc) {
    PrinterPage* p = page_of(dc);
    if (p == nullptr || !p->in_document) return 0;
    std::fill(p->pixels.begin(), p->pixels.end(), kWhitePixel);
    p->log.clear();
    return 1;
}

int EndPage(HDC dc) {
    PrinterPage* p = page_of(dc);
    if (p == nullptr || !p->in_document) return 0;
    p->document.pages.push_back(picture(*p));
    p->document.logs.push_back(p->log);
    p->log.clear();
    return 1;
}

int EndDoc(HDC dc) {
    PrinterPage* p = page_of(dc);
    if (p == nullptr || !p->in_document) return 0;
    p->in_document = false;
    if (!p->document.output.empty()) {
        for (size_t i = 0; i < p->document.pages.size(); ++i)
            winsys::save_png(p->document.pages[i], p->document.output + "-" + std::to_string(i + 1) + ".png");
    }
    if (winsys::printers_keep_pages()) g_documents.push_back(std::move(p->document));
    p->document = winsys::PrintedDocument{};
    return 1;
}

int AbortDoc(HDC dc) {
    PrinterPage* p = page_of(dc);
    if (p == nullptr || !p->in_document) return 0;
    p->in_document = false;
    p->document = winsys::PrintedDocument{};
    return 1;
}

}  // extern "C"

namespace ws {

void printers_from_system() {
    World& w = world();
    if (w.printers_from_system_done || winsys::printers_keep_pages()) return;
    w.printers_from_system_done = true;
    std::string name = spooler_default();
    if (name.empty()) name = kNoSystemDefault;
    WriteProfileStringA("devices", name.c_str(), kSpoolerPort);
    WriteProfileStringA("windows", "device", (name + "," + kSpoolerPort).c_str());
}

}  // namespace ws

namespace winsys {

const std::vector<PrintedDocument>& printed_documents() { return ws::g_documents; }

bool printers_keep_pages() { return ws::world().tested && ws::world().options.printers_keep_pages; }

}  // namespace winsys
