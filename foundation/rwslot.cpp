// The screen manager's slot for the report writer's event hook (sm_rw.h).
// The report writer's start-up fills it; every sender tests it for null. The
// second object hook's slot beside it is filled only by outside components.
#include "sm_rw.h"

RwEventHook rw_event_hook = nullptr;
RwEventHook obj_event_hook2 = nullptr;
