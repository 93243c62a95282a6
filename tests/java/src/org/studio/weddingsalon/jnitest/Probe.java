package org.studio.weddingsalon.jnitest;

/**
 * Test-only natives that read the game's state and start the game's own operations, on the engine thread.
 * Loaded before the game library so that it captures the game's log from the first line.
 */
final class Probe {
    private Probe() {}

    static native String logText();

    static native int rewardState();
    static native float storedFloat(String key);
    static native void storeInt(String key, int value);
    static native void storeFloat(String key, float value);
    static native void storeString(String key, String value);
    static native void resetAdManager();
    static native float sceneScaleY();
    static native float musicVolume();
    static native float effectsVolume();
    static native void setMusicSwitch(boolean on);
    static native void setEffectsVolume(float volume);
    static native boolean bridgeExists();
    static native boolean animating();
    static native String sceneName();

    /** Makes a GLES2 context (EGL, no display) current on the calling thread, bound to a width x height frame. */
    static native String glContextNew(int width, int height);
    /** Destroys that context with every GL object in it, as a device does when the surface goes. */
    static native void glContextDestroy();
    /** The backend the surface's renderer draws with ("gles2"), empty when there is none. */
    static native String surfaceBackend();
    /**
     * The framebuffer against the software renderer's picture of the same moment: empty when they match within
     * the renderers' tolerance, else how they differ (the pair is written out under the stem's name).
     */
    static native String frameAgainstSoftware(String stem);

    /** A sound backend of its own over the class at classPath, paths made relative to folder. */
    static native long audioOpen(String classPath, String folder);
    static native void audioClose(long audio);
    static native void audioPlayMusic(long audio, String path, boolean loop);
    static native void audioSetMusicVolume(long audio, float volume);
    static native void audioPlayEffect(long audio, int id, String path, boolean loop, float volume);
    static native void audioStopEffect(long audio, int id);
    static native void audioStopAll(long audio);
    static native boolean audioIsPlaying(long audio, int id);

    static native void allLoadAd();
    static native void allShowBannerAd();
    static native void fullAdShow();
    static native void rewardAdShow();
    static native boolean isNetworkConnected();
    static native void exitGame();
    static native void openURL(String url);
    /** A host call made from a thread the VM has never seen. */
    static native boolean networkCheckFromNativeThread();
}
