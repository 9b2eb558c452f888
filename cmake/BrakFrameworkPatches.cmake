# Framework fixes we carry ourselves: the framework is Debian's JUCE 7.0.5,
# and a few of its faults that hurt a plug-in in a host are mended here by
# patch files (cmake/patches/), never by editing the installed framework.
#
# brak_patch_framework_module(<module> PATCHES <file>... TARGETS <target>...)
#
# Copies the framework module <module> into the build tree
# (<build>/framework/<module>), applies each patch to the copy (paths in the
# patches are relative to the module's folder, a/ and b/ prefixed), and
# points the sources of each named framework target at the copy instead of
# the installed module. Only those targets compile the patched code; every
# other target keeps compiling the installed module as before.
#
# A patch that no longer applies (another framework version, or Debian
# changed the file) stops the configure step with a message naming the patch
# and the module: the build never goes on silently without a fix.
#
# The copy is made again only when a patch, or a framework file a patch
# touches, changes; otherwise its files keep their times and nothing is
# rebuilt.

find_program(BRAK_PATCH_PROGRAM patch)

if(NOT BRAK_PATCH_PROGRAM)
    message(FATAL_ERROR "patch missing: the framework fixes in cmake/patches need it (scripts/install-deps.sh installs it)")
endif()

function(brak_patch_framework_module module)
    cmake_parse_arguments(ARG "" "" "PATCHES;TARGETS" ${ARGN})

    set(original "${JUCE_MODULES_DIR}/${module}")
    set(copy_root "${CMAKE_BINARY_DIR}/framework")
    set(copy "${copy_root}/${module}")

    if(NOT IS_DIRECTORY "${original}")
        message(FATAL_ERROR "Framework module ${module} not found at ${original}")
    endif()

    # What the copy depends on: the patches themselves and the framework's
    # own version of every file they touch.
    set(fingerprint "${original}\n")

    foreach(patch_file IN LISTS ARG_PATCHES)
        file(SHA256 "${patch_file}" patch_hash)
        string(APPEND fingerprint "${patch_file} ${patch_hash}\n")
        file(STRINGS "${patch_file}" touched REGEX "^--- a/")

        foreach(line IN LISTS touched)
            string(REGEX REPLACE "^--- a/([^\t\r]*).*$" "\\1" relative "${line}")

            if(NOT EXISTS "${original}/${relative}")
                message(FATAL_ERROR "Framework patch ${patch_file} no longer fits JUCE ${JUCE_VERSION}: "
                                    "it changes ${relative}, which ${original} does not have.")
            endif()

            file(SHA256 "${original}/${relative}" file_hash)
            string(APPEND fingerprint "${relative} ${file_hash}\n")
        endforeach()
    endforeach()

    set(stamp_file "${copy_root}/${module}.applied")
    set(stamp "")

    if(EXISTS "${stamp_file}" AND IS_DIRECTORY "${copy}")
        file(READ "${stamp_file}" stamp)
    endif()

    if(NOT stamp STREQUAL fingerprint)
        file(REMOVE "${stamp_file}")
        file(REMOVE_RECURSE "${copy}")
        file(MAKE_DIRECTORY "${copy_root}")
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
                    COMMAND "${BRAK_PATCH_PROGRAM}" -p1 --forward --batch --no-backup-if-mismatch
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
                        "patch said:\n${output}")
                endif()
            endforeach()
        endforeach()

        file(WRITE "${stamp_file}" "${fingerprint}")
        message(STATUS "Framework module ${module} patched in ${copy}")
    endif()

    # Configure again when a patch changes.
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_PATCHES})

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
