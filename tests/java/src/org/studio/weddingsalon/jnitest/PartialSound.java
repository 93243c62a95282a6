package org.studio.weddingsalon.jnitest;

import java.util.ArrayList;
import java.util.List;

/** A sound class that lacks most methods, and whose stopEffect throws: the backend must skip and survive. */
final class PartialSound {
    static final List<String> calls = new ArrayList<>();

    private PartialSound() {}

    static int playEffect(String path, boolean loop, float volume) {
        calls.add("playEffect " + path + " " + loop + " " + volume);
        return 5;
    }

    static void stopEffect(int id) {
        calls.add("stopEffect " + id);
        throw new IllegalStateException("the player is gone");
    }

    /** Another signature than the backend's: not the method it calls. */
    static void setMusicVolume(double volume) { calls.add("setMusicVolume(double) " + volume); }
}
