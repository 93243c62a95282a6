# What each game folder may include besides the engine and itself; a file that breaks it fails the build.
#   shell                       start-up and game state: nothing of the game above it
#   bridge  -> shell            host calls and ads read the game state
#   kit     -> shell bridge     and the settings panel; the loading screen only in SceneKit.cpp (loadingScreen)
#   menus   -> shell bridge kit and, in the level screen alone, the scenes it opens
#   care, story, style -> shell bridge kit
set(GAME_INCLUDES_shell "")
set(GAME_INCLUDES_bridge shell)
set(GAME_INCLUDES_kit shell bridge menus/SettingPanel.h)
set(GAME_INCLUDES_menus shell bridge kit)
set(GAME_INCLUDES_care shell bridge kit)
set(GAME_INCLUDES_story shell bridge kit)
set(GAME_INCLUDES_style shell bridge kit)
set(GAME_INCLUDE_EXCEPTIONS kit/SceneKit.cpp:menus/Loading_Screen.h menus/Level_Screen.cpp:care
    menus/Level_Screen.cpp:story menus/Level_Screen.cpp:style)

set(GAME_FOLDERS shell bridge kit menus care story style)
set(GAME_INCLUDE_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckModuleIncludes.cmake)
