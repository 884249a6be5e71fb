// The program's wiring; see wiring.h.
#include "app/wiring.h"

#include "foundation/starthooks.h"
#include "integration/chartrec.h"
#include "integration/chartsupport.h"
#include "integration/comclient.h"
#include "integration/mail.h"
#include "integration/tpmon.h"
#include "pi/pihooks.h"

namespace {

// Chart support is installed at once; the other start and stop steps are only gathered into one
// hook record and wait for the screen manager to call them.
void first_start() { chart_close_at_exit_register(); }

void started() {
    chart_props_init();
    mail_start();
    tp_start();
}

void ending() { mail_free(); }

void screens_closed() { com_shutdown(); }

// Chart support stops (operation 0) when it ever started.
void presentation_ending() {
    // The hook is fetched once and tested, so a null one makes this step do nothing.
    if (ChartHook chart = pi_chart_hook()) chart(0, 0, nullptr);
}

}  // namespace

void ost_wiring_install() {
    chart_support_install();
    SmStartHooks hooks;
    hooks.first_start = first_start;
    hooks.started = started;
    hooks.ending = ending;
    hooks.screens_closed = screens_closed;
    hooks.presentation_ending = presentation_ending;
    sm_start_hooks_set(hooks);
}
