# vdbsql drives the built-in engine through its C interface. The engine and
# the tool call only the foundation's base files (allocation, files, message
# texts), so the tool links neither the screen manager nor the window layer.
set(tool_libraries vdbengine smbase)
