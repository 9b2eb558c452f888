# Runs the framework patch step against the framework as installed, where the
# patch must apply, and against a framework whose patched lines differ, as
# another version's would, where the configure step must stop and say why.
# cmake -DBRAK_SOURCE_DIR=... -DJUCE_MODULES_DIR=... -DWORK_DIR=... -P FrameworkPatchCheck.cmake
set(module juce_audio_plugin_client)
set(patch "${BRAK_SOURCE_DIR}/cmake/patches/vst3-client-run-loops.patch")
set(wrapper "VST3/juce_VST3_Wrapper.cpp")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/modules")
file(COPY "${JUCE_MODULES_DIR}/${module}" DESTINATION "${WORK_DIR}/modules")

function(configure build expect_success)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${BRAK_SOURCE_DIR}/tests/patches/patchcheck" -B "${WORK_DIR}/${build}"
                "-DBRAK_SOURCE_DIR=${BRAK_SOURCE_DIR}" "-DFAKE_MODULES_DIR=${WORK_DIR}/modules"
                "-DMODULE=${module}" "-DPATCH=${patch}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)

    if(expect_success AND NOT result EQUAL 0)
        message(FATAL_ERROR "The patch did not apply to the installed framework:\n${output}")
    elseif(NOT expect_success AND result EQUAL 0)
        message(FATAL_ERROR "The configure step went on with a patch that does not apply:\n${output}")
    endif()

    set(output "${output}" PARENT_SCOPE)
endfunction()

# The installed framework: the copy carries the fix, and the stand-in client
# compiles from the copy.
configure(fits TRUE)
file(READ "${WORK_DIR}/fits/framework/${module}/${wrapper}" patched)
string(FIND "${patched}" "hostRunLoops.find (runLoop)" at)
if(at LESS 0)
    message(FATAL_ERROR "The copy in the build tree lacks the fix")
endif()
if(NOT output MATCHES "stand_in_client compiles: ${WORK_DIR}/fits/framework/${module}/${module}_VST3.cpp")
    message(FATAL_ERROR "The client is not compiled from the patched copy:\n${output}")
endif()

# Another framework: the line the patch replaces reads differently.
file(READ "${WORK_DIR}/modules/${module}/${wrapper}" original)
string(REPLACE "hostRunLoops.erase (runLoop);" "hostRunLoops.erase (runLoop); // changed upstream" changed "${original}")
if(changed STREQUAL original)
    message(FATAL_ERROR "The framework's file no longer has the line the patch replaces")
endif()
file(WRITE "${WORK_DIR}/modules/${module}/${wrapper}" "${changed}")

configure(other FALSE)
# (CMake folds long messages: the patch's name and the reason are looked for
# apart.)
if(NOT output MATCHES "vst3-client-run-loops.patch" OR NOT output MATCHES "no[ \n]+longer[ \n]+applies")
    message(FATAL_ERROR "The configure step failed without saying which patch no longer applies:\n${output}")
endif()
if(EXISTS "${WORK_DIR}/other/framework/${module}")
    message(FATAL_ERROR "A copy of the module is left behind without its fix")
endif()

message(STATUS "The patch applies to the installed framework and stops a configure where it does not")
