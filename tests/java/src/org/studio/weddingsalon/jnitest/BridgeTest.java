package org.studio.weddingsalon.jnitest;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.ArrayList;
import java.util.List;

import org.studio.weddingsalon.AppActivity;
import org.studio.weddingsalon.LumoActivity;

import static org.studio.weddingsalon.jnitest.Checks.check;
import static org.studio.weddingsalon.jnitest.Checks.checkNear;
import static org.studio.weddingsalon.jnitest.Checks.fromJavaThread;
import static org.studio.weddingsalon.jnitest.Checks.occurrences;
import static org.studio.weddingsalon.jnitest.Checks.step;

/**
 * The game library in a real VM: the calls it makes into the main activity, each callback's effect, a missing
 * method skipped, and callbacks from other threads reaching the engine thread (the one that steps the game).
 */
public final class BridgeTest {
    private static Thread engineThread;

    private BridgeTest() {}

    private static List<String> names(List<AppActivity.Call> calls) {
        List<String> out = new ArrayList<>();
        for (AppActivity.Call c : calls) out.add(c.name);
        return out;
    }

    private static void checkCalls(List<String> expected, String what) {
        List<AppActivity.Call> calls = AppActivity.takeCalls();
        check(names(calls).equals(expected), what + ": expected " + expected + ", got " + names(calls));
        for (AppActivity.Call c : calls)
            check(c.thread == engineThread, what + ": " + c.name + " came on " + c.thread.getName());
    }

    private static String sha256(String s) throws NoSuchAlgorithmException {
        byte[] digest = MessageDigest.getInstance("SHA-256").digest(s.getBytes(StandardCharsets.UTF_8));
        StringBuilder hex = new StringBuilder();
        for (byte b : digest) hex.append(String.format("%02x", b));
        return hex.toString();
    }

    private static void storeList(String countKey, String entryPattern, String... names) {
        Probe.storeInt(countKey, names.length);
        for (int i = 0; i < names.length; i++) Probe.storeString(String.format(entryPattern, i), names[i]);
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("wedding_salon_probe");
        System.loadLibrary("wedding_salon");
        engineThread = Thread.currentThread();
        check(occurrences(Probe.logText(), "wedding_salon_app_init: creating the application") == 1,
              "the app-init hook writes its one line at load");

        Path data = Files.createTempDirectory("ws-jni-");
        try {
            run(data);
        } finally {
            Checks.deleteTree(data);
        }
        Checks.finish();
    }

    private static void run(Path data) throws Exception {
        AppActivity.nativeInit(1125, 2000, data.toString(), "");
        step(1);
        AppActivity.takeCalls();

        gameCallsTheMainActivity();
        secondNetworkAnswers();
        callbacksComeFromOtherThreads();
        soundCallbacks();
        sdkKey();
        glueForwarders();
        bannerSqueeze();
    }

    private static void gameCallsTheMainActivity() {
        Probe.resetAdManager();
        Probe.allLoadAd();
        Probe.allShowBannerAd();
        Probe.fullAdShow();
        Probe.rewardAdShow();
        checkCalls(List.of("initAdmob()V", "ShowBannerAdShow()V", "showInterstitial()V", "showRewardAd()V"),
                   "ad requests with the first network");

        AppActivity.online = true;
        check(Probe.isNetworkConnected(), "online when the host says so");
        AppActivity.online = false;
        check(!Probe.isNetworkConnected(), "offline when the host says so");
        checkCalls(List.of("internetConnected()Z", "internetConnected()Z"), "connectivity");
        AppActivity.online = true;
        check(Probe.networkCheckFromNativeThread(), "a native thread is attached to make a host call");
        AppActivity.takeCalls();

        Probe.exitGame();
        checkCalls(List.of(), "the missing exitGame is skipped");
        Probe.openURL("https://example.org/privacy");
        checkCalls(List.of("openURL(Ljava/lang/String;)V https://example.org/privacy"), "links open through the host");
    }

