/*
 * Checks how Arpeggiator turns held keys into its step pattern. Mode and range come from
 * SynthParams, the order from setSpecialMode, and the keys from addNote and removeNote. The
 * pattern is read back entry by entry and compared with expected note lists, once as keys arrive
 * and once after rebuildPattern with changed settings, so both paths must agree. Further tests
 * cover the most-recent-first note list, the hold latch, reset, and a pattern holding every MIDI
 * note over three octaves.
 */
#include "engine/Arpeggiator.h"

#include <gtest/gtest.h>

#include <vector>

using namespace harlune;

namespace
{
struct ArpPatternFixture : public ::testing::Test
{
    // The arpeggiator gets no LFO; these tests never render.
    SynthParams params { 44100.0f, nullptr };
    Arpeggiator arp { 44100.0f, &params, nullptr };

    // Mode and range are written to params and are used by the next pattern build; the order goes
    // through the setter.
    void setModes (int arpMode, int specialMode, int arpRange)
    {
        params.arpMode = arpMode;
        params.arpRange = arpRange;
        arp.setSpecialMode (specialMode);
    }

    void press (std::initializer_list<int> keys)
    {
        for (int k : keys)
            arp.addNote (k);
    }

    void release (std::initializer_list<int> keys)
    {
        for (int k : keys)
            arp.removeNote (k);
    }

    // Copies the pattern entries in step order.
    std::vector<int> pattern() const
    {
        std::vector<int> p;

        for (int i = 0; i < arp.getPatternLength(); ++i)
            p.push_back (arp.getPatternEntry (i));

        return p;
    }

    // Copies the note list: the keys pressed now, most recent first.
    std::vector<int> notes() const
    {
        std::vector<int> n;

        for (int i = 0; i < arp.getNoteCount(); ++i)
            n.push_back (arp.getNote (i));

        return n;
    }
};

struct PatternCase
{
    int arpMode;
    int specialMode;
    int arpRange;
    std::vector<int> keys; // in the order pressed
    std::vector<int> expected;
};

const std::vector<int> triad { 60, 64, 67 };

// Down mode with range 1 adds the octave below (55 52 48). Up-down with range 0 turns at each end
// without repeating it (60 64 67 64). Order 3 mirrors the ascending notes, repeating the top and
// bottom, whatever the mode. Order 1 follows the note list, 67 64 60, adding octaves upward in up
// mode and downward in down mode. A single key over range 2 gives 60 72 84 and back to 72: 2 × 3 −
// 2 = 4 entries.
const PatternCase patternCases[] = {
    { Arpeggiator::upMode, 0, 0, triad, { 60, 64, 67 } },
    { Arpeggiator::downMode, 0, 1, triad, { 67, 64, 60, 55, 52, 48 } },
    { Arpeggiator::upDownMode, 0, 0, triad, { 60, 64, 67, 64 } },
    { Arpeggiator::downMode, 3, 0, triad, { 60, 64, 67, 67, 64, 60 } },
    { Arpeggiator::upDownMode, 3, 0, triad, { 60, 64, 67, 67, 64, 60 } },
    { Arpeggiator::upMode, 3, 0, triad, { 60, 64, 67, 67, 64, 60 } },
    { Arpeggiator::upMode, 1, 1, triad, { 67, 64, 60, 79, 76, 72 } },
    // Further cases.
    { Arpeggiator::downMode, 1, 1, triad, { 67, 64, 60, 55, 52, 48 } },
    { Arpeggiator::upMode, 2, 2, triad, { 67, 64, 60, 79, 76, 72, 91, 88, 84 } },
    { Arpeggiator::upMode, 7, 0, triad, { 67, 64, 60 } }, // unknown order: as played
    { Arpeggiator::downMode, 3, 1, triad, { 60, 64, 67, 72, 76, 79, 79, 76, 72, 67, 64, 60 } },
    { Arpeggiator::upDownMode, 0, 1, triad, { 60, 64, 67, 72, 76, 79, 76, 72, 67, 64 } },
    { Arpeggiator::upDownMode, 0, 0, { 64, 60 }, { 60, 64 } }, // two entries: no way back
    { Arpeggiator::upDownMode, 0, 1, { 60 }, { 60, 72 } },
    { Arpeggiator::upDownMode, 0, 2, { 60 }, { 60, 72, 84, 72 } },
    { Arpeggiator::upMode, 0, 0, { 67, 60, 67, 64 }, { 60, 64, 67 } }, // repeated key counts once
    { Arpeggiator::upMode, 0, 0, {}, {} },
};
}

