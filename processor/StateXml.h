#pragma once

// The XML that carries the instrument's state everywhere: the host's saved
// state, preset files and the factory bank. Element names are read without
// regard to letter case, attribute names exactly.

#include "processor/ParameterStore.h"

namespace harlune
{

/** The attributes of a program element: path, programname and the 56
    parameters' normalised values in index order. */
void writeProgram (juce::XmlElement& program, ParameterStore& store);

/** Applies a program element to the parameters, the program name and (when
    none is set yet) the path. Missing attributes give fixed values, not the
    parameters' defaults; the arpeggiator's settings stay while
    `arpnotloadsettings` is on; files older than version 1.1 get their
    `arpspecialmode` converted. */
void restoreProgram (const juce::XmlElement& program, ParameterStore& store, float version);

/** Appends a `midimap` element with one `map` per bound controller. */
void writeMidiMapXml (juce::XmlElement& root, ParameterStore& store);

/** Adds the bindings of root's first `midimap` child to the controller map;
    bindings it does not mention stay. */
void readMidiMapXml (const juce::XmlElement& root, ParameterStore& store);

} // namespace harlune