    private static void secondNetworkAnswers() {
        storeList("BannerAdUserDefalt", "bannerAd_%d", "ADMOB", "APPLOVIN");
        storeList("FullAdUserDefalt", "FullAd_%d", "APPLOVIN", "ADMOB");
        storeList("RewardAdUserDefalt", "RewardAd_%d", "APPLOVIN");
        Probe.resetAdManager();
        AppActivity.appLovinFull = false;
        AppActivity.appLovinReward = false;
        Probe.allShowBannerAd();
        Probe.fullAdShow();
        Probe.rewardAdShow();
        checkCalls(List.of("ShowBannerAdShow()V", "displayAppLovinFullAd()Z", "showInterstitial()V",
                           "displayAppLovinRewardAd()Z"),
                   "a false answer of the second network walks on");
        check(Probe.rewardState() == 2, "no rewarded network left: state 2");
        String log = Probe.logText();
        check(log.contains("AppLovin FullAd Not Start \n"), "full-screen refusal logged");
        check(log.contains("Applovin Reward Ad Not Start\nrewardAdNotComplate\n"), "reward refusal logged");
    }

    private static void callbacksComeFromOtherThreads() throws InterruptedException {
        fromJavaThread(LumoActivity::bannerAdNotShow);
        checkCalls(List.of(), "nothing happens before the engine's next frame");
        step(1);
        checkCalls(List.of("displayAppLovinBennerAd()V"), "bannerAdNotShow tries the next banner network");

        fromJavaThread(LumoActivity::rewardAdShowDone);
        check(Probe.rewardState() == 2, "reward state untouched before the next frame");
        step(1);
        check(Probe.rewardState() == 1, "rewardAdShowDone: state 1");
        fromJavaThread(LumoActivity::rewardAdShowFailed);
        step(1);
        check(Probe.rewardState() == 2, "rewardAdShowFailed: state 2");

        // The list above ends on the first network, so a request past the interval shows it.
        Probe.fullAdShow();
        checkCalls(List.of("displayAppLovinFullAd()Z", "showInterstitial()V"), "a full-screen ad before any close");
        fromJavaThread(LumoActivity::fulladCloseAnroid);
        step(1);
        Probe.fullAdShow();
        checkCalls(List.of(), "fulladCloseAnroid starts the interval again");

        // Many threads at once: every report is handed over, and the last word of each kind wins.
        List<Thread> threads = new ArrayList<>();
        for (int i = 0; i < 8; i++) {
            Thread t = new Thread(() -> {
                for (int k = 0; k < 200; k++) {
                    LumoActivity.rewardAdShowFailed();
                    LumoActivity.rewardAdShowDone();
                }
            });
            threads.add(t);
            t.start();
        }
        while (threads.stream().anyMatch(Thread::isAlive)) step(1);
        for (Thread t : threads) t.join();
        step(1);
        check(Probe.rewardState() == 1, "reports racing the frame loop all land");
        check(occurrences(Probe.logText(), "rewardAdWatchComplate") >= 1601, "every report ran");
    }

    private static void soundCallbacks() throws InterruptedException {
        Probe.setMusicSwitch(true);
        Probe.setEffectsVolume(0.4f);
        // The switches take effect before the call returns: a host that stops stepping under an ad is silent.
        fromJavaThread(AppActivity::soundOn);
        checkNear(Probe.musicVolume(), 0.25f, "soundOn: music at 0.25 without a step");
        checkNear(Probe.effectsVolume(), 1f, "soundOn: effects at 1 without a step");

        fromJavaThread(AppActivity::soundOff);
        checkNear(Probe.musicVolume(), 0f, "soundOff: music at 0 without a step");
        checkNear(Probe.effectsVolume(), 0f, "soundOff: effects at 0 without a step");
        step(1);
        checkNear(Probe.musicVolume(), 0f, "soundOff: nothing queued undoes it");

        Probe.setMusicSwitch(false);
        Probe.setEffectsVolume(0.4f);
        fromJavaThread(AppActivity::soundOn);
        step(1);
        checkNear(Probe.musicVolume(), 0f, "soundOn with music off leaves the music");
        checkNear(Probe.effectsVolume(), 0.4f, "soundOn with music off leaves the effects");
        Probe.setMusicSwitch(true);

        fromJavaThread(AppActivity::shareComplate);
        step(1);
        check(Probe.bridgeExists(), "shareComplate makes sure the bridge exists");
        checkNear(Probe.effectsVolume(), 0.4f, "shareComplate changes nothing else");
    }

