# cmake -DTTL=<dsp.ttl> -P HarluneLv2Turtle.cmake
#
# Finishes the dsp.ttl that JUCE's LV2 helper writes after the link. The
# helper prints whole-number parameter bounds and defaults as integers ("0",
# "24"), which Turtle reads as xsd:integer, while LV2 wants a float there;
# they get a ".0". It also writes the maintainer's e-mail (and homepage, when
# none is configured) as the empty IRI "<>", which a host resolves to the
# Turtle file itself, so such a line is left out. Nothing else changes, and a
# second run changes nothing.
cmake_minimum_required(VERSION 3.22)

if(NOT DEFINED TTL)
    message(FATAL_ERROR "HarluneLv2Turtle.cmake: give the file as -DTTL=<dsp.ttl>")
endif()
file(READ "${TTL}" before)

# A number followed by blanks and the statement's ";" or "." is whole: a
# decimal's point is followed by a digit.
string(REGEX REPLACE "(\n[\t ]*lv2:(default|minimum|maximum)[\t ]+[+-]?[0-9]+)([\t ]+[;.])" "\\1.0\\3"
       after "${before}")
string(REGEX REPLACE "\n[\t ]*foaf:(homepage|mbox)[\t ]+<>[\t ]*;" "" after "${after}")

if(NOT after STREQUAL before)
    file(WRITE "${TTL}" "${after}")
endif()
