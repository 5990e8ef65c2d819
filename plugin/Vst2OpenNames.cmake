# Fails if JUCE's VST 2.4 wrapper uses a name of the interface that still has
# one of fst's placeholder numbers (vst2-interface/.../vst2-layout.h says
# why that matters). Run by the build (plugin/CMakeLists.txt) whenever the
# wrapper's sources or the interface change, so that a new fst or a new JUCE
# cannot bring one back unnoticed.
#
# cmake -DCXX=<compiler> -DINTERFACE=<vst2-interface folder>
#       -DSOURCES=<files to scan, ;-separated> -DOUTPUT=<check source to write>
#       -P Vst2OpenNames.cmake
#
# Every Vst2::name in the sources is referenced once in a source read with
# fst's marks on its placeholders, which the compiler then reports as the use
# of a deprecated name.

foreach(variable IN ITEMS CXX INTERFACE SOURCES OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "Vst2OpenNames.cmake needs -D${variable}=...")
    endif()
endforeach()

set(names "")
foreach(source IN LISTS SOURCES)
    file(READ "${source}" text)
    string(REGEX MATCHALL "Vst2::[A-Za-z_][A-Za-z0-9_]*" uses "${text}")
    list(APPEND names ${uses})
endforeach()
list(TRANSFORM names REPLACE "^Vst2::" "")
# The wrapper's configuration macros (JucePlugin_VSTCategory) are not the
# interface's.
list(FILTER names EXCLUDE REGEX "^JucePlugin_")
list(REMOVE_DUPLICATES names)
list(SORT names)
if(NOT names)
    message(FATAL_ERROR "No name of the VST 2.4 interface found in ${SOURCES}")
endif()

set(check "// Written by plugin/Vst2OpenNames.cmake: each name of the VST 2.4 interface\n")
string(APPEND check "// that JUCE's wrapper uses.\n")
string(APPEND check "#define HARLUNE_VST2_MARK_PLACEHOLDERS 1\n")
string(APPEND check "namespace Vst2\n{\n#include \"pluginterfaces/vst2.x/aeffect.h\"\n#include \"pluginterfaces/vst2.x/aeffectx.h\"\n}\n\n")
string(APPEND check "void harluneVst2NamesInUse();\nvoid harluneVst2NamesInUse()\n{\n")
foreach(name IN LISTS names)
    # sizeof takes a type and a value alike.
    string(APPEND check "    (void) sizeof (Vst2::${name});\n")
endforeach()
string(APPEND check "}\n")
file(WRITE "${OUTPUT}" "${check}")

execute_process(
    COMMAND "${CXX}" -std=c++17 -fsyntax-only -Wno-cpp -Werror=deprecated-declarations
            -I "${INTERFACE}" -x c++ "${OUTPUT}"
    RESULT_VARIABLE failed
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(failed)
    message(FATAL_ERROR "JUCE's VST 2.4 wrapper uses names that fst leaves without their number; "
                        "give them the binary interface's in ${INTERFACE}/pluginterfaces/vst2.x/vst2-layout.h:\n${output}")
endif()
list(LENGTH names count)
message(STATUS "The ${count} names of the VST 2.4 interface that JUCE's wrapper uses all have their numbers")
