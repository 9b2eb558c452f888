# Framework fixes we carry ourselves: the framework is Debian's JUCE 7.0.5,
# and a few of its faults that hurt a plug-in in a host are mended here by
# patch files (cmake/patches/), never by editing the installed framework.
#
# brak_patch_framework_module(<module> PATCHES <file>... TARGETS <target>...)
#
# Copies the framework module <module> into the build tree
# (<build>/framework/<module>), applies each patch to the copy in order (paths
# in the patches are relative to the module's folder, a/ and b/ prefixed), and
# points the sources of each named framework target at the copy instead of
# the installed module. Only those targets compile the patched code; every
# other target keeps compiling the installed module as before.
#
# A patch applies exactly (no fuzz: a hunk whose context no longer matches
# could land in the wrong place) or not at all. One that does not (another
# framework version, or Debian changed the file) stops the configure step with
# a message naming the patch and the module: the build never goes on silently
# without a fix.
#
# The copy follows the installed module: it is made again when a patch
# changes, when any file of the installed module changes (its path, size or
# time; the files the patches touch by their contents), or when a patched file
# in the copy no longer has the contents the patches gave it. Every file of
# the installed module is a configure dependency, and so is the package
# manager's record of the package that installed it: dpkg gives the files it
# unpacks the times they had in the package, which may be older than the last
# configure, but rewrites that record on every update. Otherwise the copy's
# files keep their times and nothing is rebuilt.

# The patch program, looked up each time it is needed (never cached: one
# removed since the last configure is named as missing, not run).
function(brak_find_patch_program out module)
    find_program(program patch NO_CACHE)

    if(NOT program)
        message(FATAL_ERROR
            "The framework fixes in cmake/patches need the program patch to apply them to a copy of ${module}, "
            "and it is not installed. Install Debian's package patch (apt-get install patch; "
            "scripts/install-deps.sh installs it), then configure again.")
    endif()

    set(${out} "${program}" PARENT_SCOPE)
endfunction()

# The files each patch changes, relative to the module's folder.
function(brak_files_patched out)
    set(files "")

    foreach(patch_file IN LISTS ARGN)
        file(STRINGS "${patch_file}" touched REGEX "^--- a/")

        foreach(line IN LISTS touched)
            string(REGEX REPLACE "^--- a/([^\t\r]*).*$" "\\1" relative "${line}")
            list(APPEND files "${relative}")
        endforeach()
    endforeach()

    list(REMOVE_DUPLICATES files)
    set(${out} "${files}" PARENT_SCOPE)
endfunction()

# The contents of the given files of a folder, a line each ("missing" for one
# that is not there).
function(brak_hash_files out folder)
    set(hashes "")

    foreach(relative IN LISTS ARGN)
        if(EXISTS "${folder}/${relative}")
            file(SHA256 "${folder}/${relative}" hash)
        else()
            set(hash missing)
        endif()

        string(APPEND hashes "${relative} ${hash}\n")
    endforeach()

    set(${out} "${hashes}" PARENT_SCOPE)
endfunction()

