include(GoogleTest)
include(${PROJECT_SOURCE_DIR}/cmake/BrakSharedCode.cmake)

# Outside a debugger a jassert only prints; make any such message fail the
# test that printed it.
set(BRAK_TEST_FAIL_REGEX "JUCE Assertion failure")

# How the tests start their Xvfb through xvfb-run: its own screen, and no
# reset when the last client goes. Between two cases of one entry every client
# may be gone for a moment (the framework shuts down with its last instance);
# a server that resets then drops the connections made meanwhile (the next
# case's XOpenDisplay fails with ECONNRESET), for longer on a busy machine.
set(BRAK_XVFB_RUN_OPTIONS -a -s "-screen 0 1280x1024x24 -noreset")

# The xvfb-run the tests start: the installed one, run with a folder first on
# its PATH that holds a stand-in "Xvfb", which asks to be sent SIGTERM when
# xvfb-run ends and then runs the real Xvfb. ctest, at a test's timeout,
# kills only the process it started (xvfb-run), whose own clean-up then never
# runs: the server would stay, with its socket and lock file. Asked to end as
# its parent goes, it removes both. (xvfb-run's folder for its authority file
# is still left in /tmp then.)
find_program(BRAK_XVFB_RUN_PROGRAM xvfb-run)
find_program(BRAK_REAL_XVFB Xvfb)

if(BRAK_XVFB_RUN_PROGRAM AND BRAK_REAL_XVFB)
    set(xvfb_path ${CMAKE_BINARY_DIR}/tests/xvfb-ending-with-its-parent)
    add_executable(XvfbEndingWithItsParent ${PROJECT_SOURCE_DIR}/tests/support/XvfbEndingWithItsParent.cpp)
    target_compile_definitions(XvfbEndingWithItsParent PRIVATE BRAK_REAL_XVFB="${BRAK_REAL_XVFB}")
    set_target_properties(XvfbEndingWithItsParent PROPERTIES
        OUTPUT_NAME Xvfb
        RUNTIME_OUTPUT_DIRECTORY ${xvfb_path})

    set(BRAK_XVFB_RUN ${CMAKE_BINARY_DIR}/tests/xvfb-run-ending-its-server)
    file(CONFIGURE OUTPUT ${BRAK_XVFB_RUN}
        CONTENT "#!/bin/sh\nPATH='${xvfb_path}':\"$PATH\" exec '${BRAK_XVFB_RUN_PROGRAM}' \"$@\"\n")
    file(CHMOD ${BRAK_XVFB_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    unset(xvfb_path)
endif()

# Registers every GoogleTest case of a test executable with ctest; a caller
# may set BRAK_GTEST_FILTER (a --gtest_filter pattern) to register only some.
function(brak_register_gtest target)
    set(filter "*")
    if(DEFINED BRAK_GTEST_FILTER)
        set(filter "${BRAK_GTEST_FILTER}")
    endif()
    gtest_discover_tests(${target}
        TEST_FILTER "${filter}"
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES FAIL_REGULAR_EXPRESSION "${BRAK_TEST_FAIL_REGEX}" TIMEOUT 300)
endfunction()

# A GoogleTest executable that links the plug-in's shared code, with a main()
# that sets JUCE up for the whole run.
function(brak_add_shared_code_test target)
    add_executable(${target} ${ARGN} ${PROJECT_SOURCE_DIR}/tests/support/JuceTestMain.cpp)
    # The scaffolding the tests share: do-nothing processors, image helpers.
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    brak_use_shared_code(${target})
    target_link_libraries(${target} PRIVATE GTest::gtest)
    brak_register_gtest(${target})
endfunction()
