// "Service Control / Voice Tuning": the dialog's layout, its knobs writing the
// voice tunings, "SC" and "OK", and the panel's timer keeping the knobs in
// step with the entries.

#include "EditorTestSupport.h"
#include "PanelFixture.h"

using namespace harlune;
using namespace harlune::test;

namespace
{
// Each test starts with the editor open, so panel() exists and already holds a service dialog
// before "SC" is first clicked; Layout calls shown(), and so dialog(), before any click.
struct ServiceDialog : PanelFixture
{
    void SetUp() override
    {
        PanelFixture::SetUp();
        openEditor();
    }

    ServiceControlDialog& dialog() { return *panel().serviceDialog; }
    // The index is cast to size_t for the rows container, which holds
    // ServiceControlDialog::maxRows entries, though only the first six are ever put on the dialog.
    ServiceControlEntry& row (int index) { return dialog().rows[(size_t) index]; }

    void clickSC()
    {
        panel().serviceButton.triggerClick();
        // Dispatching after the click lets any messages the click posts run before the test checks
        // anything.
        dispatchPendingMessages();
    }

    void clickOK()
    {
        dialog().okButton.triggerClick();
        dispatchPendingMessages();
    }

    // Here "shown" means parented to the panel: OK takes the dialog off the panel rather than only
    // hiding it, and "SC" adds it back.
    bool shown() { return dialog().getParentComponent() == &panel(); }
};
} // namespace

TEST_F (ServiceDialog, Layout)
{
    EXPECT_FALSE (shown());
    clickSC();
    ASSERT_TRUE (shown());

    // Centred on the panel, on top of everything.
    EXPECT_EQ (juce::Rectangle<int> (148, 76, 500, 400), dialog().getBounds());
    // The last child is painted last, which puts the dialog above every other control.
    EXPECT_EQ (&dialog(), panel().getChildren().getLast());

    EXPECT_EQ (juce::Rectangle<int> (20, 20, 380, 50), dialog().textLabel.getBounds());
    EXPECT_EQ (str ("Service Control / Voice Tuning\nYou maybe play a chord to tune it by ear."), dialog().textLabel.getText());
    EXPECT_EQ (juce::Rectangle<int> (210, 350, 80, 20), dialog().okButton.getBounds());
    EXPECT_EQ (str ("OK"), dialog().okButton.text);

    // Six rows from y 76 to 309; the other six exist but are not shown.
    for (int i = 0; i < ServiceControlDialog::maxRows; ++i)
    {
        SCOPED_TRACE (i);
        if (i < 6)
        {
            EXPECT_EQ (&dialog(), row (i).getParentComponent());
            // Rows step by 39 pixels but are 38 tall, leaving a one-pixel gap; row 5 starts at 76
            // + 195 = 271 and ends at 309.
            EXPECT_EQ (juce::Rectangle<int> (26, 76 + 39 * i, 448, 38), row (i).getBounds());
            // voiceNumber counts from 1, while tuning points straight at entry i of the core's
            // list, so a row edits its entry in place.
            EXPECT_EQ (i + 1, row (i).voiceNumber);
            EXPECT_EQ (&(*core->getVoiceTuningList())[i], row (i).tuning);
        }
        else
        {
            EXPECT_EQ (nullptr, row (i).getParentComponent());
        }
    }
    EXPECT_EQ (309, row (5).getBottom());

    const char* names[] = { "Cutoff", "Tune", "Attack", "Decay", "Rel" };
    const int xs[] = { 120, 170, 290, 340, 390 };
    // The knobs come in the order cutoff, tune, attack, decay, release; the next test picks knobs
    // by these indices.
    const auto knobs = row (2).knobs();
    for (size_t k = 0; k < knobs.size(); ++k)
    {
        EXPECT_EQ (juce::String (names[k]), knobs[k]->getName());
        EXPECT_EQ (juce::Rectangle<int> (xs[k], 1, 37, 37), knobs[k]->getBounds());
        EXPECT_TRUE (knobs[k]->bipolar);
        EXPECT_FALSE (knobs[k]->showArc);
    }
    EXPECT_EQ (juce::Rectangle<int> (205, 9, 80, 22), row (2).valueDisplay.getBounds());
    // The display stays empty until a knob in its row moves.
    EXPECT_EQ (juce::String(), row (2).valueDisplay.getText());
}

