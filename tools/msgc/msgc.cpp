// msgc: compiles message-file text sources into a binary message file.
//
//   msgc -o OUTPUT SOURCE...   writes the sections of all sources into OUTPUT
//   msgc --list SOURCE...      prints every entry of the sources, one a line:
//                              id (or "-"), class, number, text in hex
//
// The file is written with the runtime's own object-file writer: a file header
// of kind 5, one record per section in source order, the end record. In a
// section of n messages (n = the highest number within the class plus one)
// every number without an entry gets an empty text, a lone zero byte. The
// output is written to OUTPUT.tmp and renamed into place. A bad source line is
// reported as "file:line: what" and nothing is written.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/msgtable.h"
#include "foundation/osfile.h"
#include "msgsource.h"

namespace {

constexpr unsigned kVersion = 0x0700;  // version byte 7
constexpr int kClassSize = 4096;
constexpr long kMaxOffset = 65535;

// One section laid out as stored.
struct SectionImage {
    int count = 0;
    std::vector<unsigned> offsets;
    std::string area;  // the texts, each followed by its zero byte
};

bool section_image(const MsgSection& section, SectionImage* image, std::vector<std::string>* errors) {
    int highest = -1;
    for (const MsgEntry& e : section.entries) highest = std::max(highest, e.number % kClassSize);
    image->count = highest + 1;
    std::vector<const std::string*> texts(static_cast<size_t>(image->count), nullptr);
    for (const MsgEntry& e : section.entries) texts[static_cast<size_t>(e.number % kClassSize)] = &e.text;
    for (const std::string* text : texts) {
        if (image->area.size() > static_cast<size_t>(kMaxOffset)) {
            errors->push_back(section.where + ": the section's texts take more than 65535 bytes");
            return false;
        }
        image->offsets.push_back(static_cast<unsigned>(image->area.size()));
        if (text != nullptr) image->area += *text;
        image->area.push_back('\0');
    }
    return true;
}

bool section_write(KvFile* file, const MsgSection& section, const SectionImage& image) {
    long length = KV_REC_SHORT_SIZE + 2L * image.count + static_cast<long>(image.area.size());
    KvRecordHeader header{};
    header.type = static_cast<unsigned char>(section.id[0]);
    header.subtype = static_cast<unsigned char>(section.id[1]);
    header.short_form = length <= KV_REC_SHORT_MAX ? 1 : 0;
    header.count = static_cast<unsigned>(image.count);
    if (kv_rec_begin(file, &header) != 0) return false;
    for (unsigned offset : image.offsets) {
        if (kv_file_write_u16(file, offset) != 0) return false;
    }
    long area = static_cast<long>(image.area.size());
    if (kv_file_write(file, image.area.data(), area) != area) return false;
    return kv_rec_end(file, &header) == 0;
}

bool write_message_file(const MsgSource& source, const std::string& path, std::vector<std::string>* errors) {
    std::vector<SectionImage> images(source.sections.size());
    for (size_t i = 0; i < source.sections.size(); ++i) {
        const MsgSection& section = source.sections[i];
        if (section.entries.empty()) {
            errors->push_back(section.where + ": the section has no messages");
            return false;
        }
        if (!section_image(section, &images[i], errors)) return false;
    }

    std::string temporary = path + ".tmp";
    KvFile* file = kv_disk_open(temporary.c_str(), KV_MODE_WRITE | KV_MODE_CREATE);
    if (file == nullptr) {
        errors->push_back(temporary + ": cannot be created");
        return false;
    }
    KvFileHeader file_header{};
    file_header.version = kVersion;
    file_header.kind = MSG_FILE_KIND;
    bool ok = kv_file_header_write(file, &file_header) == 0;
    for (size_t i = 0; ok && i < source.sections.size(); ++i) {
        ok = section_write(file, source.sections[i], images[i]);
    }
    ok = ok && kv_rec_write_end(file, -1) == 0 && kv_file_flush(file) == 0 && kv_file_error(file) == 0;
    kv_file_close(file, ok ? 0 : 1);
    if (ok && sys_rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        ok = false;
    }
    if (!ok) errors->push_back(path + ": cannot be written");
    return ok;
}

void list_entries(const MsgSource& source) {
    for (const MsgSection& section : source.sections) {
        std::string id = section.id[0] == 0 && section.id[1] == 0 ? "-" : std::string(section.id, 2);
        for (const MsgEntry& e : section.entries) {
            std::printf("%s\t%d\t%d\t", id.c_str(), section.msg_class, e.number);
            for (unsigned char c : e.text) std::printf("%02x", c);
            std::printf("\n");
        }
    }
}

int usage() {
    std::fprintf(stderr, "usage: msgc -o OUTPUT SOURCE...\n       msgc --list SOURCE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output;
    bool list = false;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (std::strcmp(argv[i], "--list") == 0) {
            list = true;
        } else if (argv[i][0] == '-') {
            return usage();
        } else {
            inputs.emplace_back(argv[i]);
        }
    }
    if (inputs.empty() || list == !output.empty()) return usage();

    MsgSource source;
    std::vector<std::string> errors;
    int bad = 0;
    for (const std::string& input : inputs) bad += msg_source_parse_file(input, &source, &errors);
    if (bad == 0) {
        if (list) {
            list_entries(source);
        } else {
            write_message_file(source, output, &errors);
        }
    }
    for (const std::string& error : errors) std::fprintf(stderr, "msgc: %s\n", error.c_str());
    return errors.empty() ? 0 : 1;
}
