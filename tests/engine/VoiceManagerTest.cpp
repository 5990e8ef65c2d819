/*
 * Checks the voice manager's allocation, ordering, pedal and voice-count rules by driving it one
 * sample at a time through a shared fixture. The fixture builds a manager over a PlayableParams
 * set at 44.1 kHz and renders one sample at once, so unused voices start silent. Its play helper
 * starts a note, renders a sample and finds the gated voice now on that note. Its order and
 * heldNotes helpers turn the manager's lists into plain vectors that tests compare whole.
 * Monophonic tests set the count to one and watch the held-note list instead of the playing list.
 */
#include "engine/VoiceManager.h"

#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace harlune;
using harlune::testing::PlayableParams;

namespace
{
// Sample rate of every manager here; renders of 100 or more samples after a note-off outlast the
// 69 samples a voice takes to fall silent, while renders of 5 or 10 samples leave it still
// releasing.
constexpr float rate = 44100.0f;

/** A manager as the engine holds it: its voices have rendered, so the
        unused ones are silent. Voices fall silent 69 samples after their
        gate closes. */
struct ManagerFixture : public ::testing::Test
{
    ManagerFixture()
    {
        // A voice that has never rendered counts as sounding, so without this sample no voice
        // would be silent and the lowest-silent-voice rule could not be checked.
        render (1);
    }

    void render (int samples)
    {
        for (int i = 0; i < samples; ++i)
        {
            // Fresh zeroed outputs each sample and an ignored return value: only the voices' state
            // moves on.
            float left = 0.0f, right = 0.0f;
            manager.render (left, right);
        }
    }

    /** Voice numbers of the voice order, most recent first. */
    std::vector<int> order() const
    {
        std::vector<int> indices;

        // getPlaying hands back voices; indexOf turns each into its slot, so after notes land on
        // voices 0, 1 and 2 in turn the result reads {2, 1, 0}.
        for (int i = 0; i < manager.getNumPlaying(); ++i)
            indices.push_back (indexOf (manager.getPlaying (i)));

        return indices;
    }

    std::vector<int> heldNotes() const
    {
        std::vector<int> notes;

        for (int i = 0; i < manager.getNumHeldNotes(); ++i)
            notes.push_back (manager.getHeldNote (i));

        return notes;
    }

    int indexOf (const Voice& voice) const
    {
        for (int i = 0; i < voicesPerSet; ++i)
            if (&manager.getVoice (i) == &voice)
                return i;

        return -1;
    }

    /** The voice the engine would start the note on. */
    int play (int note, float velocity = 1.0f)
    {
        manager.noteOn (note, velocity);
        // One sample is rendered before the search, so successive plays are a sample apart; the
        // scan runs from slot 0 up and returns the first gated voice on that note, or -1 if none.
        render (1);

        for (int i = 0; i < voicesPerSet; ++i)
            if (manager.getVoice (i).gate && manager.getVoice (i).lastNote == note)
                return i;

        return -1;
    }

    Voice& voice (int index) { return manager.getVoice (index); }

    // Declared before manager, so the params exist when the manager is built with a pointer to
    // them.
    PlayableParams fixture;
    VoiceManager manager { rate, &fixture.params };
};

using Polyphonic = ManagerFixture;
using Monophonic = ManagerFixture;
}

//==============================================================================
TEST_F (Polyphonic, StartsWithTwelveSilentVoicesAndEmptyLists)
{
    EXPECT_EQ (12, manager.getVoiceCount());
    EXPECT_EQ (0, manager.getNumPlaying());
    EXPECT_EQ (0, manager.getNumHeldNotes());
    EXPECT_FALSE (manager.isSustainPedalDown());

    for (int i = 0; i < voicesPerSet; ++i)
    {
        EXPECT_TRUE (voice (i).isSilent()) << i;
        EXPECT_FALSE (voice (i).sendsMidiOut()) << i;
    }
}

TEST_F (Polyphonic, NewNotesTakeTheLowestSilentVoice)
{
    EXPECT_EQ (0, play (60));
    EXPECT_EQ (1, play (64));
    EXPECT_EQ (2, play (67));
    EXPECT_EQ ((std::vector<int> { 2, 1, 0 }), order());

    manager.noteOff (64);
    render (100);
    ASSERT_TRUE (voice (1).isSilent());

    EXPECT_EQ (1, play (70)) << "the freed voice 1 comes before the never-used voice 3";
    // The reused voice 1 moves to the front while voices 2 and 0 keep their relative order.
    EXPECT_EQ ((std::vector<int> { 1, 2, 0 }), order());
}