TEST_F (ServiceDialog, KnobsWriteTheirEntryAndShowTheDerivedValue)
{
    clickSC();
    auto& tunings = *core->getVoiceTuningList();

    // raw and derived are pointers to members, so one loop can check any knob's stored value and
    // its derived field on the same entry.
    struct Case
    {
        int knob;
        double value;
        float VoiceTuning::*raw;
        float VoiceTuning::*derived;
        float expected;
        const char* text;
    };
    // Each factor runs from 0.5 to 1.5 and each offset from -0.5 to 0.5, with 1.0 and 0 at the
    // centre. Release at 0.75 gives 1.0625, not the 1.25 of a straight line, so the curve is flat
    // near the centre.
    const Case cases[] = {
        { 2, 1.0, &VoiceTuning::attack, &VoiceTuning::attackFactor, 1.5f, "150.0 %" },
        { 2, 0.0, &VoiceTuning::attack, &VoiceTuning::attackFactor, 0.5f, "50.0 %" },
        { 0, 1.0, &VoiceTuning::cutoff, &VoiceTuning::cutoffOffset, 0.5f, "0.5000" },
        { 1, 0.0, &VoiceTuning::detune, &VoiceTuning::detuneOffset, -0.5f, "-0.5000" },
        { 3, 1.0, &VoiceTuning::decay, &VoiceTuning::decayFactor, 1.5f, "150.0 %" },
        { 4, 0.0, &VoiceTuning::release, &VoiceTuning::releaseFactor, 0.5f, "50.0 %" },
        { 4, 0.75, &VoiceTuning::release, &VoiceTuning::releaseFactor, 1.0625f, "106.2 %" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.knob) + " at " + juce::String (c.value));
        // sendNotificationSync makes the knob's listener write the entry and the display before
        // the checks, with no message dispatch.
        row (2).knobs()[(size_t) c.knob]->setValue (c.value, juce::sendNotificationSync);

        // Row 3 is entry 2.
        EXPECT_EQ ((float) c.value, tunings[2].*c.raw);
        EXPECT_EQ (c.expected, tunings[2].*c.derived);
        // One display serves the whole row and shows whichever knob moved last, so each case
        // overwrites the text of the one before.
        EXPECT_EQ (str (c.text), row (2).valueDisplay.getText());
    }

    // Only entry 2 has been touched; every other shown row's entry still holds the defaults.
    for (int other : { 0, 1, 3, 4, 5 })
        EXPECT_TRUE (CoreFixture::isDefaultTuning (tunings[other])) << other;
}

TEST_F (ServiceDialog, DoubleClickReturnsAKnobToTheCentre)
{
    clickSC();
    auto& attack = row (2).attackKnob;
    attack.setValue (1.0, juce::sendNotificationSync);

    // (18, 18) is the middle of the 37-pixel knob. The double-click sets 0.5 and writes through
    // like any move: factor 1.0, "100.0 %".
    attack.mouseDoubleClick (mouseEvent (attack, { 18, 18 }, { 18, 18 }));

    const auto& entry = (*core->getVoiceTuningList())[2];
    EXPECT_EQ (0.5, attack.getValue());
    EXPECT_EQ (0.5f, entry.attack);
    EXPECT_EQ (1.0f, entry.attackFactor);
    EXPECT_EQ (str ("100.0 %"), row (2).valueDisplay.getText());

    auto& tune = row (4).tuneKnob;
    tune.setValue (0.0, juce::sendNotificationSync);
    tune.mouseDoubleClick (mouseEvent (tune, { 18, 18 }, { 18, 18 }));
    EXPECT_EQ (0.0f, (*core->getVoiceTuningList())[4].detuneOffset);
    EXPECT_EQ (str ("0.0000"), row (4).valueDisplay.getText());
}

