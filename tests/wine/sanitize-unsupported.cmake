# cmake -DSOURCE=... -DWORK=... -DTOOLCHAIN=... -DQT=... -P sanitize-unsupported.cmake
#
# A sanitizer build with a compiler that cannot make one (MinGW-w64 has no
# AddressSanitizer) must stop at configure time and say why, rather than
# fail later at link time.
file(REMOVE_RECURSE "${WORK}")
execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${WORK}" -DKESTRIN_SANITIZE=ON
            "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}" "-DCMAKE_PREFIX_PATH=${QT}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
# CMake wraps a message's lines.
string(REGEX REPLACE "[ \n]+" " " said "${output}")
if(result EQUAL 0)
    message(FATAL_ERROR "configure succeeded with KESTRIN_SANITIZE=ON:\n${output}")
endif()
if(NOT said MATCHES "cannot build with AddressSanitizer and UndefinedBehaviorSanitizer")
    message(FATAL_ERROR "configure failed without saying why:\n${output}")
endif()
message(STATUS "configure refused KESTRIN_SANITIZE with a compiler without sanitizers")
