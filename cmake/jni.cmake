# The JDK's jni.h, which the Java native methods of the database interface
# (dbi/java/) and the transaction manager (tm/java/) are built against. The
# headless JDK has no AWT library, so only the JVM component is asked for.
# Without JAVA_HOME the JDK is the one whose javac is on the path. Sets
# OST_JNI_INCLUDE_DIRS.
if(NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
  find_program(OST_JAVAC javac)
  if(OST_JAVAC)
    get_filename_component(OST_JAVAC_REAL "${OST_JAVAC}" REALPATH)
    get_filename_component(OST_JAVAC_BIN "${OST_JAVAC_REAL}" DIRECTORY)
    get_filename_component(JAVA_HOME "${OST_JAVAC_BIN}" DIRECTORY)
  endif()
endif()
find_package(JNI REQUIRED COMPONENTS JVM)
set(OST_JNI_INCLUDE_DIRS ${JNI_INCLUDE_DIRS})
