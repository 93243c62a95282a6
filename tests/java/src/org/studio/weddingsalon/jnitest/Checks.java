package org.studio.weddingsalon.jnitest;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Comparator;
import java.util.stream.Stream;

import org.studio.weddingsalon.AppActivity;

/** What the JNI tests share: counted checks, frame steps on the calling thread, callbacks from other threads. */
final class Checks {
    static final float FRAME = 1f / 60f;
    private static int passed;
    private static int failed;

    private Checks() {}

    static void check(boolean ok, String what) {
        if (ok) {
            passed++;
        } else {
            failed++;
            System.out.println("FAIL: " + what);
        }
    }

    static void checkNear(float actual, float expected, String what) {
        check(Math.abs(actual - expected) < 1e-4f, what + " (expected " + expected + ", got " + actual + ")");
    }

    static void step(int frames) {
        for (int i = 0; i < frames; i++) AppActivity.nativeStep(FRAME);
    }

    static void seconds(double s) {
        step((int) Math.round(s * 60));
    }

    /** Runs a callback on a fresh Java thread, as an ad network's or the UI thread would, and waits for it. */
    static void fromJavaThread(Runnable callback) throws InterruptedException {
        Thread t = new Thread(callback, "ad-network");
        t.start();
        t.join();
    }

    static int occurrences(String text, String line) {
        int n = 0;
        for (String l : text.split("\n", -1))
            if (l.equals(line)) n++;
        return n;
    }

    static void deleteTree(Path root) throws IOException {
        try (Stream<Path> files = Files.walk(root)) {
            files.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
        }
    }

    /** Prints the tally and ends the VM: status 0 when every check passed. */
    static void finish() {
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
