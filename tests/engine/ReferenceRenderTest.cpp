// A fixed phrase rendered through the whole engine and compared, bit for bit,
// with the digest committed below. Any change to the arithmetic of any part
// of the engine (operation order, precision, a constant) changes the digest,
// so an optimisation that keeps it proves it changed no sample.
//
// After a deliberate change of the sound, print the new digest with
//     HARLUNE_PRINT_REFERENCE=1 ./build/tests/engine_tests --gtest_filter='ReferenceRender.*'
// and paste it over `expected`.

#include "harness/EngineRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace harlune;
using harlune::test::EngineRig;

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr int phraseLength = 120000; // 2.5 s

constexpr int probeIndices[] = { 6000, 30000, 52000, 70000, 95000, 118000 };
constexpr int numProbes = (int) (sizeof (probeIndices) / sizeof (probeIndices[0]));

struct Digest
{
    std::uint64_t hash;
    double rmsLeft;
    double rmsRight;
    float probesLeft[numProbes];
    float probesRight[numProbes];
    int midiNoteOns;
};

/** 64-bit FNV-1a over the bytes of the float bit patterns. */
struct Fnv1a
{
    std::uint64_t value = 14695981039346656037ull;

    void add (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);

        for (int i = 0; i < 4; ++i)
        {
            value ^= (bits >> (8 * i)) & 0xFFu;
            value *= 1099511628211ull;
        }
    }
};

struct TimedEvent
{
    int sample;
    std::function<void (EngineRig&)> apply;
};

int at (double seconds) { return (int) (seconds * sampleRate); }

/** Twelve voices through a resonant filter and both choruses, then the
        arpeggiator over three keys: free-running, then faster, then latched. */
std::vector<TimedEvent> phrase()
{
    std::vector<TimedEvent> events;
    const int chord[] = { 36, 43, 48, 52, 55, 60, 64, 67, 71, 74, 77, 84 };

    for (int i = 0; i < 12; ++i)
    {
        const int note = chord[i];
        const float velocity = 0.4f + 0.05f * (float) i;
        events.push_back ({ at (0.02 * i), [=] (EngineRig& r)
                            { r.engine.noteOn (note, velocity); } });
        events.push_back ({ at (0.9 + 0.01 * i), [=] (EngineRig& r)
                            { r.engine.noteOff (note); } });
    }

    events.push_back ({ at (0.5), [] (EngineRig& r)
                        { r.set ("filtercutoff", 0.5f); } });
    events.push_back ({ at (1.2), [] (EngineRig& r)
                        { r.set ("arpenabled", 1.0f); } });

    for (const int note : { 57, 60, 64 })
        events.push_back ({ at (1.25), [=] (EngineRig& r)
                            { r.engine.noteOn (note, 0.8f); } });

    events.push_back ({ at (1.7), [] (EngineRig& r)
                        { r.set ("arprate", 0.8f); } });
    events.push_back ({ at (1.9), [] (EngineRig& r)
                        { r.set ("voicehold", 1.0f); } });

    for (const int note : { 57, 60, 64 })
        events.push_back ({ at (2.0), [=] (EngineRig& r)
                            { r.engine.noteOff (note); } });

    events.push_back ({ at (2.1), [] (EngineRig& r)
                        { r.set ("arprange", 1.0f); } });
    return events;
}

