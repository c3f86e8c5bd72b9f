# cleaner_test(<name> SOURCES <files...> LIBS <targets...>)
# A GoogleTest executable registered with ctest. Every test runs inside the sandbox
# (own IPC, mount and PID namespaces, private /dev/shm, fresh CLEANER_ROOT and
# CLEANER_IPC_PREFIX), so parallel runs never collide and nothing outlives a test.
set(CLEANER_SANDBOX "${CMAKE_SOURCE_DIR}/tests/sandbox/sandbox.sh")

# The tests' own code carries line tables only (-g1) in the default build type (RelWithDebInfo):
# a failing test's backtrace still names functions, files and lines, the machine code is the same
# as with -g, and the tests' objects compile about a quarter faster and link smaller. The code under
# test is the libraries' and programs', which keep the full -g. (-O1 would save as much again, but
# tests that compute much in their own code, tts_lp_test and voice_test, then take twice the CPU.)
# CLEANER_TEST_CODE_OPTIONS sets other options for the tests' code (empty: the build type's).
set(CLEANER_TEST_CODE_OPTIONS "-g1" CACHE STRING "Compile options of the tests' own code in RelWithDebInfo builds")
set(CLEANER_TEST_COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo>:${CLEANER_TEST_CODE_OPTIONS}>")

# Every test includes GoogleTest, whose headers cost more to parse than most tests themselves:
# one precompiled header, built once, serves every test executable.
add_library(cleaner_test_pch OBJECT "${CMAKE_CURRENT_LIST_DIR}/cleaner_test_pch.cpp")
target_compile_options(cleaner_test_pch PRIVATE "${CLEANER_TEST_COMPILE_OPTIONS}")
target_link_libraries(cleaner_test_pch PRIVATE GTest::gtest)
target_precompile_headers(cleaner_test_pch PRIVATE <gtest/gtest.h>)
if(CLEANER_CCACHE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # ccache has to see the header's use in the preprocessed text to cache against it.
    set(CLEANER_TEST_PCH_OPTIONS -fpch-preprocess)
    target_compile_options(cleaner_test_pch PRIVATE ${CLEANER_TEST_PCH_OPTIONS})
endif()

# cleaner_test_fixture(<name> <file> LIBS <targets...>)
# Test data or a test signal that several test programs share, compiled once with the tests'
# options into the object library <name>, which the tests link, instead of once into each.
function(cleaner_test_fixture name file)
    cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
    add_library(${name} OBJECT ${file})
    target_precompile_headers(${name} REUSE_FROM cleaner_test_pch)
    target_compile_options(${name} PRIVATE ${CLEANER_TEST_PCH_OPTIONS} "${CLEANER_TEST_COMPILE_OPTIONS}")
    target_link_libraries(${name} PRIVATE ${F_LIBS} test_temp_folder GTest::gtest)
endfunction()

function(cleaner_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    cleaner_program(${name})
    target_precompile_headers(${name} REUSE_FROM cleaner_test_pch)
    target_compile_options(${name} PRIVATE ${CLEANER_TEST_PCH_OPTIONS} "${CLEANER_TEST_COMPILE_OPTIONS}")
    target_link_libraries(${name} PRIVATE ${T_LIBS} test_temp_folder GTest::gtest GTest::gtest_main Threads::Threads)
    add_test(NAME ${name} COMMAND ${CLEANER_SANDBOX} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${CLEANER_TEST_TIMEOUT}
        ENVIRONMENT "CLEANER_ALSA_PLUGINS=${PROJECT_BINARY_DIR}/sim/audio")
endfunction()
