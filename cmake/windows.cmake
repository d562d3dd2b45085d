# The Windows side of the build: a dist/ folder that runs as it stands, and,
# when cross-building from Linux, the tests run under Wine.

# Where Qt's DLLs and plugins live: the package's own imported targets say.
set(KESTRIN_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(dist_files
    $<TARGET_FILE:kestrin>
    $<TARGET_FILE:Qt5::Core>
    $<TARGET_FILE:Qt5::Gui>
    $<TARGET_FILE:Qt5::Widgets>)

# MinGW programs need their compiler's runtime beside them. Debian's cross
# compiler names it with -print-file-name; native distributions (MSYS2's,
# say) keep it only beside the compiler, where that option answers the bare
# name.
set(KESTRIN_MINGW_RUNTIME "")
if(MINGW)
    get_filename_component(compiler_dir "${CMAKE_CXX_COMPILER}" DIRECTORY)
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
            set(path "${compiler_dir}/${dll}")
        endif()
        if(EXISTS "${path}")
            get_filename_component(path "${path}" REALPATH)
            list(APPEND KESTRIN_MINGW_RUNTIME ${path})
        else()
            message(WARNING "The MinGW runtime ${dll} is neither where ${CMAKE_CXX_COMPILER} "
                    "-print-file-name says nor in ${compiler_dir}: dist/ will lack it")
        endif()
    endforeach()
    list(APPEND dist_files ${KESTRIN_MINGW_RUNTIME})
endif()

set(dist_commands
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTRIN_DIST_DIR}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dist_files} ${KESTRIN_DIST_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            $<TARGET_FILE:Qt5::QWindowsIntegrationPlugin> ${KESTRIN_DIST_DIR}/platforms)
# The native look; Qt falls back to its plain Windows style without it.
if(TARGET Qt5::QWindowsVistaStylePlugin)
    list(APPEND dist_commands
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTRIN_DIST_DIR}/styles
        COMMAND ${CMAKE_COMMAND} -E copy_if_different
                $<TARGET_FILE:Qt5::QWindowsVistaStylePlugin> ${KESTRIN_DIST_DIR}/styles)
endif()

# Part of the default build, so that a plain build leaves dist/ current.
add_custom_target(dist ALL ${dist_commands}
    COMMENT "Gathering the Windows program and its DLLs in dist/"
    VERBATIM)
add_dependencies(dist kestrin)

# Test programs built here run under Wine; the wrapper finds the DLLs
# through the settings written below. Set before the tests' targets exist:
# each target takes its emulator when it is created.
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
    # Wine's builtin DLLs stand for the system's own when dist/ is checked.
    set(KESTRIN_WINE_SYSTEM_DLLS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows
        CACHE PATH "Wine's builtin Windows DLLs (x86_64)")
    get_target_property(qt_core_dll Qt5::Core LOCATION)
    get_filename_component(qt_bin_dir "${qt_core_dll}" DIRECTORY)
    get_target_property(qt_platform_dll Qt5::QWindowsIntegrationPlugin LOCATION)
    get_filename_component(qt_plugin_dir "${qt_platform_dll}" DIRECTORY)
    get_filename_component(qt_plugin_dir "${qt_plugin_dir}" DIRECTORY)
    set(dll_dirs ${qt_bin_dir})
    foreach(dll IN LISTS KESTRIN_MINGW_RUNTIME)
        get_filename_component(dir "${dll}" DIRECTORY)
        list(APPEND dll_dirs ${dir})
    endforeach()
    list(REMOVE_DUPLICATES dll_dirs)
    string(REPLACE ";" ":" dll_dirs "${dll_dirs}")
    file(WRITE ${CMAKE_BINARY_DIR}/wine.env
        "# Written by CMake for tests/wine/wine-run.sh\n"
        "KESTRIN_WINE_DLL_DIRS='${dll_dirs}'\n"
        "KESTRIN_WINE_PLUGIN_DIR='${qt_plugin_dir}'\n"
        "KESTRIN_WINE_PREFIX='${CMAKE_BINARY_DIR}/wineprefix'\n")
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_SOURCE_DIR}/tests/wine/wine-run.sh ${CMAKE_BINARY_DIR})
endif()