function(brak_patch_framework_module module)
    cmake_parse_arguments(ARG "" "" "PATCHES;TARGETS" ${ARGN})

    set(original "${JUCE_MODULES_DIR}/${module}")
    set(copy_root "${CMAKE_BINARY_DIR}/framework")
    set(copy "${copy_root}/${module}")

    if(NOT IS_DIRECTORY "${original}")
        message(FATAL_ERROR "Framework module ${module} not found at ${original}")
    endif()

    foreach(patch_file IN LISTS ARG_PATCHES)
        brak_files_patched(touched "${patch_file}")

        foreach(relative IN LISTS touched)
            if(NOT EXISTS "${original}/${relative}")
                message(FATAL_ERROR "Framework patch ${patch_file} no longer fits JUCE ${JUCE_VERSION}: "
                                    "it changes ${relative}, which ${original} does not have.")
            endif()
        endforeach()
    endforeach()

    brak_files_patched(patched ${ARG_PATCHES})

    # What the copy is made from: the patches, in order, and every file of
    # the installed module.
    set(fingerprint "module ${original}\n")

    foreach(patch_file IN LISTS ARG_PATCHES)
        file(SHA256 "${patch_file}" patch_hash)
        string(APPEND fingerprint "patch ${patch_file} ${patch_hash}\n")
    endforeach()

    file(GLOB_RECURSE module_files RELATIVE "${original}" "${original}/*")
    list(SORT module_files)
    set(module_paths "")

    foreach(relative IN LISTS module_files)
        file(SIZE "${original}/${relative}" size)
        file(TIMESTAMP "${original}/${relative}" time "%s" UTC)
        string(APPEND fingerprint "file ${relative} ${size} ${time}\n")
        list(APPEND module_paths "${original}/${relative}")
    endforeach()

    brak_hash_files(original_hashes "${original}" ${patched})
    string(APPEND fingerprint "${original_hashes}")

    # The stamp holds the fingerprint the copy was made from and the
    # contents the patches gave the copy's files.
    set(stamp_file "${copy_root}/${module}.applied")
    set(copy_hashes_file "${copy_root}/${module}.patched")
    set(up_to_date FALSE)

    if(EXISTS "${stamp_file}" AND EXISTS "${copy_hashes_file}" AND IS_DIRECTORY "${copy}")
        file(READ "${stamp_file}" stamp)
        file(READ "${copy_hashes_file}" recorded_copy_hashes)
        brak_hash_files(copy_hashes "${copy}" ${patched})

        if(stamp STREQUAL fingerprint)
            if(copy_hashes STREQUAL recorded_copy_hashes)
                set(up_to_date TRUE)
            else()
                message(STATUS "Framework module ${module}: a patched file in ${copy} was changed; making the copy again")
            endif()
        endif()
    endif()

    if(NOT up_to_date)
        brak_find_patch_program(patch_program ${module})

        file(REMOVE "${stamp_file}" "${copy_hashes_file}")
        file(REMOVE_RECURSE "${copy}")
        file(MAKE_DIRECTORY "${copy_root}")
        # The copy keeps the installed files' times, and must: the module's
        # headers are reached both in the copy and in the installed module,
        # and the compiler takes two such files as one under #pragma once
        # only when their times and contents agree. The patched files get
        # the time of patching, so whatever compiles them is rebuilt.
        file(COPY "${original}" DESTINATION "${copy_root}")

        foreach(patch_file IN LISTS ARG_PATCHES)
            # A dry run first, so that a patch that fits only in part
            # changes nothing.
            foreach(pass IN ITEMS --dry-run apply)
                set(dry_run "")
                if(pass STREQUAL "--dry-run")
                    set(dry_run "--dry-run")
                endif()

                execute_process(
                    COMMAND "${patch_program}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                            ${dry_run} -d "${copy}" -i "${patch_file}"
                    RESULT_VARIABLE result
                    OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)

                if(NOT result EQUAL 0)
                    file(REMOVE_RECURSE "${copy}")
                    message(FATAL_ERROR
                        "Framework patch ${patch_file} no longer applies to ${original} (JUCE ${JUCE_VERSION}).\n"
                        "The build does not go on without the fix it carries: bring the patch up to date "
                        "for this framework, or drop it if the framework has the fix.\n"
                        "${patch_program} said (${result}):\n${output}")
                endif()
            endforeach()
        endforeach()

        brak_hash_files(copy_hashes "${copy}" ${patched})
        file(WRITE "${copy_hashes_file}" "${copy_hashes}")
        file(WRITE "${stamp_file}" "${fingerprint}")
        message(STATUS "Framework module ${module} patched in ${copy}")
    endif()

    # Configure again when a patch or a file of the installed module changes,
    # or when the package that installed it is updated (see above).
    set(package_record "")
    find_program(dpkg_query dpkg-query NO_CACHE)

    if(dpkg_query AND module_files)
        list(GET module_files 0 first_file)
        execute_process(COMMAND "${dpkg_query}" --search "${original}/${first_file}"
                        RESULT_VARIABLE result OUTPUT_VARIABLE owner ERROR_QUIET)

        if(result EQUAL 0 AND owner MATCHES "^([^:, ]+)[:,]")
            set(record "/var/lib/dpkg/info/${CMAKE_MATCH_1}.list")

            if(EXISTS "${record}")
                set(package_record "${record}")
            endif()
        endif()
    endif()

    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${ARG_PATCHES} ${module_paths} ${package_record})

    foreach(target IN LISTS ARG_TARGETS)
        get_target_property(sources ${target} INTERFACE_SOURCES)
        set(moved "")
        set(any_moved FALSE)

        foreach(source IN LISTS sources)
            string(FIND "${source}" "${original}/" at)

            if(at EQUAL 0)
                string(REPLACE "${original}/" "${copy}/" source "${source}")
                set(any_moved TRUE)
            endif()

            list(APPEND moved "${source}")
        endforeach()

        if(NOT any_moved)
            message(FATAL_ERROR "Framework target ${target} compiles nothing from ${original}: "
                                "the patched copy of ${module} would not be used.")
        endif()

        set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${moved}")
    endforeach()
endfunction()