TEST_F (ServiceDialog, AStateRestoreMovesTheKnobsBackWithoutTouchingTheDisplays)
{
    clickSC();
    row (2).attackKnob.setValue (1.0, juce::sendNotificationSync);
    row (0).cutoffKnob.setValue (0.2, juce::sendNotificationSync);
    // The state is captured after the edits, so restoring it later brings back attack 1.0 and
    // cutoff 0.2.
    const auto state = hostState();
    ASSERT_EQ (str ("150.0 %"), row (2).valueDisplay.getText());

    // A state without voice tunings resets them all.
    restoreHostState (pack ("<qel><programs><program/></programs></qel>"));
    ASSERT_TRUE (allVoiceTuningsDefault());

    // At the next tick of the panel's 50 ms timer.
    EXPECT_EQ (50, panel().getTimerInterval());
    EXPECT_TRUE (runMessagesUntil ([this]
                                   { return row (2).attackKnob.getValue() == 0.5; }));
    EXPECT_EQ (0.5, row (0).cutoffKnob.getValue());
    EXPECT_EQ (str ("150.0 %"), row (2).valueDisplay.getText());
    // -0.1080 is the offset from cutoff 0.2 set above, not the -0.3 of a straight line. The
    // refresh moved the knob back to 0.5 without rewriting this text.
    EXPECT_EQ (str ("-0.1080"), row (0).valueDisplay.getText());

    // And back: the knobs follow the restored entries, nothing is written
    // back by the refresh.
    restoreHostState (state);
    // Calling the timer callback directly performs the refresh now instead of waiting for a tick.
    panel().timerCallback();
    // FLOAT_EQ, because the knob values pass through float entries and the saved state.
    EXPECT_FLOAT_EQ (1.0f, (float) row (2).attackKnob.getValue());
    EXPECT_FLOAT_EQ (0.2f, (float) row (0).cutoffKnob.getValue());
    EXPECT_EQ (str ("150.0 %"), row (2).valueDisplay.getText());
}

TEST_F (ServiceDialog, OkHidesAndSCShowsFreshValues)
{
    clickSC();
    EXPECT_TRUE (core->getSynthParams()->serviceMode);

    clickOK();
    EXPECT_FALSE (shown());
    EXPECT_FALSE (core->getSynthParams()->serviceMode);
    // Kept so that the second "SC" can be checked to reuse the same dialog object.
    auto* kept = &dialog();

    // While hidden the timer leaves the knobs alone.
    auto& entry = (*core->getVoiceTuningList())[5];
    // The entry is changed behind the dialog's back, so only a refresh from the entry could move
    // the knob.
    entry.setRelease (0.9f);
    panel().timerCallback();
    EXPECT_EQ (0.5, row (5).releaseKnob.getValue());

    clickSC();
    EXPECT_TRUE (shown());
    EXPECT_EQ (kept, &dialog());
    // Showing the dialog reads every knob from its entry, so the knob picks up 0.9 without any
    // timer tick.
    EXPECT_FLOAT_EQ (0.9f, (float) row (5).releaseKnob.getValue());
    EXPECT_EQ (0.9f, entry.release); // read, not written

    // A second "SC" while it is shown leaves one dialog.
    clickSC();
    int dialogs = 0;
    for (auto* child : panel().getChildren())
        dialogs += dynamic_cast<ServiceControlDialog*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (1, dialogs);
}

TEST_F (ServiceDialog, Drawing)
{
    clickSC();
    const auto image = paintComponent (dialog());

    // Transparent outside the rounded box, 0xff121212 inside, white outline.
    EXPECT_EQ (0, image.getPixelAt (5, 200).getAlpha());
    EXPECT_EQ (0xff121212u, image.getPixelAt (15, 200).getARGB());
    const auto outline = image.getPixelAt (9, 200); // half covered by the 1-pixel line on x = 10
    EXPECT_EQ (0xffffffu, outline.getARGB() & 0xffffffu);
    EXPECT_NEAR (0x80, outline.getAlpha(), 2);

    // A row's grey background, with its voice number large and faint at
    // its left end (olive, more red and green than blue).
    const auto rowImage = paintComponent (row (0));
    EXPECT_EQ (0xff565656u, rowImage.getPixelAt (100, 36).getARGB());
    // Only ink whose blue is more than 8 below its green counts, searched within the row's left
    // 110 pixels; the number must lie between x 10 and 60.
    const auto number = inkBounds (rowImage, [] (juce::Colour c)
                                   { return c.getBlue() + 8 < c.getGreen(); },
                                   { 0, 0, 110, 38 });
    ASSERT_FALSE (number.isEmpty());
    EXPECT_GE (number.getX(), 10);
    EXPECT_LT (number.getRight(), 60);
}
