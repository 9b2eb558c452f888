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
