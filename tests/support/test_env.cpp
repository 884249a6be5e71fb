// Compiled into every test program: makes the source, build and data
// directories known to the tests as OST_SOURCE_DIR, OST_BINARY_DIR and
// OST_BASE_DIR, unless the environment already names them.
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment() {
        setenv("OST_SOURCE_DIR", OST_SOURCE_DIR_DEFAULT, 0);
        setenv("OST_BINARY_DIR", OST_BINARY_DIR_DEFAULT, 0);
        setenv("OST_BASE_DIR", OST_BASE_DIR_DEFAULT, 0);
    }
};

const TestEnvironment test_environment;

}  // namespace
