// scrc: compiles the text source of a screen into a screen file.
//
//   scrc -o OUTPUT SOURCE
//
// The source (scrsource.h) is built into a screen record with the runtime's
// record constructors and saved with the runtime's screen writer, to a
// temporary beside OUTPUT that is renamed into place. A bad source line is
// reported as "file:line: what" on standard error and nothing is written.
// Exit status: 0 written, 1 source errors or a failed write, 2 usage.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scrsource.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: scrc -o OUTPUT SOURCE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output;
    std::string source_path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (argv[i][0] == '-' || !source_path.empty()) {
            return usage();
        } else {
            source_path = argv[i];
        }
    }
    if (output.empty() || source_path.empty()) return usage();

    ScrSource source;
    std::vector<std::string> errors;
    if (scr_source_parse_file(source_path, &source, &errors) != 0) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    if (const int result = scr_source_save(source, output); result != 0) {
        std::fprintf(stderr, "%s: cannot be written (message %d)\n", output.c_str(), result);
        return 1;
    }
    return 0;
}
