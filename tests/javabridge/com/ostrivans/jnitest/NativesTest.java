// The Java natives as a Java program calls them. Exits 0 when every case
// holds; prints each failure.
package com.ostrivans.jnitest;

import com.ostrivans.jni.DMFunctions;
import com.ostrivans.jni.TMFunctions;

public class NativesTest {
    static int failures = 0;

    static void check(boolean ok, String what) {
        if (!ok) {
            ++failures;
            System.out.println("FAILED: " + what);
        }
    }

    public static void main(String[] args) throws Exception {
        System.load(args[0]);
        Bridge.start();
        final Object lock1 = new Object();
        final Object lock2 = new Object();
        final TMFunctions tm = new TMFunctions();
        final DMFunctions dm = new DMFunctions();

        // Before its registration a class's natives are not reachable.
        boolean unreachable = false;
        try {
            dm.dm_is_engine("vdb");
        } catch (UnsatisfiedLinkError e) {
            unreachable = true;
        }
        check(unreachable, "DMFunctions before registration");

        // The JVM accepts every name and signature.
        check(Bridge.registerTm(lock1) == 0, "TMFunctions registration");
        check(Bridge.registerDm(lock1) == 0, "DMFunctions registration");

        // A character above 127 goes in and comes back unchanged.
        String alias = tm.dm_gen_get_tv_alias("sales.caf\u00e9");
        check("caf\u00e9".equals(alias), "round trip of a character above 127: " + alias);
        check(dm.dm_is_engine("no-such-engine") == 0, "dm_is_engine of an unknown engine");
        String name = tm.sm_tm_event_name(1);
        check(name != null && !name.isEmpty(), "sm_tm_event_name");
        check("".equals(tm.sm_tm_pinquire(1)), "sm_tm_pinquire of an unset attribute");

        // DMFunctions.dm_dbms inserts a row that a later SELECT shows.
        java.nio.file.Path dir = java.nio.file.Files.createTempDirectory("natives");
        String database = dir.resolve("java.db").toString();
        int made = Bridge.createDatabase(database);
        check(made == 0, "database created " + made);
        check(dm.dm_dbms("DECLARE CONNECTION shop WITH DATABASE='" + database + "'") == 0, "connection");
        check(dm.dm_is_connection("shop") == 1, "dm_is_connection " + dm.dm_is_connection("shop"));
        int created = dm.dm_dbms("SQL CREATE TABLE t (n INTEGER, s CHAR(20))");
        check(created == 0, "create table " + created);
        check(dm.dm_dbms("SQL INSERT INTO t VALUES (1, 'gar\u00e7on')") == 0, "insert");
        check(dm.dm_dbms("SQL SELECT s FROM t WHERE n = 1") == 0, "select");
        check("gar\u00e7on".equals(Bridge.field("s")), "the selected row: " + Bridge.field("s"));
        // TMFunctions runs START and SELECT: the fields show the engine's rows.
        check(dm.dm_dbms("SQL INSERT INTO t VALUES (2, 'second')") == 0, "second insert");
        Bridge.putField("s", "");
        check(tm.sm_tm_command("START t1") == 0, "START");
        Bridge.putField("n", "2");
        check(tm.sm_tm_command("SELECT") == 0, "SELECT");
        check("second".equals(Bridge.field("s")), "the row SELECT fetched: " + Bridge.field("s"));
        check(tm.sm_tm_command("FINISH") == 0, "FINISH");
        dm.dm_dbms("CLOSE CONNECTION shop");
        java.nio.file.Files.deleteIfExists(java.nio.file.Paths.get(database));
        try (java.util.stream.Stream<java.nio.file.Path> left = java.nio.file.Files.list(dir)) {
            left.forEach(p -> p.toFile().delete());
        }
        java.nio.file.Files.deleteIfExists(dir);

        // Registering again: the natives use the second lock object, and a
        // native called while another thread holds it waits for it.
        check(Bridge.registerTm(lock2) == 0, "second TMFunctions registration");
        final String[] result = new String[1];
        Thread caller = new Thread(() -> result[0] = tm.dm_gen_get_tv_alias("a.b"));
        synchronized (lock2) {
            caller.start();
            while (caller.getState() != Thread.State.BLOCKED && caller.isAlive()) Thread.yield();
            check(caller.getState() == Thread.State.BLOCKED, "the native waits for the lock object");
            check(result[0] == null, "the native did not run while the lock was held");
        }
        caller.join();
        check("b".equals(result[0]), "the native ran after the lock was released");

        System.out.println(failures == 0 ? "all cases hold" : failures + " failures");
        System.exit(failures == 0 ? 0 : 1);
    }
}
