# Runs the framework patch step again and again on one build folder, as a
# developer's build tree lives through framework updates and edits: on a
# stand-in for the installed framework (a copy of the module that the cases
# change), with a copy of the patch that they change too, and with a patch
# program that one case takes away.
# cmake -DBRAK_SOURCE_DIR=... -DJUCE_MODULES_DIR=... -DWORK_DIR=... -P FrameworkPatchCheck.cmake
set(module juce_audio_plugin_client)
set(wrapper "VST3/juce_VST3_Wrapper.cpp")
set(installed "${WORK_DIR}/modules/${module}")
set(patch "${WORK_DIR}/patches/vst3-client-run-loops.patch")
set(build "${WORK_DIR}/build")
set(copy "${build}/framework/${module}")
set(bin "${WORK_DIR}/bin")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/modules" "${WORK_DIR}/patches" "${bin}")
file(COPY "${JUCE_MODULES_DIR}/${module}" DESTINATION "${WORK_DIR}/modules")
file(COPY "${BRAK_SOURCE_DIR}/cmake/patches/vst3-client-run-loops.patch" DESTINATION "${WORK_DIR}/patches")

# The configure step finds programs only where this test says: the patch
# program in ${bin}, which a case removes as an uninstall would.
find_program(real_patch patch REQUIRED)
file(CREATE_LINK "${real_patch}" "${bin}/patch" SYMBOLIC)
find_program(ninja ninja)
if(ninja)
    set(generator -G Ninja "-DCMAKE_MAKE_PROGRAM=${ninja}")
else()
    find_program(make make REQUIRED)
    set(generator -G "Unix Makefiles" "-DCMAKE_MAKE_PROGRAM=${make}")
endif()

