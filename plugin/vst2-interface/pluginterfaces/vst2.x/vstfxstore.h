// The bank-chunk header of the VST 2.4 .fxb file format. JUCE's VST3 wrapper
// writes its state behind this header so that a VST3 build can stand in for
// the VST 2.4 build in a host's project. fst-dev has no such type; this is
// our own definition of the documented layout: 156 bytes of header, the
// chunk's size, then the chunk itself at byte 160.
//
// JUCE includes this file inside its own namespace, so it must not include
// anything itself.
#pragma once

struct fxBank
{
    int chunkMagic; // 'CcnK'
    int byteSize;   // size of the rest of the bank after these two fields
    int fxMagic;    // 'FBCh' for an opaque chunk
    int version;
    int fxID;      // the plug-in's unique id
    int fxVersion; // the plug-in's version
    int numPrograms;
    int currentProgram;
    char future[124];

    union
    {
        struct
        {
            int size;
            char chunk[8];
        } data;
    } content;
};

static_assert (sizeof (int) == 4, "the .fxb layout needs 32-bit ints");
