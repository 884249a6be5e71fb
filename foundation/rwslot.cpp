// The screen manager's slot for the report writer's event hook (sm_rw.h).
// The report writer's start-up fills it; every sender tests it for null.
#include "sm_rw.h"

RwEventHook rw_event_hook = nullptr;
