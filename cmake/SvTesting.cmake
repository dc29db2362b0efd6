# sv_add_gtests(LIBS <libs...> [THREADED <regex...>])
# Builds every *_test.cpp of the calling directory into its own GoogleTest executable, named
# after the directory and the file, and registers its tests with CTest. Files whose stem
# (name without .cpp) matches one of the THREADED regexes get the label "<dir>-threaded"
# instead of "<dir>", which the thread-sanitizer run selects with "-L threaded".
include(GoogleTest)
find_package(GTest REQUIRED)

function(sv_add_gtests)
    cmake_parse_arguments(ARG "" "" "LIBS;THREADED" ${ARGN})
    file(GLOB test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
    get_filename_component(dir_name "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
    foreach(source ${test_sources})
        get_filename_component(stem "${source}" NAME_WE)
        set(target "test_${dir_name}_${stem}")
        add_executable(${target} ${source})
        set_property(GLOBAL APPEND PROPERTY SV_TEST_TARGETS ${target})
        target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
        target_compile_definitions(${target} PRIVATE
            SV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
            SV_BINARY_DIR="${CMAKE_BINARY_DIR}/bin"
            SV_MIDI_CORPUS="${SV_MIDI_CORPUS}")
        # One label only: gtest_discover_tests (PRE_TEST) flattens a list-valued property, which
        # lost the second label. ctest -L takes a regular expression, so "-L threaded" and
        # "-L <dir>" both select "<dir>-threaded".
        set(labels "${dir_name}")
        foreach(pattern ${ARG_THREADED})
            if(stem MATCHES "${pattern}")
                set(labels "${dir_name}-threaded")
                break()
            endif()
        endforeach()
        # Tests that need more of the environment set it themselves: a list-valued ENVIRONMENT
        # property would be flattened the same way.
        gtest_discover_tests(${target}
            DISCOVERY_TIMEOUT 120
            DISCOVERY_MODE PRE_TEST
            PROPERTIES TIMEOUT 300
                       LABELS "${labels}"
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endforeach()
endfunction()
