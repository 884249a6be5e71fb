# vdbsql drives the built-in engine through its C interface. The engine and
# the tool call only the foundation's base files (allocation, files, message
# texts), so the tool links neither the screen manager nor the window layer.
set(tool_libraries vdbengine smbase)
# A run of vdbsql is often a short one (a statement or a file of them in a
# fresh process): with the C++ runtime linked in, it starts without loading
# that library and resolving its symbols, a few milliseconds of each run.
if(NOT OST_SANITIZE)
  list(APPEND tool_libraries -static-libstdc++ -static-libgcc)
endif()