//==============================================================================
TEST_F (ArpPatternFixture, PatternsForEveryModeOrderAndRange)
{
    for (const auto& c : patternCases)
    {
        SCOPED_TRACE (::testing::Message() << "mode " << c.arpMode << ", order " << c.specialMode
                                           << ", range " << c.arpRange);

        // Built as the keys arrive ...
        arp.reset();
        // The settings are applied before any key, so each addNote builds the pattern with them.
        setModes (c.arpMode, c.specialMode, c.arpRange);

        for (int k : c.keys)
            arp.addNote (k);

        EXPECT_EQ (c.expected, pattern());

        // ... and rebuilt from the same keys after the settings changed.
        arp.reset();
        // Defaults while the keys arrive, so the expected pattern can only come from the rebuild.
        setModes (0, 0, 0);

        for (int k : c.keys)
            arp.addNote (k);

        setModes (c.arpMode, c.specialMode, c.arpRange);
        arp.rebuildPattern (true);
        EXPECT_EQ (c.expected, pattern());
    }
}

TEST_F (ArpPatternFixture, NoteListIsMostRecentFirstWithoutDuplicates)
{
    // The second press of 60 keeps its first place; moving it to the front would give 67 60 64.
    press ({ 60, 64, 60, 67 });
    EXPECT_EQ ((std::vector<int> { 67, 64, 60 }), notes());

    // 72 is not held, so releasing it changes nothing.
    release ({ 64, 72 });
    EXPECT_EQ ((std::vector<int> { 67, 60 }), notes());

    // Not MIDI notes: ignored.
    press ({ -1, 128, 1000 });
    EXPECT_EQ ((std::vector<int> { 67, 60 }), notes());
    // The pattern is left unchanged as well.
    EXPECT_EQ ((std::vector<int> { 67, 60 }), pattern());
}

TEST_F (ArpPatternFixture, ReleasedKeysLeaveThePatternWithoutHold)
{
    setModes (Arpeggiator::upMode, 0, 0);
    press ({ 60, 64, 67 });
    // Without hold, a release takes the key out of the pattern at once.
    release ({ 64 });
    EXPECT_EQ ((std::vector<int> { 60, 67 }), pattern());

    release ({ 60, 67 });
    // Releasing the rest leaves an empty pattern.
    EXPECT_EQ (0, arp.getPatternLength());
}

//==============================================================================
TEST_F (ArpPatternFixture, HoldKeepsThePatternUntilANewKeyArrives)
{
    setModes (Arpeggiator::upMode, 0, 0);
    arp.setHold (true);

    press ({ 60, 64 });
    release ({ 60, 64 });
    // The latched pattern outlives the released keys, while the note list empties.
    EXPECT_EQ ((std::vector<int> { 60, 64 }), pattern());
    EXPECT_TRUE (notes().empty());

    // A new key starts a new pattern from the keys held now.
    press ({ 67 });
    // With no key held, 67 replaces the latched 60 64 instead of joining them.
    EXPECT_EQ ((std::vector<int> { 67 }), pattern());

    press ({ 72 });
    // With 67 still held, 72 joins the pattern.
    EXPECT_EQ ((std::vector<int> { 67, 72 }), pattern());
}

TEST_F (ArpPatternFixture, HoldOffKeepsOnlyTheKeysHeldNow)
{
    setModes (Arpeggiator::upMode, 0, 0);
    arp.setHold (true);
    press ({ 60, 64, 67 });
    release ({ 60, 67 });
    EXPECT_EQ ((std::vector<int> { 60, 64, 67 }), pattern());

    arp.setHold (true); // unchanged: no rebuild
    EXPECT_EQ ((std::vector<int> { 60, 64, 67 }), pattern());

    // Turning hold off rebuilds from the note list, where only 64 is still down.
    arp.setHold (false);
    EXPECT_FALSE (arp.isHolding());
    EXPECT_EQ ((std::vector<int> { 64 }), pattern());
}

