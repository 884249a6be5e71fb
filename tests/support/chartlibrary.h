// The chart library a test draws with. The runtime loads the chart library by
// its name ("libsti32") and keeps it; the tests load the file they want under
// that name first (the library itself, or a stand-in that records its calls),
// so that the load by name finds it. One process holds one library of a name:
// a test that wants another file than the one loaded before it runs in a
// child process of its own.
#pragma once

namespace ost_test {

// Loads the chart library file at path for the rest of the process, so that
// the runtime's load of the chart library by name finds it, and answers
// false. When another file under the chart library's name is loaded in this
// process already (and this is not the child that mark names), runs the
// current test in a child process with mark set (ran_current_test_in_child)
// and answers true: the caller then skips the test here.
bool chart_library_runs_test_in_child(const char* path, const char* mark);

}  // namespace ost_test
