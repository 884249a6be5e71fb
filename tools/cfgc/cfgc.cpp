// cfgc: compiles the text sources of the runtime's configuration files into
// the binary files the runtime reads, with the runtime's own writers.
//
//   cfgc setup  -o OUTPUT SOURCE    a set-up file (kind 9)
//   cfgc video  -o OUTPUT SOURCE    a video file (kind 8)
//   cfgc keys   -o OUTPUT SOURCE    a key file (kind 7)
//   cfgc colours -o OUTPUT SOURCE   a font and colour file (kind 15)
//
// The source syntax is described in cfgsource.h. A bad source line is reported
// as "cfgc: file:line: what" and nothing is written; the output is written to
// OUTPUT.tmp and renamed into place.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "cfgsource.h"
#include "foundation/kvfile.h"
#include "foundation/osfile.h"
#include "tools/sourceline.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: cfgc setup|video|keys|colours -o OUTPUT SOURCE\n");
    return 2;
}

// Writes the file through writer into a temporary and renames it into place.
bool write_output(const std::string& path, const std::function<int(KvFile*)>& writer) {
    const std::string temporary = path + ".tmp";
    KvFile* file = kv_disk_open(temporary.c_str(), KV_MODE_WRITE | KV_MODE_CREATE);
    if (file == nullptr) {
        std::fprintf(stderr, "cfgc: %s: cannot be created\n", temporary.c_str());
        return false;
    }
    bool ok = writer(file) == 0 && kv_file_flush(file) == 0 && kv_file_error(file) == 0;
    kv_file_close(file, ok ? 0 : 1);
    if (ok && sys_rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        ok = false;
    }
    if (!ok) std::fprintf(stderr, "cfgc: %s: cannot be written\n", path.c_str());
    return ok;
}

template <typename Content>
int compile(const std::string& source, const std::string& output,
            bool (*parse)(const std::string&, const std::string&, Content*, CfgError*),
            int (*writer)(KvFile*, const Content&)) {
    std::string text;
    if (!tool_source::read_source(source, &text)) {
        std::fprintf(stderr, "cfgc: %s: cannot be read\n", source.c_str());
        return 1;
    }
    Content content;
    CfgError error;
    if (!parse(source, text, &content, &error)) {
        std::fprintf(stderr, "cfgc: %s\n", error.text.c_str());
        return 1;
    }
    return write_output(output, [&](KvFile* file) { return writer(file, content); }) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || std::strcmp(argv[2], "-o") != 0) return usage();
    const std::string kind = argv[1];
    const std::string output = argv[3];
    const std::string source = argv[4];
    if (kind == "setup") return compile<SetupFileContent>(source, output, cfg_parse_setup, setup_file_write);
    if (kind == "video") return compile<VideoFileContent>(source, output, cfg_parse_video, video_file_write);
    if (kind == "keys") return compile<KeyFileContent>(source, output, cfg_parse_keys, keyfile_write);
    if (kind == "colours" || kind == "colors")
        return compile<ColourFileContent>(source, output, cfg_parse_colours, clr_font_file_write);
    return usage();
}
