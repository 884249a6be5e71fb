// mnuc: compiles the text source of a menu script into a menu script file in
// format 6.
//
//   mnuc -o OUTPUT SOURCE
//
// The source (mnusource.h) is built into a script with the menu manager's own
// record operations and written with the runtime's menu-script writer, to a
// temporary beside OUTPUT that is renamed into place. A bad source line is
// reported as "file:line: what" on standard error and nothing is written.
// Exit status: 0 written, 1 source errors or a failed write, 2 usage.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interaction/menufile.h"
#include "interaction/menumgr.h"
#include "mnusource.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: mnuc -o OUTPUT SOURCE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output;
    std::string source;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (argv[i][0] == '-' || !source.empty()) {
            return usage();
        } else {
            source = argv[i];
        }
    }
    if (output.empty() || source.empty()) return usage();

    MenuScript* script = mnu_script_new(nullptr);
    if (script == nullptr) {
        std::fprintf(stderr, "mnuc: out of memory\n");
        return 1;
    }
    std::vector<std::string> errors;
    int status = 0;
    if (mnu_source_parse_file(source, script, &errors) != 0) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        status = 1;
    } else if (mnf_write_path(output.c_str(), script) != MNF_OK) {
        std::fprintf(stderr, "%s: cannot be written\n", output.c_str());
        status = 1;
    }
    mnu_script_free(script);
    return status;
}