    private static void sdkKey() throws Exception {
        String[] key = new String[1];
        fromJavaThread(() -> key[0] = LumoActivity.applovinIdSet());
        check(key[0] != null, "applovinIdSet answers at once");
        check(sha256(key[0]).equals(System.getProperty("ws.sdkKeySha256")), "applovinIdSet gives the build's key");
        step(1);
        String log = Probe.logText();
        check(log.endsWith("N@=======\n"), "applovinIdSet logs its marker line");
        check(!key[0].isEmpty(), "the test build sets a key, so that the next check means something");
        check(!log.contains(key[0]), "the key never reaches the log");
    }

    private static void glueForwarders() throws InterruptedException {
        fromJavaThread(() -> {
            AppActivity.nativeTouch(0, 0, 500f, 900f);
            AppActivity.nativeTouch(2, 0, 500f, 900f);
            AppActivity.nativeTouch(7, 0, 500f, 900f);
            AppActivity.nativeKeyBack();
        });
        step(1);

        // Paused from the UI thread, and the host steps no more: the music is silenced all the same.
        Probe.setMusicSwitch(true);
        AppActivity.soundOn();
        fromJavaThread(AppActivity::nativePause);
        check(!Probe.animating(), "nativePause stops the frame loop without a step");
        checkNear(Probe.musicVolume(), 0.001f, "nativePause: music all but silent without a step");
        checkNear(Probe.effectsVolume(), 0f, "nativePause: effects at 0 without a step");
        fromJavaThread(AppActivity::nativeResume);
        check(Probe.animating(), "nativeResume starts the frame loop again without a step");
        checkNear(Probe.musicVolume(), 0.15f, "nativeResume: music back without a step");
        checkNear(Probe.effectsVolume(), 1f, "nativeResume: effects back without a step");

        // A pause racing the frame loop: the frame in progress ends, then the pause applies.
        Thread ui = new Thread(AppActivity::nativePause, "ui");
        ui.start();
        while (ui.isAlive()) step(1);
        ui.join();
        check(!Probe.animating(), "a pause racing the frames lands");
        AppActivity.nativeResume();
        check(Probe.animating(), "resumed");
    }

    private static void bannerSqueeze() throws InterruptedException {
        fromJavaThread(() -> LumoActivity.bannerAdScaleGet(Float.NaN));
        fromJavaThread(() -> LumoActivity.bannerAdScaleGet(2000f));
        step(1);
        checkNear(Probe.storedFloat("AdScale"), 1f, "a height that is no strip of the window is ignored");

        fromJavaThread(() -> LumoActivity.bannerAdScaleGet(100f));
        step(1);
        checkNear(Probe.storedFloat("AdScale"), 0.95f, "100 px of 2000: AdScale 0.95");
        step(61);
        checkNear(Probe.sceneScaleY(), 0.95f, "the running scene is squeezed after 1 s");

        fromJavaThread(LumoActivity::bannerAdScaleFaild);
        step(1);
        checkNear(Probe.storedFloat("AdScale"), 0.95f, "bannerAdScaleFaild with the ratio at 1 changes nothing");
        Probe.storeFloat("AdScaleRatio", 0.5f);
        fromJavaThread(LumoActivity::bannerAdScaleFaild);
        step(1);
        checkNear(Probe.storedFloat("AdScale"), 1f, "bannerAdScaleFaild with another ratio restores the scale");
        step(61);
        checkNear(Probe.sceneScaleY(), 1f, "the running scene is back at full height");
    }
}
