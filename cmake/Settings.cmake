# Settings of the build that a studio shipping the library sets for its own app.
set(WS_MAIN_ACTIVITY "org/studio/weddingsalon/AppActivity" CACHE STRING
    "Class path of the app's main Java activity (JNI calls and callbacks)")
set(WS_AD_ACTIVITY "org/studio/weddingsalon/LumoActivity" CACHE STRING
    "Class path of the app's ad Java activity (ad callbacks)")
set(WS_SOUND_CLASS "org/studio/weddingsalon/GameSound" CACHE STRING
    "Class path of the app's Java class whose static methods play the music and effects")
set(WS_APPLOVIN_SDK_KEY "" CACHE STRING "SDK key handed to the Java side by applovinIdSet; never logged")
if(NOT WS_APPLOVIN_SDK_KEY)
  message(WARNING "WS_APPLOVIN_SDK_KEY is empty: applovinIdSet hands the Java side an empty key and the second "
    "ad network cannot start. Set it to the app's key (the presets set a test key).")
endif()
set(WS_STORE_LINK "https://play.example.org/store/apps/details?id=org.studio.weddingsalon" CACHE STRING
    "The app's own store page")
set(WS_PRIVACY_LINK "https://www.example.org/privacy" CACHE STRING "Privacy-policy page")
foreach(i RANGE 1 8)
  set(WS_MORE_GAMES_LINK_${i} "https://play.example.org/store/apps/details?id=org.studio.game${i}" CACHE STRING
      "Store link of more-games tile ${i}")
endforeach()
option(WS_PARENTAL_GATE "A grown-up's check before links out of the game and before a rewarded ad (family stores)" OFF)
# For configure_file: the option as a C++ literal.
if(WS_PARENTAL_GATE)
  set(WS_PARENTAL_GATE_VALUE true)
else()
  set(WS_PARENTAL_GATE_VALUE false)
endif()
