package com.brightOak.tova;

// A progress listener as the Java side hands it to Callbacks: the library makes a new one and
// reports to that one.
public class Progress {
    static int made = 0;
    final int number;

    public Progress() {
        synchronized (Progress.class) {
            number = ++made;
        }
    }

    public void onUpdateProgress(String text) {
        PlatformBridge.record("Progress#" + number + ".onUpdateProgress(" + text + ")");
    }
}
