#include "processor/TuningFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace harlune;

namespace
{
bool isEqualTempered (const TuningTable& table, int except = -1)
{
    for (int n = 0; n < 128; ++n)
        if (n != except && table[(size_t) n] != (float) n)
            return false;
    return true;
}
}

TEST (TuningFile, FullEqualTemperedFileGivesTheIdentity)
{
    juce::String text ("; a comment\r\n[Tuning]\r\nbasefreq=8.1757989\r\n");
    for (int n = 0; n < 128; ++n)
        text << "note " << n << "=" << n * 100 << "\r\n";

    EXPECT_TRUE (isEqualTempered (parseTunText (text)));
}

TEST (TuningFile, NoteLines)
{
    struct Case
    {
        const char* line;
        int note;
        float expected;
    };
    const Case cases[] = {
        { "note 60=6050", 60, 60.5f },
        { "  note 60 = 6050  ", 60, 60.5f },
        { "note 60=6050=9999", 60, 60.5f }, // further parts are ignored
        { "note 60=-50", 60, 60.0f },       // negative pitch: skipped
        { "note 60", 60, 60.0f },           // no value
        { "Note 60=6000", 60, 60.0f },      // capital N: not a note line
        { "; note 60=0", 60, 60.0f },
        { "basefreq=440", 0, 0.0f },
        { "note 60=1e40", 60, 60.0f }, // not a finite pitch
        { "note 60=nan", 60, 60.0f },
        { "note 60=0", 60, 0.0f }, // the range of pitches: 0..160 semitones
        { "note 60=16000", 60, 160.0f },
        { "note 60=16001", 60, 60.0f },
        { "note 60=100000000", 60, 60.0f }, // would break every later note
        { "notenote 5=777", 5, 7.77f },     // every "note" is removed
        // A value or note number must start with a number; text after it is
        // tolerated. Anything else would read as pitch 0 or note 0.
        { "note 69=abc", 69, 69.0f },
        { "note 70= ", 70, 70.0f },
        { "note 69=-abc", 69, 69.0f },
        { "note 69=.", 69, 69.0f },
        { "note 69= 6950 cents", 69, 69.5f },
        { "note 69=+6950", 69, 69.5f },
        { "note 69=.5", 69, 0.005f },
        { "note abc=6900", 0, 0.0f },
        { "note =6050", 0, 0.0f },
        { "note +69=6950", 69, 69.5f },
        { "note 0069=6950", 69, 69.5f }, // the number as written
        { "note -0=50", 0, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        const auto table = parseTunText (juce::String ("[Tuning]\n") + c.line + "\n");
        EXPECT_FLOAT_EQ (c.expected, table[(size_t) c.note]);
        EXPECT_TRUE (isEqualTempered (table, c.note));
    }

    // Notes outside 0..127 as written, also those that an int would wrap
    // onto note 60.
    for (const char* outside : { "note 128=100", "note -1=100", "note 00128=100", "note 4294967356=6150",
                                 "note -4294967236=100", "note 99999999999999999999=100" })
        EXPECT_TRUE (isEqualTempered (parseTunText (juce::String ("[Tuning]\n") + outside))) << outside;
}

TEST (TuningFile, SectionsAndLineEnds)
{
    // [Exact Tuning] wins wherever it stands.
    const auto both = parseTunText ("[Tuning]\nnote 1=500\n[Exact Tuning]\nnote 2=600\n");
    EXPECT_EQ (1.0f, both[1]);
    EXPECT_EQ (6.0f, both[2]);

    // The section ends at the next "[".
    const auto ends = parseTunText ("[Tuning]\nnote 1=500\n[Other]\nnote 2=600\n");
    EXPECT_EQ (5.0f, ends[1]);
    EXPECT_EQ (2.0f, ends[2]);

    // A later line for the same note wins.
    EXPECT_EQ (7.0f, parseTunText ("[Tuning]\nnote 3=500\nnote 3=700")[3]);

    EXPECT_EQ (parseTunText ("[Tuning]\nnote 4=450\n"), parseTunText ("[Tuning]\r\nnote 4=450\r\n"));

    // Classic Mac line ends (CR only), and all three kinds in one file.
    const auto lf = parseTunText ("[Tuning]\nnote 1=500\nnote 2=600\nnote 3=700\n");
    EXPECT_EQ (7.0f, lf[3]);
    EXPECT_EQ (lf, parseTunText ("[Tuning]\rnote 1=500\rnote 2=600\rnote 3=700\r")) << "CR";
    EXPECT_EQ (lf, parseTunText ("[Tuning]\rnote 1=500\r\nnote 2=600\nnote 3=700")) << "mixed";

    EXPECT_TRUE (isEqualTempered (parseTunText ("note 1=500\n")));
    EXPECT_TRUE (isEqualTempered (parseTunText ("[tuning]\nnote 1=500\n")));
    EXPECT_TRUE (isEqualTempered (parseTunText ("")));
}

TEST (TuningFile, LoadingReplacesTheWholeTable)
{
    test::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("stretch.tun");
    ASSERT_TRUE (file.replaceWithText ("[Exact Tuning]\nnote 69=6912.5\n"));

    SynthParams params (44100.0f, nullptr);
    params.tuningTable[10] = 99.0f; // an earlier tuning is forgotten
    juce::CriticalSection lock;

    loadTunFile (file, &params, lock);
    EXPECT_EQ (69.125f, params.tuningTable[69]);
    EXPECT_EQ (10.0f, params.tuningTable[10]);

    params.tuningTable[69] = 0.0f;
    loadTunFile (scratch.folder.getChildFile ("missing.tun"), &params, lock);
    EXPECT_EQ (69.0f, params.tuningTable[69]);
}
