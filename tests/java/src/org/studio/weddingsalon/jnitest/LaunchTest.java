package org.studio.weddingsalon.jnitest;

import java.nio.file.Files;
import java.nio.file.Path;

import org.studio.weddingsalon.AppActivity;

import static org.studio.weddingsalon.jnitest.Checks.check;
import static org.studio.weddingsalon.jnitest.Checks.checkNear;
import static org.studio.weddingsalon.jnitest.Checks.seconds;

/**
 * A launch from a host that gets things wrong: a window of no size first, an asset folder that does not exist, a
 * data folder that is a file, frame steps of no sensible length. Each is logged or absorbed; the game runs on.
 */
public final class LaunchTest {
    private LaunchTest() {}

    public static void main(String[] args) throws Exception {
        System.loadLibrary("wedding_salon_probe");
        System.loadLibrary("wedding_salon");
        Path root = Files.createTempDirectory("ws-folders-");
        try {
            Path data = Files.createFile(root.resolve("not-a-folder"));
            Path assets = root.resolve("no-assets");
            AppActivity.nativeInit(0, 1136, data.toString(), assets.toString());
            AppActivity.nativeStep(Checks.FRAME);
            check(Probe.sceneName().isEmpty(), "a window of no size launches nothing");
            check(Probe.logText().contains("nativeInit: a window of 0 x 1136 pixels is no window: ignored\n"),
                  "the window of no size is logged");

            AppActivity.nativeInit(640, 1136, data.toString(), assets.toString());
            String log = Probe.logText();
            check(log.contains("nativeInit: the asset folder " + assets
                               + " is missing or unreadable: images, fonts and sounds will be missing\n"),
                  "the missing asset folder is logged");
            check(log.contains("nativeInit: the data folder " + data
                               + " cannot hold the settings store: settings are kept in memory for this run\n"),
                  "the unusable data folder is logged");

            AppActivity.nativeStep(Float.NaN);
            AppActivity.nativeStep(-1f);
            AppActivity.nativeStep(Float.POSITIVE_INFINITY);
            check(Probe.sceneName().equals("SplashScreen"), "steps of no sensible length do not skip the splash");
            seconds(8);
            check(Probe.sceneName().equals("Main_Screen"), "the game runs on to the main screen");
            Probe.storeFloat("AdScaleRatio", 0.5f);
            checkNear(Probe.storedFloat("AdScaleRatio"), 0.5f, "settings are kept for the run");
            check(Files.size(data) == 0, "the file in the data folder's place is left alone");
        } finally {
            Checks.deleteTree(root);
        }
        Checks.finish();
    }
}
