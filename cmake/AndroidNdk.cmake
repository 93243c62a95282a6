# Toolchain of the android-arm64 preset: the NDK's own CMake toolchain file, found from ANDROID_NDK, and the
# prefix of the third-party libraries built for the device, found from WS_ANDROID_DEPS.
set(_ws_ndk "$ENV{ANDROID_NDK}")
if(_ws_ndk STREQUAL "")
  message(FATAL_ERROR "The android-arm64 preset builds with the Android NDK: set the ANDROID_NDK environment "
    "variable to the NDK's folder (the one holding build/cmake/android.toolchain.cmake), for example\n"
    "  ANDROID_NDK=$HOME/Android/Sdk/ndk/<version> WS_ANDROID_DEPS=<prefix> cmake --preset android-arm64")
endif()
if(NOT EXISTS "${_ws_ndk}/build/cmake/android.toolchain.cmake")
  message(FATAL_ERROR "ANDROID_NDK is ${_ws_ndk}, which holds no build/cmake/android.toolchain.cmake: set it "
    "to the NDK's folder")
endif()
include("${_ws_ndk}/build/cmake/android.toolchain.cmake")

# pixman, libpng, FreeType, pugixml and SQLite built for arm64-v8a and installed under one prefix (lib/,
# include/, lib/pkgconfig/); zlib, GLESv2, EGL and liblog come with the NDK.
set(_ws_deps "$ENV{WS_ANDROID_DEPS}")
if(_ws_deps STREQUAL "")
  message(FATAL_ERROR "The android-arm64 preset needs the third-party libraries built for the device: set the "
    "WS_ANDROID_DEPS environment variable to their install prefix (platform/android/README.md says how)")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${_ws_deps}")
list(APPEND CMAKE_PREFIX_PATH "${_ws_deps}")
set(ENV{PKG_CONFIG_LIBDIR} "${_ws_deps}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
