# Records the keyword phrases and the other speech with every voice at every rate:
# OUT/<voice>_<rate>/keywords and OUT/<voice>_<rate>/other. VOICES and RATES are comma-separated.
# With WARPS (comma-separated cents), SOX and WARPOUT, every recording is also shifted by sox's
# pitch effect, which scales all its frequencies (voice and formants alike, as another speaker's
# shorter or longer vocal tract would) and keeps its timing, so the phoneme starts still hold:
# WARPOUT/<voice>_<rate>_w<cents>/...
string(REPLACE "," ";" VOICES "${VOICES}")
string(REPLACE "," ";" RATES "${RATES}")
string(REPLACE "," ";" WARPS "${WARPS}")
set(raw -t raw -r 16000 -e signed-integer -b 16 -c 1)
foreach(voice IN LISTS VOICES)
    foreach(rate IN LISTS RATES)
        string(REPLACE "+" "_" folder "${voice}_${rate}")
        foreach(part keywords other)
            if(part STREQUAL keywords)
                set(script ${KEYWORDS})
            else()
                set(script ${OTHER})
            endif()
            file(MAKE_DIRECTORY ${OUT}/${folder}/${part})
            execute_process(COMMAND ${RECORDER} --voice ${voice} --rate ${rate} ${script} ${OUT}/${folder}/${part}
                            RESULT_VARIABLE result OUTPUT_QUIET)
            if(NOT result EQUAL 0)
                message(FATAL_ERROR "voice_record ${voice} ${rate} ${script}: ${result}")
            endif()
            file(GLOB recordings ${OUT}/${folder}/${part}/*.raw)
            foreach(cents IN LISTS WARPS)
                set(warped ${WARPOUT}/${folder}_w${cents}/${part})
                file(MAKE_DIRECTORY ${warped})
                foreach(recording IN LISTS recordings)
                    get_filename_component(name ${recording} NAME_WE)
                    execute_process(COMMAND ${SOX} -R ${raw} ${recording} ${raw} ${warped}/${name}.raw pitch ${cents}
                                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
                    if(NOT result EQUAL 0)
                        message(FATAL_ERROR "sox pitch ${cents} ${recording}: ${result}")
                    endif()
                    file(COPY ${OUT}/${folder}/${part}/${name}.phn DESTINATION ${warped})
                endforeach()
            endforeach()
        endforeach()
    endforeach()
endforeach()
