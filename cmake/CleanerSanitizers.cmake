# Instrumented builds. CLEANER_SANITIZE (ASan + UBSan) and CLEANER_TSAN (ThreadSanitizer) exclude
# each other; CLEANER_FUZZ adds the fuzzer's coverage to the first. Every target of the tree is
# instrumented, except those handed to cleaner_uninstrumented():
#   cleaner_uninstrumented(<target>...)   code loaded by programs that are not ours (the ALSA
#                                         plugins inside aplay) or that brings its own runtime
option(CLEANER_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(CLEANER_TSAN "Build with ThreadSanitizer" OFF)
option(CLEANER_FUZZ "Build the fuzz targets of tests/fuzz (clang's libFuzzer)" OFF)

set(CLEANER_INSTRUMENT_COMPILE)
set(CLEANER_INSTRUMENT_LINK)
if(CLEANER_TSAN AND (CLEANER_SANITIZE OR CLEANER_FUZZ))
    message(FATAL_ERROR "CLEANER_TSAN cannot be combined with CLEANER_SANITIZE or CLEANER_FUZZ")
endif()
if(CLEANER_SANITIZE OR CLEANER_FUZZ)
    # Any fault ends the program at once, so a test or a fuzz run cannot pass over one.
    list(APPEND CLEANER_INSTRUMENT_COMPILE -fsanitize=address,undefined -fno-sanitize-recover=all
         -fno-omit-frame-pointer)
    list(APPEND CLEANER_INSTRUMENT_LINK -fsanitize=address,undefined)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC's uninitialised-use analysis misreads the address checks it inserts (std::regex and
        # std::function in libstdc++); the uninstrumented build keeps the warning.
        list(APPEND CLEANER_INSTRUMENT_COMPILE -Wno-maybe-uninitialized)
    endif()
endif()
if(CLEANER_TSAN)
    list(APPEND CLEANER_INSTRUMENT_COMPILE -fsanitize=thread -fno-omit-frame-pointer)
    list(APPEND CLEANER_INSTRUMENT_LINK -fsanitize=thread)
endif()
if(CLEANER_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "CLEANER_FUZZ needs clang (libFuzzer): CC=clang CXX=clang++")
    endif()
    # Coverage for the fuzzer in every library; the fuzz targets link libFuzzer's main.
    list(APPEND CLEANER_INSTRUMENT_COMPILE -fsanitize=fuzzer-no-link)
endif()
# Instrumented code runs several times slower (ThreadSanitizer up to fifteen times): the
# computing tests get a longer time limit there, so a slow run is not taken for a hang.
if(CLEANER_SANITIZE OR CLEANER_TSAN)
    set(CLEANER_TEST_TIMEOUT 1200)
    # Tests that wait in real time for a whole simulated run scale their waits by it.
    add_compile_definitions(CLEANER_INSTRUMENTED=1)
else()
    set(CLEANER_TEST_TIMEOUT 300)
endif()
add_compile_options(${CLEANER_INSTRUMENT_COMPILE})
add_link_options(${CLEANER_INSTRUMENT_LINK})

function(cleaner_uninstrumented)
    foreach(target IN LISTS ARGN)
        foreach(property COMPILE_OPTIONS LINK_OPTIONS)
            get_target_property(options ${target} ${property})
            if(options)
                list(REMOVE_ITEM options ${CLEANER_INSTRUMENT_COMPILE} ${CLEANER_INSTRUMENT_LINK})
                set_property(TARGET ${target} PROPERTY ${property} ${options})
            endif()
        endforeach()
    endforeach()
endfunction()