TEST_F (Polyphonic, ThirdHeldNoteOnTwoVoicesTakesTheOldest)
{
    manager.setVoiceCount (2);

    EXPECT_EQ (0, play (60));
    EXPECT_EQ (1, play (64));
    EXPECT_EQ (0, play (67)) << "only voices 0 and 1 are in use, both held";
    // Voice 0, taken again for 67, now leads the order.
    EXPECT_EQ ((std::vector<int> { 0, 1 }), order());
    EXPECT_EQ (67, voice (0).lastNote);
}

TEST_F (Polyphonic, ReleasedVoiceIsTakenBeforeAHeldOneEvenIfNewer)
{
    manager.setVoiceCount (2);
    play (60);
    play (64);
    render (100);
    manager.noteOff (64);
    render (10);
    // Ten samples after the note-off voice 1 is still releasing, so the choice below is between
    // two sounding voices.
    ASSERT_FALSE (voice (1).isSilent());

    // Voice 1 is the newer allocation but its gate is closed, which outranks age.
    EXPECT_EQ (1, play (67));
    EXPECT_EQ ((std::vector<int> { 1, 0 }), order());
    EXPECT_TRUE (voice (0).gate) << "the held note keeps its voice";
}

TEST_F (Polyphonic, AmongReleasedVoicesTheLeastRecentlyAllocatedIsTaken)
{
    manager.setVoiceCount (3);
    play (60);
    play (64);
    play (67);
    render (100);

    // Voice 1 is released first: allocation age decides, not release age.
    manager.noteOff (64);
    render (5);
    manager.noteOff (60);
    render (10);

    EXPECT_EQ (0, play (70));
    // The retaken voice 0 leads; voices 2 and 1 keep their places behind it.
    EXPECT_EQ ((std::vector<int> { 0, 2, 1 }), order());
}

TEST_F (Polyphonic, VoiceHeldOnlyByThePedalCountsAsReleased)
{
    manager.setVoiceCount (2);
    play (60);
    manager.setSustainPedal (true);
    play (64);
    manager.noteOff (60);
    // Five hundred samples outlast the 69-sample fade, but the pedal keeps voice 0 sounding with
    // its gate closed.
    render (500);

    EXPECT_EQ (0, play (67)) << "the oldest voice without a gate, though the pedal holds it";
    EXPECT_EQ ((std::vector<int> { 0, 1 }), order());
}

TEST_F (Polyphonic, RepeatedNoteRetriggersItsOwnVoiceWithoutReordering)
{
    play (60);
    play (64);
    render (100);
    manager.noteOff (60);
    render (10);

    EXPECT_EQ (0, play (60)) << "still releasing on voice 0";
    // Voice 0 stays behind voice 1: a retrigger does not count as a new allocation.
    EXPECT_EQ ((std::vector<int> { 1, 0 }), order());
}

TEST_F (Polyphonic, NoteOffReleasesOnlyTheVoiceOfThatNote)
{
    play (60);
    play (64);

    manager.noteOff (72);
    EXPECT_TRUE (voice (0).gate);
    EXPECT_TRUE (voice (1).gate);

    manager.noteOff (60);
    EXPECT_FALSE (voice (0).gate);
    EXPECT_TRUE (voice (1).gate);
}

TEST_F (Polyphonic, SilentVoicesLeaveTheOrderAndTheRestKeepIt)
{
    for (const int note : { 60, 62, 64, 65 })
        play (note);

    manager.noteOff (64);
    render (100);
    // Voice 2, playing 64, is silent after 100 samples; pruning drops only it from the order {3,
    // 2, 1, 0}.
    manager.removeSilentVoices();

    EXPECT_EQ ((std::vector<int> { 3, 1, 0 }), order());
}

TEST_F (Polyphonic, AllNotesOffSendsTheNextNoteToVoiceZeroEvenWhileItReleases)
{
    play (60);
    play (64);
    render (100);
    manager.setSustainPedal (true);

    // Empties the playing list and closes every gate, but the pedal, still down, keeps the voices
    // marked sustained.
    manager.allNotesOff();
    EXPECT_EQ (0, manager.getNumPlaying());
    EXPECT_FALSE (voice (0).gate);
    EXPECT_FALSE (voice (1).gate);
    EXPECT_TRUE (voice (0).sustained) << "the pedal still holds";

    manager.setSustainPedal (false);
    render (10);
    ASSERT_FALSE (voice (0).isSilent());
    ASSERT_FALSE (voice (1).isSilent());

    // With the playing list empty, allocation starts again at voice 0 though it still sounds.
    EXPECT_EQ (0, play (67));
    EXPECT_EQ ((std::vector<int> { 0 }), order());
}

