// Leak reports the ODBC tests ignore: memory that the driver manager's
// configuration reader (libodbcinst keeps what it read of the ini files) and
// the PostgreSQL driver and its client library keep inside themselves, which
// no call of the ODBC interface releases. Only these libraries are named.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libodbcinst.so\n"
           "leak:psqlodbca.so\n"
           "leak:psqlodbcw.so\n"
           "leak:libpq.so\n";
}
