package org.studio.weddingsalon;

/** Plays the app's ad activity: the native callbacks its ad networks make into the game. */
public final class LumoActivity {
    private LumoActivity() {}

    public static native void bannerAdScaleGet(float heightPixels);
    public static native void bannerAdScaleFaild();
    public static native void bannerAdNotShow();
    public static native void rewardAdShowDone();
    public static native void rewardAdShowFailed();
    public static native void fulladCloseAnroid();
    public static native String applovinIdSet();
}
