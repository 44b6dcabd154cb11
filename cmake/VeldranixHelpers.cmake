# Warnings for our own code.
add_library(veldranix_warnings INTERFACE)
# A switch on an enum that misses one of its values is an error: a kind or slot added later is handled
# everywhere it is switched on, or the build says where it is not.
target_compile_options(veldranix_warnings INTERFACE -Wall -Wextra -Wno-dangling-pointer -Werror=switch)

# veldranix_add_library(<name> [DEPS <libs...>])
# A static library from the .cpp files of the calling folder (not its subfolders).
# Headers are included by their path from the project root.
function(veldranix_add_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} veldranix_juce PRIVATE veldranix_warnings)
endfunction()