TEST_F (Polyphonic, ChangingTheVoiceCountClosesEveryGate)
{
    play (60);
    play (64);

    // An unchanged count leaves gates and order as they were.
    manager.setVoiceCount (12);
    EXPECT_TRUE (voice (0).gate) << "the same count changes nothing";
    EXPECT_EQ (2, manager.getNumPlaying());

    manager.setVoiceCount (4);
    EXPECT_EQ (4, manager.getVoiceCount());
    EXPECT_FALSE (voice (0).gate);
    EXPECT_FALSE (voice (1).gate);
    EXPECT_EQ (0, manager.getNumPlaying());

    manager.setVoiceCount (0);
    EXPECT_EQ (1, manager.getVoiceCount());
    manager.setVoiceCount (40);
    EXPECT_EQ (12, manager.getVoiceCount());
}

TEST_F (Polyphonic, EveryVoiceAnAllocationCanReturnIsHeldOnceAtMost)
{
    // More notes than voices, with releases in between, from the front and
    // the back of the order: the order never repeats a voice.
    for (int round = 0; round < 200; ++round)
    {
        // Notes step by 7 through 36 to 95 and repeat every 60 rounds; round r releases the note
        // round r + 5 will play, which round r − 55 also played, so the first 55 rounds release
        // notes not yet sounding and later ones release old notes that may already have been
        // stolen.
        play (36 + (round * 7) % 60);

        if (round % 3 == 0)
            manager.noteOff (36 + ((round + 5) * 7) % 60);

        // Every fifth round renders 80 samples, long enough for released voices to fall silent;
        // the rest render 3.
        render (round % 5 == 0 ? 80 : 3);

        const auto indices = order();
        ASSERT_LE (indices.size(), 12u);

        for (size_t i = 0; i < indices.size(); ++i)
            for (size_t j = i + 1; j < indices.size(); ++j)
                ASSERT_NE (indices[i], indices[j]) << "round " << round;
    }
}

//==============================================================================
TEST_F (Polyphonic, RenderReportsAnyVoiceHeldByGateOrPedal)
{
    float left = 0.25f, right = 0.25f;
    EXPECT_FALSE (manager.render (left, right));
    EXPECT_EQ (0.25f, left) << "silent voices add nothing";
    EXPECT_EQ (0.25f, right);

    play (60);
    play (67);
    bool held = false;
    float peak = 0.0f;

    for (int i = 0; i < 200; ++i)
    {
        left = right = 0.0f;
        held = manager.render (left, right);
        // Both channels get the same sample: the voices' output is mono.
        ASSERT_EQ (left, right);
        peak = std::max (peak, std::abs (left));
    }

    EXPECT_TRUE (held);
    EXPECT_GT (peak, 0.01f);

    manager.setSustainPedal (true);
    manager.noteOff (60);
    manager.noteOff (67);
    EXPECT_TRUE (manager.render (left, right));

    // Far past the 69-sample fade: only the pedal can still report the voices as held.
    render (100000);
    EXPECT_TRUE (manager.render (left, right)) << "the pedal holds the released voices";

    manager.setSustainPedal (false);
    EXPECT_FALSE (manager.render (left, right));
}

TEST_F (Polyphonic, SustainPedalReachesEveryVoiceOnlyWhenItChanges)
{
    manager.setSustainPedal (true);
    EXPECT_TRUE (manager.isSustainPedalDown());

    for (int i = 0; i < voicesPerSet; ++i)
        EXPECT_TRUE (voice (i).sustained) << i;

    // Clearing one voice by hand shows whether a repeated pedal-down is broadcast again.
    voice (5).sustained = false;
    manager.setSustainPedal (true);
    EXPECT_FALSE (voice (5).sustained) << "an unchanged pedal is not applied again";

    manager.setSustainPedal (false);

    for (int i = 0; i < voicesPerSet; ++i)
        EXPECT_FALSE (voice (i).sustained) << i;
}

TEST_F (Polyphonic, PedalKeepsReleasedNotesInTheirDecay)
{
    play (60);
    render (200);
    manager.setSustainPedal (true);
    manager.noteOff (60);
    render (1000);

    EXPECT_EQ (Adsr::Stage::Decay, voice (0).adsr.stage);

    manager.setSustainPedal (false);
    render (1);
    EXPECT_EQ (Adsr::Stage::Release, voice (0).adsr.stage);
}

TEST_F (Polyphonic, NormalVoicesWriteNoMidi)
{
    for (const int note : { 60, 64, 67, 60 })
        play (note);

    manager.noteOff (64);
    manager.allNotesOff();
    manager.setVoiceCount (1);
    play (50);
    manager.releaseMonoNote (50);

    EXPECT_EQ (0, fixture.midiOut.events.getNumEvents());
}

