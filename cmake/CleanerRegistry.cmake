# Classes register themselves by name with a static CClassEntry. The linker keeps an object file
# of a static library only when something refers to it, so a library that registers classes is
# linked whole into every program of the project (tests and cleanerd alike).
#
# cleaner_registering_library(<lib>)   in the folder of each library that registers classes
# cleaner_program(<exe>)               for every executable (cleaner_test calls it)
# cleaner_link_registrations()         once, at the end of the top-level CMakeLists.txt

function(cleaner_registering_library lib)
    set_property(GLOBAL APPEND PROPERTY CLEANER_REGISTERING_LIBRARIES ${lib})
endfunction()

function(cleaner_program exe)
    set_property(GLOBAL APPEND PROPERTY CLEANER_PROGRAMS ${exe})
endfunction()

function(cleaner_link_registrations)
    get_property(libs GLOBAL PROPERTY CLEANER_REGISTERING_LIBRARIES)
    get_property(exes GLOBAL PROPERTY CLEANER_PROGRAMS)
    foreach(exe IN LISTS exes)
        foreach(lib IN LISTS libs)
            # Only where the program links the library anyway; the override then links it whole.
            set_property(TARGET ${exe} PROPERTY LINK_LIBRARY_OVERRIDE_${lib} WHOLE_ARCHIVE)
        endforeach()
    endforeach()
endfunction()