TEST_F (ArpPatternFixture, RebuildWhileHoldingKeepsTheLatchedNotes)
{
    setModes (Arpeggiator::upMode, 0, 0);
    arp.setHold (true);
    press ({ 67, 60, 64 });
    release ({ 60, 64, 67 });

    // The latched 60 64 67 gain an octave although no key is held.
    params.arpRange = 1;
    arp.rebuildPattern (true);
    EXPECT_EQ ((std::vector<int> { 60, 64, 67, 72, 76, 79 }), pattern());

    params.arpMode = Arpeggiator::downMode;
    params.arpRange = 0;
    arp.rebuildPattern (true);
    EXPECT_EQ ((std::vector<int> { 67, 64, 60 }), pattern());

    // As played keeps the latched notes in their last sorted order: the
    // order of arrival is no longer known.
    params.arpMode = Arpeggiator::upMode;
    arp.setSpecialMode (Arpeggiator::asPlayedOrder);
    arp.rebuildPattern (true);
    EXPECT_EQ ((std::vector<int> { 67, 64, 60 }), pattern());

    // Not keeping them rebuilds from the keys held now: none.
    arp.rebuildPattern (false);
    EXPECT_EQ (0, arp.getPatternLength());
}

TEST_F (ArpPatternFixture, ResetForgetsKeysAndLatchedNotes)
{
    setModes (Arpeggiator::upMode, 0, 0);
    arp.setHold (true);
    press ({ 60, 64 });

    // Reset is called while hold is on and 60 and 64 are still down.
    arp.reset();
    EXPECT_EQ (0, arp.getPatternLength());
    EXPECT_EQ (0, arp.getNoteCount());

    // A later change of range must not bring the cleared pattern back.
    params.arpRange = 2;
    arp.rebuildPattern (true);
    EXPECT_EQ (0, arp.getPatternLength());
    // Reset leaves the hold setting on.
    EXPECT_TRUE (arp.isHolding());
}

//==============================================================================
TEST_F (ArpPatternFixture, EveryNoteOverThreeOctavesMirroredFitsThePattern)
{
    struct Case
    {
        int arpMode;
        int specialMode;
        int expectedLength;
    };
    // 128 notes over three octaves are 384 distinct values from 0 to 151. Mirroring doubles that
    // to 768, which is expected to equal maxPatternLength; up-down gives 2 × 384 − 2 = 766, two
    // fewer.
    const Case cases[] = {
        { Arpeggiator::upMode, 3, Arpeggiator::maxPatternLength },
        { Arpeggiator::upDownMode, 0, Arpeggiator::maxPatternLength - 2 },
    };

    for (const auto& c : cases)
    {
        arp.reset();
        setModes (c.arpMode, c.specialMode, 2);

        // Since 37 is odd, n × 37 mod 128 hits each value from 0 to 127 exactly once.
        for (int n = 0; n < 128; ++n)
            arp.addNote ((n * 37) % 128); // every note once, in a scrambled order

        ASSERT_EQ (c.expectedLength, arp.getPatternLength());
        EXPECT_EQ (0, arp.getPatternEntry (0));
        // Entry 383 is the top note, 127 + 24 = 151, in both orders.
        EXPECT_EQ (127 + 24, arp.getPatternEntry (383));
        // Entry 384 starts the way back: mirroring repeats 151, while up-down goes on to 150.
        EXPECT_EQ (c.specialMode == 3 ? 127 + 24 : 126 + 24, arp.getPatternEntry (384));
        // At the last entry, mirroring ends on 0 again, while up-down stops at 1 because it does
        // not repeat the start.
        EXPECT_EQ (c.specialMode == 3 ? 0 : 1, arp.getPatternEntry (c.expectedLength - 1));
    }
}
