// Debian's clean-room VST 2.4 interface (fst-dev), adapted to two things
// JUCE expects of it.
//
// JUCE's host declares `struct AEffect` before it includes the interface,
// while fst names its effect structure _fstEffect and only typedefs AEffect to
// it; naming the structure AEffect makes the two declarations agree.
//
// fst declares the speaker arrangement's speaker list as a flexible array,
// while JUCE sizes its allocations for a list of eight built into the
// structure (it adds room only for channels beyond eight). With fst's type,
// JUCE's VST 2.4 host writes a stereo arrangement past the end of its heap
// block. The arrangement below keeps fst's field layout and restores the
// eight built-in entries the binary interface has.
#pragma once

// fst marks the names it has not pinned down yet as deprecated; that is a
// note to its own authors, not about this plug-in.
#define FST_DONT_DEPRECATE_UNKNOWN 1
#define _fstEffect AEffect
#define VstSpeakerArrangement FstFlexibleSpeakerArrangement
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement
#undef _fstEffect

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

static_assert (sizeof (VstSpeakerArrangement)
                   == sizeof (FstFlexibleSpeakerArrangement) + 8 * sizeof (VstSpeakerProperties),
               "the arrangement must keep fst's header layout");
