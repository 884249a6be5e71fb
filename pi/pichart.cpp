// The chart hook's slot in the presentation layer; see pichart.h.
#include "pi/pichart.h"

ChartHook& pi_chart_hook() {
    static ChartHook hook = nullptr;
    return hook;
}
