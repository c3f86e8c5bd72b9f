# cleaner_test(<name> SOURCES <files...> LIBS <targets...>)
# A GoogleTest executable registered with ctest. Every test runs inside the sandbox
# (own IPC, mount and PID namespaces, private /dev/shm, fresh CLEANER_ROOT and
# CLEANER_IPC_PREFIX), so parallel runs never collide and nothing outlives a test.
set(CLEANER_SANDBOX "${CMAKE_SOURCE_DIR}/tests/sandbox/sandbox.sh")

function(cleaner_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    cleaner_program(${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
    add_test(NAME ${name} COMMAND ${CLEANER_SANDBOX} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES TIMEOUT 300
        ENVIRONMENT "CLEANER_ALSA_PLUGINS=${PROJECT_BINARY_DIR}/sim/audio")
endfunction()
