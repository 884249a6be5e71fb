// The test's Java bridge: starts the runtime and asks it for the natives.
package com.ostrivans.jnitest;

public class Bridge {
    public static native void start();
    public static native int registerTm(Object lock);
    public static native int registerDm(Object lock);
    public static native int createDatabase(String path);
    public static native String field(String name);
    public static native void putField(String name, String value);
}