Digest renderPhrase()
{
    EngineRig rig (sampleRate);

    const std::pair<const char*, float> patch[] = {
        { "maxpoly", 11.0f },
        { "filtercutoff", 0.35f },
        { "filterresonance", 0.9f },
        { "filterenvelopevalue", 0.6f },
        { "filtermodulationvalue", 0.3f },
        { "filterkeyboardvalue", 0.5f },
        { "dcopulseenabled", 1.0f },
        { "dcopwmmode", 0.5f },
        { "dcopwmvalue", 0.4f },
        { "dconoisevolume", 0.1f },
        { "dcolfovalue", 0.1f },
        { "hpfvalue", 0.2f },
        { "adsrattack", 0.15f },
        { "adsrdecay", 0.4f },
        { "adsrsustain", 0.5f },
        { "adsrrelease", 0.35f },
        { "vcamode", 1.0f },
        { "controlvelocityvolume", 0.5f },
        { "chorus1enable", 1.0f },
        { "chorus2enable", 1.0f },
        { "lforate", 0.4f },
        { "lfotriggermode", 0.5f },
        { "lfodelaytime", 0.2f },
        { "arprate", 0.55f },
        { "arpmode", 0.5f },
        { "arprange", 0.5f },
    };

    for (const auto& [id, value] : patch)
        rig.set (id, value);

    auto events = phrase();
    std::stable_sort (events.begin(), events.end(),
                      [] (const TimedEvent& a, const TimedEvent& b)
                      { return a.sample < b.sample; });

    Fnv1a hash;
    double sumLeft = 0.0, sumRight = 0.0;
    std::vector<float> left ((size_t) phraseLength), right ((size_t) phraseLength);
    int midiNoteOns = 0;
    size_t next = 0;

    constexpr int blockSize = 480;

    for (int start = 0; start < phraseLength; start += blockSize)
    {
        const juce::ScopedLock sl (rig.lock);

        for (int i = start; i < start + blockSize; ++i)
        {
            while (next < events.size() && events[next].sample <= i)
                events[next++].apply (rig);

            rig.engine.renderSample (&left[(size_t) i], &right[(size_t) i]);
            ++rig.midiOut.samplePosition;
        }

        for (const auto meta : rig.midiOut.events)
            if (meta.getMessage().isNoteOn())
                ++midiNoteOns;

        rig.midiOut.events.clear();
        rig.midiOut.samplePosition = 0;
    }

    for (int i = 0; i < phraseLength; ++i)
    {
        hash.add (left[(size_t) i]);
        hash.add (right[(size_t) i]);
        sumLeft += (double) left[(size_t) i] * (double) left[(size_t) i];
        sumRight += (double) right[(size_t) i] * (double) right[(size_t) i];
    }

    Digest d {};
    d.hash = hash.value;
    d.rmsLeft = std::sqrt (sumLeft / phraseLength);
    d.rmsRight = std::sqrt (sumRight / phraseLength);
    for (int p = 0; p < numProbes; ++p)
    {
        d.probesLeft[p] = left[(size_t) probeIndices[p]];
        d.probesRight[p] = right[(size_t) probeIndices[p]];
    }
    d.midiNoteOns = midiNoteOns;
    return d;
}

/** A float as a literal that reads back to the same bits. */
std::string floatLiteral (float x)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.9g", (double) x);
    std::string literal = text;
    if (literal.find_first_of (".e") == std::string::npos)
        literal += ".0";
    return literal + "f";
}

void printDigest (const Digest& d)
{
    std::printf ("    const Digest expected {\n        0x%016llxull, %.17g, %.17g,\n",
                 (unsigned long long) d.hash, d.rmsLeft, d.rmsRight);

    for (const auto* probes : { d.probesLeft, d.probesRight })
    {
        std::printf ("        {");
        for (int p = 0; p < numProbes; ++p)
            std::printf ("%s%s", p == 0 ? " " : ", ", floatLiteral (probes[p]).c_str());
        std::printf (" },\n");
    }

    std::printf ("        %d,\n    };\n", d.midiNoteOns);
}
}

TEST (ReferenceRender, PhraseMatchesTheCommittedDigest)
{
    // clang-format off
    const Digest expected {
        0xac688574156716f1ull, 0.13583259147921276, 0.1400606197550319,
        { -0.120896466f, 0.132399991f, 0.102398813f, -0.0318985507f, -0.0267068148f, -0.078920953f },
        { -0.0233504325f, 0.0458074398f, 0.0128092933f, 0.0669574887f, 0.0352466963f, -0.0759861395f },
        14,
    };
    // clang-format on

    const Digest actual = renderPhrase();

    if (std::getenv ("HARLUNE_PRINT_REFERENCE") != nullptr)
        printDigest (actual);

    // The parts first, so that a mismatch says where to look.
    for (int p = 0; p < numProbes; ++p)
    {
        EXPECT_EQ (expected.probesLeft[p], actual.probesLeft[p]) << "left at sample " << probeIndices[p];
        EXPECT_EQ (expected.probesRight[p], actual.probesRight[p]) << "right at sample " << probeIndices[p];
    }

    EXPECT_EQ (expected.rmsLeft, actual.rmsLeft);
    EXPECT_EQ (expected.rmsRight, actual.rmsRight);
    EXPECT_EQ (expected.midiNoteOns, actual.midiNoteOns);
    EXPECT_EQ (expected.hash, actual.hash) << "sample bits differ somewhere";
}

TEST (ReferenceRender, PhraseIsRepeatable)
{
    // The same phrase twice in one process: nothing carries over from one
    // engine to the next (the per-thread random generator is reseeded by
    // every engine's construction).
    EXPECT_EQ (renderPhrase().hash, renderPhrase().hash);
}
