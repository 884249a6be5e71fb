# vdbsql drives the built-in engine through its C interface. The engine calls
# the screen manager's services, so sm follows it on the link line.
target_link_libraries(vdbsql PRIVATE vdb)
target_link_libraries(vdbsql PRIVATE sm)
