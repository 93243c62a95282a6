package org.studio.weddingsalon;

import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

/**
 * Plays the app's sound class: every static method the game's sound backend calls records the call (its name
 * and arguments as one line) and the thread it came on. Effects get ids of this class's own numbering, from 100 up;
 * a looping effect plays until it is stopped, a one-shot effect has ended by the time anyone asks.
 */
public final class GameSound {
    private static final List<AppActivity.Call> calls = new ArrayList<>();
    private static final Set<Integer> looping = new HashSet<>();
    private static int nextId = 100;

    private GameSound() {}

    private static synchronized void record(String line) {
        calls.add(new AppActivity.Call(line, Thread.currentThread()));
    }

    public static synchronized List<AppActivity.Call> takeCalls() {
        List<AppActivity.Call> out = new ArrayList<>(calls);
        calls.clear();
        return out;
    }

    public static void playMusic(String path, boolean loop) { record("playMusic " + path + " " + loop); }

    public static void stopMusic() { record("stopMusic"); }

    public static void setMusicVolume(float volume) { record("setMusicVolume " + volume); }

    public static synchronized int playEffect(String path, boolean loop, float volume) {
        int id = nextId++;
        if (loop) looping.add(id);
        record("playEffect " + path + " " + loop + " " + volume + " -> " + id);
        return id;
    }

    public static synchronized void stopEffect(int id) {
        looping.remove(id);
        record("stopEffect " + id);
    }

    public static synchronized void stopAllEffects() {
        looping.clear();
        record("stopAllEffects");
    }

    public static void setEffectsVolume(float volume) { record("setEffectsVolume " + volume); }

    public static synchronized boolean isEffectPlaying(int id) { return looping.contains(id); }
}
