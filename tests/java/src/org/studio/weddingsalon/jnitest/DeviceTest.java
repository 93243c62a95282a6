package org.studio.weddingsalon.jnitest;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

import org.studio.weddingsalon.AppActivity;
import org.studio.weddingsalon.GameSound;

import static org.studio.weddingsalon.jnitest.Checks.check;
import static org.studio.weddingsalon.jnitest.Checks.seconds;
import static org.studio.weddingsalon.jnitest.Checks.step;

/**
 * The game as a device runs it: launched with the app's asset and data folders on the thread that plays the GL
 * thread (a GLES2 context current on it), played through the exported entry points, its frames drawn into the
 * surface's framebuffer and its music and effects reaching the app's sound class.
 */
public final class DeviceTest {
    private static final int WIDTH = 640;
    private static final int HEIGHT = 1136;
    private static Thread glThread;

    private DeviceTest() {}

    /** Taps a design point (origin bottom-left) of the 640 x 1136 window, whose pixels are design units. */
    private static void tap(float x, float y) {
        AppActivity.nativeTouch(0, 0, x, HEIGHT - y);
        step(1);
        AppActivity.nativeTouch(2, 0, x, HEIGHT - y);
        step(1);
    }

    private static List<String> soundCalls(Thread expectedThread, String what) {
        List<String> lines = new ArrayList<>();
        for (AppActivity.Call c : GameSound.takeCalls()) {
            lines.add(c.name.replaceAll(" -> \\d+$", ""));
            check(c.thread == expectedThread, what + ": " + c.name + " came on " + c.thread.getName());
        }
        return lines;
    }

    private static void checkSounds(List<String> expected, Thread thread, String what) {
        List<String> got = soundCalls(thread, what);
        check(got.equals(expected), what + ": expected " + expected + ", got " + got);
    }

    private static void checkSoundsContain(List<String> expected, String what) {
        List<String> got = soundCalls(glThread, what);
        check(got.containsAll(expected), what + ": expected " + expected + " among " + got);
    }

    /** Runs an entry point on a thread of its own, as the UI thread calls it, and checks what it sounded. */
    private static void fromUiThread(Runnable entry, List<String> expected, String what) throws InterruptedException {
        Thread ui = new Thread(entry, "ui");
        ui.start();
        ui.join();
        checkSounds(expected, ui, what);
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("wedding_salon_probe");
        System.loadLibrary("wedding_salon");
        glThread = Thread.currentThread();
        Path data = Files.createTempDirectory("ws-device-");
        try {
            // As a GL surface view does: the surface and its context first, then its size, then frames.
            String gl = Probe.glContextNew(WIDTH, HEIGHT);
            check(gl.isEmpty(), "a GLES2 context for the GL thread: " + gl);
            AppActivity.nativeSurfaceCreated();
            AppActivity.nativeInit(WIDTH, HEIGHT, data.toString(), System.getProperty("ws.assets"));
            sound();
            frames();
            partialSoundClass();
        } finally {
            Checks.deleteTree(data);
        }
        Checks.finish();
    }

    private static void sound() throws InterruptedException {
        checkSoundsContain(List.of("setMusicVolume 0.15", "setEffectsVolume 1.0"), "launch restores the switches");
        seconds(4.5);
        check(Probe.sceneName().equals("Main_Screen"), "the main screen runs, got " + Probe.sceneName());
        checkSoundsContain(List.of("playMusic MS_Sound.mp3 true", "playEffect Title.mp3 false 1.0"),
                           "the main screen's music and title, by paths in the asset folder");

        // The sound button turns both switches off, then on again with a tap sound at full volume.
        seconds(3);
        tap(523f, 130f);
        checkSounds(List.of("setMusicVolume 0.0", "setEffectsVolume 0.0"), glThread, "both switches off");
        fromUiThread(AppActivity::nativePause, List.of("setMusicVolume 0.001", "setEffectsVolume 0.0"),
                     "pause silences before it returns");
        fromUiThread(AppActivity::nativeResume, List.of(), "resume leaves switches that are off");
        tap(523f, 130f);
        checkSounds(List.of("playEffect Tap_Sound.mp3 false 0.0", "setMusicVolume 0.15", "setEffectsVolume 1.0"),
                    glThread, "both switches on");
        fromUiThread(AppActivity::nativePause, List.of("setMusicVolume 0.001", "setEffectsVolume 0.0"),
                     "pause silences before it returns");
        fromUiThread(AppActivity::nativeResume, List.of("setMusicVolume 0.15", "setEffectsVolume 1.0"),
                     "resume restores the switches before it returns");

        tap(317f, 354f);
        checkSoundsContain(List.of("playEffect Tap_Sound.mp3 false 1.0"), "play taps at full volume");
        seconds(1);
        check(Probe.sceneName().equals("Loading_Screen") || Probe.sceneName().equals("TransitionFade"),
              "play opens the loading screen, got " + Probe.sceneName());
    }

