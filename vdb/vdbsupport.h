// The built-in engine's support routine: the database interface's single entry
// into the engine (an EngineSupportRoutine).
//
// The runtime registers it from its start-up engine table as the engine "vdb";
// the driver library vdbdm32 exports it as dm_dllsup. Arguments and results
// travel in the current EngineRecord; each connection keeps its open database
// and each cursor its compiled statement and descriptors in private blocks
// that the routine allocates itself. Operations it does not handle answer 0.
#pragma once

extern "C" int vdb_support(int op);

// Name under which the start-up engine table registers the routine.
constexpr const char* VDB_ENGINE_NAME = "vdb";
