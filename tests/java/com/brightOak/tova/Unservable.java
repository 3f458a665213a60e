package com.brightOak.tova;

// Objects the library cannot serve in Callbacks; none of them may bring the process down.
public class Unservable {
    // No constructor without arguments.
    public static class NoDefaultConstructor {
        public NoDefaultConstructor(int value) {}
    }

    // Its constructor throws for every instance after the first (the one the test hands over).
    public static class ThrowingConstructor {
        static int made = 0;

        public ThrowingConstructor() {
            if (++made > 1) throw new IllegalStateException("constructor refused");
        }
    }

    // Its listener throws.
    public static class ThrowingListener {
        public void onUpdateProgress(String text) {
            throw new IllegalStateException("listener failed on " + text);
        }
    }

    // Has no listener at all.
    public static class NoListener {}
}