    private static void checkFrame(String moment) {
        String difference = Probe.frameAgainstSoftware("jni-device-" + moment);
        check(difference.isEmpty(), "the frame " + moment + " is the software renderer's: " + difference);
    }

    /** Frames drawn on the GPU into the surface, before and after the context is lost and made anew. */
    private static void frames() throws InterruptedException {
        check(Probe.surfaceBackend().equals("gles2"), "the surface draws with GLES2, got " + Probe.surfaceBackend());
        step(1);
        checkFrame("after-play");

        GameSound.takeCalls();
        // Paused: the surface and its context go; back: a new context, the same size, and the frames go on.
        fromUiThread(AppActivity::nativePause, List.of("setMusicVolume 0.001", "setEffectsVolume 0.0"), "pause");
        Probe.glContextDestroy();
        String gl = Probe.glContextNew(WIDTH, HEIGHT);
        check(gl.isEmpty(), "a new GLES2 context: " + gl);
        AppActivity.nativeSurfaceCreated();
        AppActivity.nativeSurfaceChanged(WIDTH, HEIGHT);
        fromUiThread(AppActivity::nativeResume, List.of("setMusicVolume 0.15", "setEffectsVolume 1.0"), "resume");
        step(1);
        checkFrame("in-a-new-context");
        check(Probe.surfaceBackend().equals("gles2"), "still GLES2 in the new context");

        seconds(6);
        check(Probe.sceneName().equals("Level_Screen"), "on to the level screen, got " + Probe.sceneName());
        checkFrame("level-screen");
    }

    /** A class without most of the methods, one of them throwing: skipped, each missing one logged once. */
    private static void partialSoundClass() {
        String cls = "org/studio/weddingsalon/jnitest/PartialSound";
        long audio = Probe.audioOpen(cls, "/app/assets");
        check(audio != 0, "a backend over the partial class");
        Probe.audioPlayMusic(audio, "/app/assets/m.mp3", true);
        Probe.audioSetMusicVolume(audio, 0.5f);
        Probe.audioPlayEffect(audio, 1, "/app/assets/sub/e.mp3", true, 0.25f);
        check(!Probe.audioIsPlaying(audio, 1), "no isEffectPlaying: not playing");
        Probe.audioStopEffect(audio, 1);
        Probe.audioStopEffect(audio, 1);
        Probe.audioStopAll(audio);
        Probe.audioClose(audio);
        check(PartialSound.calls.equals(List.of("playEffect sub/e.mp3 true 0.25", "stopEffect 5")),
              "only the methods it has are called, once each: " + PartialSound.calls);
        String log = Probe.logText();
        for (String missing : new String[] {"playMusic(Ljava/lang/String;Z)V", "stopMusic()V", "setMusicVolume(F)V",
                                            "stopAllEffects()V", "setEffectsVolume(F)V", "isEffectPlaying(I)Z"})
            check(Checks.occurrences(log, "sound: the sound class has no static " + missing + "; that call is skipped")
                      == 1,
                  "one log line for the missing " + missing);

        // A looping effect outlives the clean-up of ended one-shot effects: it can still be stopped.
        audio = Probe.audioOpen("org/studio/weddingsalon/GameSound", "/app/assets");
        GameSound.takeCalls();
        Probe.audioPlayEffect(audio, 1, "/app/assets/loop.mp3", true, 1f);
        String started = GameSound.takeCalls().get(0).name;
        String loopId = started.substring(started.lastIndexOf(' ') + 1);
        for (int id = 2; id < 200; id++) Probe.audioPlayEffect(audio, id, "/elsewhere/once.mp3", false, 1f);
        check(Probe.audioIsPlaying(audio, 1), "the loop plays on");
        check(!Probe.audioIsPlaying(audio, 150), "a one-shot effect has ended");
        GameSound.takeCalls();
        Probe.audioStopEffect(audio, 1);
        List<AppActivity.Call> calls = GameSound.takeCalls();
        check(calls.size() == 1 && calls.get(0).name.equals("stopEffect " + loopId), "the loop's own Java id is stopped");
        Probe.audioClose(audio);
    }
}