//==============================================================================
TEST_F (Monophonic, ReleasingTheNewestNoteReturnsToThePreviousAtVelocityZero)
{
    manager.setVoiceCount (1);

    EXPECT_EQ (0, play (60));
    EXPECT_EQ (0, play (64));
    EXPECT_EQ (0, play (67));
    EXPECT_EQ ((std::vector<int> { 67, 64, 60 }), heldNotes());
    EXPECT_EQ (0, manager.getNumPlaying()) << "the voice order is for polyphonic operation";

    manager.noteOff (67);
    // Releasing the newest note puts the voice back on the previous held note, 64, restarting its
    // attack with the gate still open.
    EXPECT_EQ (64, voice (0).lastNote);
    EXPECT_EQ (0.0f, voice (0).velocity) << "no velocities are kept";
    EXPECT_EQ (Adsr::Stage::Attack, voice (0).adsr.stage);
    EXPECT_TRUE (voice (0).gate);

    render (100);
    // After 100 samples the envelope has left its attack, so the Attack check below would catch a
    // retrigger.
    manager.noteOff (60);
    EXPECT_EQ ((std::vector<int> { 64 }), heldNotes());
    EXPECT_EQ (64, voice (0).lastNote) << "a note other than the sounding one changes nothing";
    EXPECT_TRUE (voice (0).gate);
    EXPECT_NE (Adsr::Stage::Attack, voice (0).adsr.stage);

    manager.noteOff (64);
    EXPECT_TRUE (heldNotes().empty());
    EXPECT_FALSE (voice (0).gate);

    for (int i = 1; i < voicesPerSet; ++i)
        EXPECT_TRUE (voice (i).isSilent()) << i;
}

TEST_F (Monophonic, WithPortamentoTheReturningNoteGlidesAndKeepsTheEnvelope)
{
    // Mode 1 keeps the envelope and glide on a held voice; here the return to 60 keeps the first
    // note's velocity 0.8 and the decay stage, and notePitch jumps to 60 while glide.value starts
    // where it stood.
    fixture.params.portamentoMode = 1.0f;
    manager.setVoiceCount (1);

    play (60, 0.8f);
    play (72, 0.3f);
    render (200);
    const float glideBefore = voice (0).glide.value;

    manager.noteOff (72);
    EXPECT_EQ (60, voice (0).lastNote);
    EXPECT_EQ (60.0f, voice (0).notePitch);
    EXPECT_EQ (glideBefore, voice (0).glide.value);
    EXPECT_EQ (0.8f, voice (0).velocity);
    EXPECT_EQ (Adsr::Stage::Decay, voice (0).adsr.stage);
}

TEST_F (Monophonic, ANotePressedTwiceAndReleasedOnceStaysHeld)
{
    manager.setVoiceCount (1);
    play (60);
    // Each press is its own entry, so one release of a doubled note leaves the other.
    play (60);
    EXPECT_EQ ((std::vector<int> { 60, 60 }), heldNotes());

    manager.noteOff (60);
    EXPECT_EQ ((std::vector<int> { 60 }), heldNotes());
    EXPECT_TRUE (voice (0).gate);
    EXPECT_EQ (60, voice (0).lastNote);

    manager.noteOff (60);
    EXPECT_FALSE (voice (0).gate);
}

TEST_F (Monophonic, FullHeldNoteListForgetsItsOldestEntries)
{
    manager.setVoiceCount (1);
    // Twenty presses more than the list holds; notes run 0 to 99 and wrap.
    const int presses = VoiceManager::heldNoteCapacity + 20;

    for (int i = 0; i < presses; ++i)
        manager.noteOn (i % 100, 1.0f);

    ASSERT_EQ (VoiceManager::heldNoteCapacity, manager.getNumHeldNotes());
    // Newest first: the last press, number presses − 1, sits at index 0, and the oldest kept is
    // press 20, note 20.
    EXPECT_EQ ((presses - 1) % 100, manager.getHeldNote (0));
    EXPECT_EQ (20 % 100, manager.getHeldNote (VoiceManager::heldNoteCapacity - 1)) << "the first 20 presses are gone";

    // Releasing everything still held closes the gate at the end.
    for (int i = presses; --i >= 20;)
        manager.noteOff (i % 100);

    // The loop releases presses presses − 1 down to 20, exactly the kept entries, one per call, so
    // duplicate notes empty out too.
    EXPECT_EQ (0, manager.getNumHeldNotes());
    EXPECT_FALSE (voice (0).gate);
}

TEST_F (Monophonic, AllNotesOffForgetsTheHeldNotes)
{
    manager.setVoiceCount (1);
    play (60);
    play (64);

    // Besides closing the gate, the held list empties, so a later release has nothing to fall back
    // to.
    manager.allNotesOff();
    EXPECT_TRUE (heldNotes().empty());
    EXPECT_FALSE (voice (0).gate);

    play (67);
    manager.noteOff (67);
    EXPECT_FALSE (voice (0).gate) << "the forgotten notes do not come back";
}