function(run what expect_success)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env "PATH=${bin}" ${ARGN}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)

    if(expect_success AND NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed:\n${output}")
    elseif(NOT expect_success AND result EQUAL 0)
        message(FATAL_ERROR "${what} went on where it must stop:\n${output}")
    endif()

    set(output "${output}" PARENT_SCOPE)
endfunction()

function(configure expect_success)
    run("The configure step" ${expect_success}
        "${CMAKE_COMMAND}" -S "${BRAK_SOURCE_DIR}/tests/patches/patchcheck" -B "${build}" ${generator}
        -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF
        "-DBRAK_SOURCE_DIR=${BRAK_SOURCE_DIR}" "-DFAKE_MODULES_DIR=${WORK_DIR}/modules"
        "-DMODULE=${module}" "-DPATCH=${patch}")
    set(output "${output}" PARENT_SCOPE)
endfunction()

# A build, which configures again first if the build system finds any of the
# configure step's dependencies changed.
function(build_only)
    run("The build" TRUE "${CMAKE_COMMAND}" --build "${build}")
    set(output "${output}" PARENT_SCOPE)
endfunction()

function(expect_in file text why)
    file(READ "${file}" contents)
    string(FIND "${contents}" "${text}" at)
    if(at LESS 0)
        message(FATAL_ERROR "${why}: ${file} lacks \"${text}\"")
    endif()
endfunction()

# Replaces text in a file, byte for byte: the framework's files and the
# patch's hunks end their lines with CR LF, which CMake's own file reading
# drops.
find_program(sed sed REQUIRED)
function(replace_in file from to)
    set(from_pattern "${from}")
    foreach(special IN ITEMS "\\" "." "*" "^" "$" "[" "]" "|")
        string(REPLACE "${special}" "\\${special}" from_pattern "${from_pattern}")
    endforeach()
    set(to_text "${to}")
    foreach(special IN ITEMS "\\" "&" "|")
        string(REPLACE "${special}" "\\${special}" to_text "${to_text}")
    endforeach()
    file(SHA256 "${file}" before)
    execute_process(COMMAND "${sed}" -i "s|${from_pattern}|${to_text}|" "${file}" RESULT_VARIABLE result)
    file(SHA256 "${file}" after)
    if(NOT result EQUAL 0 OR before STREQUAL after)
        message(FATAL_ERROR "${file} no longer has \"${from}\"")
    endif()
endfunction()

# (CMake folds long messages: each word looked for may follow a line break.)
function(expect_said)
    foreach(words IN LISTS ARGN)
        string(REPLACE " " "[ \n]+" pattern "${words}")
        if(NOT output MATCHES "${pattern}")
            message(FATAL_ERROR "The configure step stopped without saying \"${words}\":\n${output}")
        endif()
    endforeach()

    if(EXISTS "${copy}")
        message(FATAL_ERROR "A copy of the module is left behind without its fix")
    endif()
endfunction()

# The installed framework: the copy carries the fix, and the stand-in client
# compiles from the copy.
function(case_fits)
    configure(TRUE)
    expect_in("${copy}/${wrapper}" "hostRunLoops.find (runLoop)" "The copy lacks the fix")
    string(FIND "${output}" "stand_in_client compiles: ${copy}/${module}_VST3.cpp" at)
    if(at LESS 0)
        message(FATAL_ERROR "The client is not compiled from the patched copy:\n${output}")
    endif()
endfunction()

# The patch changed: the next configure applies the new one.
function(case_changed_patch)
    replace_in("${patch}" "hostRunLoops.erase (it);" "hostRunLoops.erase (it); // one use")
    configure(TRUE)
    expect_in("${copy}/${wrapper}" "hostRunLoops.erase (it); // one use" "The changed patch was not applied")
endfunction()

# A file of the installed module that no patch touches is updated (as a
# Debian point release would): the build configures again by itself, and
# the copy has the new file.
function(case_untouched_file_updated)
    file(APPEND "${installed}/${module}.h" "\n// updated\n")
    build_only()
    expect_in("${copy}/${module}.h" "// updated" "The copy kept the installed module's old file")
    expect_in("${copy}/${wrapper}" "hostRunLoops.erase (it); // one use" "The remade copy lacks the fix")
endfunction()

# A patched file in the copy changed in the build tree (reverted by hand):
# the next configure notices and makes the copy again.
function(case_copy_changed)
    file(COPY_FILE "${installed}/${wrapper}" "${copy}/${wrapper}")
    configure(TRUE)
    expect_in("${copy}/${wrapper}" "hostRunLoops.erase (it); // one use" "The changed copy was kept")
endfunction()

# A line of the framework next to the patched one was renamed: the hunk would
# fit only with fuzz, which could place it anywhere. The step stops.
function(case_needs_fuzz)
    set(line "    /* Asserts if it can be established that the calling thread")
    set(renamed "    /* Asserts when it can be established that the calling thread")
    replace_in("${installed}/${wrapper}" "${line}" "${renamed}")
    configure(FALSE)
    expect_said("vst3-client-run-loops.patch" "no longer applies")
    replace_in("${installed}/${wrapper}" "${renamed}" "${line}")
endfunction()

# The patch program was removed since the first configure, and the patch
# has changed: the step says which program is missing and what to install.
function(case_patch_missing)
    file(REMOVE "${bin}/patch")
    replace_in("${patch}" "// one use" "// one use only")
    configure(FALSE)
    expect_said("program patch" "not installed" "apt-get install patch")
    file(CREATE_LINK "${real_patch}" "${bin}/patch" SYMBOLIC)
    configure(TRUE)
    expect_in("${copy}/${wrapper}" "// one use only" "The changed patch was not applied")
endfunction()

# Another framework: the line the patch replaces reads differently.
function(case_other_framework)
    replace_in("${installed}/${wrapper}" "hostRunLoops.erase (runLoop);" "hostRunLoops.erase (runLoop); // changed upstream")
    configure(FALSE)
    expect_said("vst3-client-run-loops.patch" "no longer applies")
endfunction()

foreach(case IN ITEMS fits changed_patch untouched_file_updated copy_changed needs_fuzz patch_missing other_framework)
    message(STATUS "case ${case}")
    cmake_language(CALL case_${case})
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "The patch step follows the patch, the installed module and the copy, and stops where it must")
