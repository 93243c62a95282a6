package org.studio.weddingsalon;

import java.util.ArrayList;
import java.util.List;

/**
 * Plays the app's main activity: the static methods the game calls record each call (with the signature the
 * game must look them up by) and the thread it came on, and answer as the test chooses. It has no "exitGame":
 * the game must skip that call.
 */
public final class AppActivity {
    public static final class Call {
        public final String name;
        public final Thread thread;

        Call(String name, Thread thread) {
            this.name = name;
            this.thread = thread;
        }
    }

    private static final List<Call> calls = new ArrayList<>();

    public static volatile boolean online = true;
    public static volatile boolean appLovinFull = true;
    public static volatile boolean appLovinReward = true;

    private AppActivity() {}

    private static synchronized void record(String name) {
        calls.add(new Call(name, Thread.currentThread()));
    }

    public static synchronized List<Call> takeCalls() {
        List<Call> out = new ArrayList<>(calls);
        calls.clear();
        return out;
    }

    public static void initAdmob() { record("initAdmob()V"); }

    public static void ShowBannerAdShow() { record("ShowBannerAdShow()V"); }

    public static void displayAppLovinBennerAd() { record("displayAppLovinBennerAd()V"); }

    public static void showInterstitial() { record("showInterstitial()V"); }

    public static boolean displayAppLovinFullAd() {
        record("displayAppLovinFullAd()Z");
        return appLovinFull;
    }

    public static void showRewardAd() { record("showRewardAd()V"); }

    public static boolean displayAppLovinRewardAd() {
        record("displayAppLovinRewardAd()Z");
        return appLovinReward;
    }

    public static boolean internetConnected() {
        record("internetConnected()Z");
        return online;
    }

    public static void openURL(String url) { record("openURL(Ljava/lang/String;)V " + url); }

    // Callbacks into the game.
    public static native void soundOn();
    public static native void soundOff();
    public static native void shareComplate();

    // The glue: the GL thread launches the game, tells of its surfaces and steps it; the rest may come from any
    // thread.
    public static native void nativeInit(int width, int height, String dataDir, String assetsDir);
    public static native void nativeSurfaceCreated();
    public static native void nativeSurfaceChanged(int width, int height);
    public static native void nativeStep(float dt);
    public static native void nativeTouch(int phase, int id, float x, float y);
    public static native void nativeKeyBack();
    public static native void nativePause();
    public static native void nativeResume();
}
