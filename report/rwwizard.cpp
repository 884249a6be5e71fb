// The report wizard's functions; see rwwizard.h.
#include "report/rwwizard.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "interaction/syncgroup.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_prop.h"
#include "sm_rw.h"
#include "sm_screen.h"

namespace {

// Builds object names from a prefix and one or two base names, looks them up on the current
// screen, and rearranges or pages the values of synchronised fields. The lookups return the
// composed name when such an object exists and null otherwise. The sorting and fetching calls
// first find the field's group, then move the same occurrences in each member, so values that
// belong together stay aligned. Fetching remembers its place between calls in one shared counter.
constexpr size_t kBufferSize = 32;
constexpr size_t kAloneMax = 29;
constexpr size_t kPartMax = 14;
constexpr size_t kKept = 3;
constexpr int kPropertyArraySize = 109;
constexpr int kPropertyMaxOccurrences = 114;

// Shared by all field names, so two passes cannot be interleaved; a pass abandoned before its end
// needs wz_fetch_labels_reset before the next one starts.
int g_delivered = 0;   // occurrences wz_fetch_labels has handed over

// At most kPartMax characters of a name; a longer one keeps its last three.
std::string part(const std::string& name) {
    if (name.size() <= kPartMax) return name;
    // Eleven leading characters plus the last three keep numbered names apart:
    // "customer_address_1" becomes "customer_ads_1".
    return name.substr(0, kPartMax - kKept) + name.substr(name.size() - kKept);
}

// The name when an object of that name is on the current screen, else null;
// the text lives in a buffer that the next call overwrites.
char* if_present(const std::string& name) {
    static char buffer[kBufferSize];
    if (name.empty() || sm_prop_id(name.c_str()) < 0) return nullptr;
    std::strncpy(buffer, name.c_str(), sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

std::string text(const char* value) { return value != nullptr ? value : ""; }

// The members of the named field's synchronised group, or none.
SyncGroup* group_of(const char* name, std::vector<FieldRecord*>* members) {
    ScreenRecord* screen = scr_current();
    FieldRecord* field = screen != nullptr && name != nullptr ? scr_field_by_name(name, screen) : nullptr;
    SyncGroup* group = field != nullptr ? sync_group_of(field) : nullptr;
    if (group == nullptr) return nullptr;
    FieldRecord* list[256];
    const int count = sync_group_members(group, list, 256);
    // A negative count is taken as no members, as it would otherwise give assign an invalid range.
    members->assign(list, list + (count > 0 ? count : 0));
    return group;
}

int field_number(const FieldRecord* field) { return field->elements[0].field_number; }

std::string occurrence_text(const FieldRecord* field, int occurrence) {
    return text(sm_o_fptr(field_number(field), occurrence));
}

void swap_occurrences(const FieldRecord* field, int a, int b) {
    if (a == b) return;
    // Both texts are copied before either is written, since the first put overwrites a value the
    // second still needs.
    const std::string first = occurrence_text(field, a);
    const std::string second = occurrence_text(field, b);
    sm_o_putfield(field_number(field), a, second.c_str());
    sm_o_putfield(field_number(field), b, first.c_str());
}

}  // namespace

// A lone name may use 29 characters, while a pair gets 14 each around an underscore. With a
// one-letter prefix either form has at most 30, which fits the lookup buffer with its terminator.
std::string wz_widget_name(const char* prefix, const char* first, const char* second) {
    std::string name = text(prefix);
    const std::string a = text(first);
    const std::string b = text(second);
    const size_t start = name.size();
    if (b.empty()) {
        name += a.substr(0, kAloneMax);
    } else {
        name += part(a);
    }
    if (text(prefix) == "L" && name.size() > start)
        name[start] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[start])));
    if (!b.empty()) name += "_" + part(b);
    return name.substr(0, kBufferSize - 1);
}

void wz_fetch_labels_reset() { g_delivered = 0; }

extern "C" char* wz_widget_field(const char* name) { return if_present(wz_widget_name("", name, "")); }
extern "C" char* wz_widget_label(const char* name) { return if_present(wz_widget_name("L", name, "")); }
extern "C" char* wz_widget_index(const char* name) { return if_present(wz_widget_name("I", name, "")); }
extern "C" char* wz_widget_tv(const char* name) { return if_present(wz_widget_name("V", name, "")); }
extern "C" char* wz_widget_graph(const char* name) {
    (void)name;
    return if_present("proto_chart");
}
extern "C" char* wz_widget_history(const char* name, const char* second) {
    // With both names given this looks up the same "T" name as wz_widget_total; otherwise the
    // prefix is "H".
    const bool both = !text(name).empty() && !text(second).empty();
    return if_present(wz_widget_name(both ? "T" : "H", name, second));
}
extern "C" char* wz_widget_total(const char* name, const char* second) {
    return if_present(wz_widget_name("T", name, second));
}

extern "C" int wz_sort_labels(const char* name) {
    std::vector<FieldRecord*> members;
    if (group_of(name, &members) == nullptr) return 0;
    const ObjectId id = sm_prop_id(name);
    const int rows = sm_prop_get_int(id, kPropertyArraySize);
    const int maximum = sm_prop_get_int(id, kPropertyMaxOccurrences);
    if (rows <= 0 || maximum <= 0) return 0;
    // Occurrences beyond rows * columns stay where they are; a maximum below rows gives no columns
    // and moves nothing.
    const int columns = maximum / rows;
    // Occurrence i goes to d, following each cycle from its lowest index.
    for (int i = 0; i < rows * columns; ++i) {
        // Position i receives the value first held at d: with 2 rows and 3 columns, A B C D E F
        // becomes A D B E C F. Positions below i are already settled, so a d below i is followed
        // on to where its value was swapped.
        int d = i / rows + columns * (i % rows);
        while (d < i) d = d / rows + columns * (d % rows);
        for (const FieldRecord* member : members) swap_occurrences(member, i + 1, d + 1);
    }
    return 0;
}

extern "C" int wz_fetch_labels(const char* name) {
    std::vector<FieldRecord*> members;
    SyncGroup* group = group_of(name, &members);
    if (group == nullptr) {
        g_delivered = 0;
        return -1;
    }
    const int rows = group->rows;
    // The first call copies nothing, because the first batch already occupies occurrences 1 to
    // rows; later calls overwrite those.
    if (g_delivered > 0) {
        for (const FieldRecord* member : members) {
            for (int row = 1; row <= rows; ++row) {
                const std::string value = occurrence_text(member, g_delivered + row);
                sm_o_putfield(field_number(member), row, value.c_str());
            }
        }
    }
    g_delivered += rows;
    // With 4 rows and a maximum of 8, two calls answer continue and the third answers end and
    // clears the counter.
    if (group->maximum >= g_delivered) return SM_RW_INPUT_CONTINUE;
    g_delivered = 0;
    return SM_RW_INPUT_END;
}
