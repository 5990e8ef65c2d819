# The instrument's own code: one OBJECT library per subsystem (engine/,
# processor/, ...), compiled once against the plug-in's JUCE configuration and
# linked into the plug-in's shared code, which the tests and the benchmarks
# link as well.
#
# A library sees only the folders it may use. Sources include headers by their
# path from the repository root ("engine/Voice.h"), so the root is on no
# library's include path; instead each library gets a view of the tree in the
# build folder, with links to its own folder and to what harlune_view gives it,
# and the libraries it links add their views.

# Every target that builds the instrument's own code against the plug-in's
# JUCE configuration (the code libraries, the tests, the benchmarks) sees the
# same JUCE headers and macros through this interface. Generator expressions,
# so the plug-in target may be defined after it.
add_library(harlune_juce_config INTERFACE)
target_include_directories(harlune_juce_config SYSTEM INTERFACE
    $<TARGET_PROPERTY:Harlune,INCLUDE_DIRECTORIES>)
target_compile_definitions(harlune_juce_config INTERFACE
    $<TARGET_PROPERTY:Harlune,COMPILE_DEFINITIONS>)
target_compile_features(harlune_juce_config INTERFACE cxx_std_17)

# The objects of every code library; the plug-in's shared code links this.
add_library(harlune_code INTERFACE)

# harlune_view(<target> <PUBLIC|PRIVATE|INTERFACE> <path>...): lets <target>
# include these folders or single headers (paths from the repository root)
# under their usual names, and with PUBLIC or INTERFACE whatever links it too.
function(harlune_view target scope)
    set(view "${PROJECT_BINARY_DIR}/views/${target}")
    get_target_property(made ${target} HARLUNE_VIEW)
    if(NOT made)
        # Anew on every configure, so a path no longer given is gone.
        file(REMOVE_RECURSE "${view}")
        file(MAKE_DIRECTORY "${view}")
        set_target_properties(${target} PROPERTIES HARLUNE_VIEW "${view}")
        target_include_directories(${target} ${scope} "${view}")
    endif()

    foreach(path IN LISTS ARGN)
        if(NOT EXISTS "${PROJECT_SOURCE_DIR}/${path}")
            message(FATAL_ERROR "harlune_view: ${path} does not exist")
        endif()
        get_filename_component(parent "${view}/${path}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${path}" "${view}/${path}" SYMBOLIC)
    endforeach()
endfunction()

# harlune_add_code(<name> <sources...>): the sources of the subsystem in the
# calling folder, as the OBJECT library <name>, linked into the plug-in. It
# sees its own folder; linking another code library lets it see that one too
# (the processor links the engine).
function(harlune_add_code name)
    add_library(${name} OBJECT ${ARGN})
    target_link_libraries(${name} PRIVATE harlune_juce_config harlune_warnings)
    # Like JUCE's own code: the plug-in binaries export their format's entry
    # points and nothing of ours.
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)

    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    harlune_view(${name} PUBLIC ${folder})

    target_sources(harlune_code INTERFACE $<TARGET_OBJECTS:${name}>)
endfunction()
