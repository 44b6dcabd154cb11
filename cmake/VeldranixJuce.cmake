# The JUCE modules, compiled once into one static library that the subsystem
# libraries, the application, the tests and the benchmarks all link.
#
# Debian's JUCE ships without its bundled codec and image libraries, so the
# system ones are linked instead.

find_package(PkgConfig REQUIRED)
pkg_check_modules(VELDRANIX_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)

add_library(veldranix_juce STATIC)

target_link_libraries(veldranix_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_cryptography
    PUBLIC
        PkgConfig::VELDRANIX_CODECS
        PNG::PNG
        JPEG::JPEG
        ZLIB::ZLIB)

target_compile_definitions(veldranix_juce
    PUBLIC
        JUCE_INCLUDE_ZLIB_CODE=0
        JUCE_INCLUDE_PNGLIB_CODE=0
        JUCE_INCLUDE_JPEGLIB_CODE=0
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Consumers see the module headers (as system headers, so their warnings stay
# out of our build) and every definition the modules were compiled with.
target_include_directories(veldranix_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:veldranix_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(veldranix_juce INTERFACE
    $<TARGET_PROPERTY:veldranix_juce,COMPILE_DEFINITIONS>)

# JUCE's own sources are not ours to fix: keep the build output clean.
target_compile_options(veldranix_juce PRIVATE -w)
set_target_properties(veldranix_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
