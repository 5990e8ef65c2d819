# The framework is built from a copy of its modules in the build tree, with
# the patches in cmake/juce-patches/ applied to it: fixes the framework needs
# that this project cannot make in its own code (each patch says why). Every
# JUCE target find_package(JUCE) defined is pointed at the copy, so no code of
# this build, the framework's or ours, sees the installed modules.
#
# Included right after find_package(JUCE), before any target uses JUCE.

set(harlune_juce_installed "${JUCE_MODULES_DIR}")
set(harlune_juce_copy "${PROJECT_BINARY_DIR}/juce-modules")

# CONFIGURE_DEPENDS: a patch added to the folder is applied at the next
# build, not only at the next configuration.
file(GLOB harlune_juce_patches CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/juce-patches/*.patch")
list(SORT harlune_juce_patches)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${harlune_juce_patches})

# The copy is made anew whenever the patches or the installed framework
# change: its version, or the contents of any of its files, since a
# distribution's update may change them and keep the version. A digest of
# every installed file (about 1,900 files, 28 MB) costs about 0.15 s at each
# configuration.
execute_process(
    COMMAND find . -type f -print0
    COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C sort -z
    COMMAND xargs -0 -r sha256sum --
    WORKING_DIRECTORY "${harlune_juce_installed}"
    OUTPUT_VARIABLE installed_files
    ERROR_VARIABLE output
    RESULTS_VARIABLE results)
foreach(result IN LISTS results)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "The installed JUCE modules in ${harlune_juce_installed} cannot be read:\n${output}")
    endif()
endforeach()
string(SHA256 installed_files "${installed_files}")

set(harlune_juce_stamp "${harlune_juce_installed};${JUCE_VERSION};${installed_files}")
foreach(patch IN LISTS harlune_juce_patches)
    file(SHA256 "${patch}" hash)
    string(APPEND harlune_juce_stamp ";${hash}")
endforeach()

set(stamp_file "${harlune_juce_copy}/.harlune-patched")
set(made "")
if(EXISTS "${stamp_file}")
    file(READ "${stamp_file}" made)
endif()

if(NOT made STREQUAL harlune_juce_stamp)
    find_program(HARLUNE_PATCH patch REQUIRED)
    file(REMOVE_RECURSE "${harlune_juce_copy}")
    file(COPY "${harlune_juce_installed}/" DESTINATION "${harlune_juce_copy}")
    # file(COPY) keeps the installed files' times, which may be older than
    # what an earlier copy compiled into: the build must see every file as
    # new.
    file(GLOB_RECURSE copied LIST_DIRECTORIES false "${harlune_juce_copy}/*")
    file(TOUCH_NOCREATE ${copied})

    foreach(patch IN LISTS harlune_juce_patches)
        execute_process(
            COMMAND "${HARLUNE_PATCH}" -p1 --forward --batch --no-backup-if-mismatch -d "${harlune_juce_copy}" -i "${patch}"
            RESULT_VARIABLE failed
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(failed)
            file(REMOVE_RECURSE "${harlune_juce_copy}")
            message(FATAL_ERROR "The JUCE patch ${patch} does not apply to ${harlune_juce_installed}:\n${output}")
        endif()
    endforeach()

    file(WRITE "${stamp_file}" "${harlune_juce_stamp}")
endif()

get_property(harlune_juce_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
foreach(target IN LISTS harlune_juce_targets)
    foreach(property IN ITEMS INTERFACE_SOURCES INTERFACE_INCLUDE_DIRECTORIES
                              INTERFACE_JUCE_MODULE_SOURCES INTERFACE_JUCE_MODULE_HEADERS INTERFACE_JUCE_MODULE_PATH)
        get_target_property(value ${target} ${property})
        if(value)
            string(REPLACE "${harlune_juce_installed}" "${harlune_juce_copy}" value "${value}")
            set_target_properties(${target} PROPERTIES ${property} "${value}")
        endif()
    endforeach()
endforeach()
set(JUCE_MODULES_DIR "${harlune_juce_copy}")
