// The three value labels, "PANIC" and "SC".

#include "PanelFixture.h"
#include "support/MessageLoop.h"

using namespace harlune;
using namespace harlune::test;

namespace
{

// set() pushes a normalised value through the host path, then dispatches so the editor's
// asynchronous updates have landed before any check.
struct ValueLabels : PanelFixture
{
    void set (const juce::String& id, float normalised)
    {
        parameter (id).setValueNotifyingHost (normalised);
        dispatchPendingMessages();
    }

    juce::String lfoText() { return panel().lfoRateLabel.getText(); }
    juce::String arpText() { return panel().arpRateLabel.getText(); }
    juce::String tuneText() { return panel().masterTuneLabel.getText(); }

    // "?" is written without notification, so any label still reading "?" after a change was not
    // rewritten by it.
    void markLabels()
    {
        for (auto* label : { &panel().lfoRateLabel, &panel().arpRateLabel, &panel().masterTuneLabel })
            label->setText ("?", juce::dontSendNotification);
    }
};

} // namespace

// lforate at 0.5 shows the core's rate text. masterfinetune at 0.5 is the centre offset, "0.00".
// The arp label keeps its "-" placeholder.
TEST_F (ValueLabels, ShowTheirTextAtOpenOnlyWhereTheFirstTransferMovedTheControl)
{
    // lforate and masterfinetune move their faders away from 0; arprate at
    // 0 and arpsyncenabled off leave their controls where they were.
    set (ParameterIds::lforate, 0.5f);
    set (ParameterIds::masterfinetune, 0.5f);
    set (ParameterIds::arprate, 0.0f);
    set (ParameterIds::arpsyncenabled, 0.0f);
    openEditor();

    EXPECT_EQ (core->getLfoRateText(), lfoText());
    EXPECT_TRUE (lfoText() != "-");
    EXPECT_EQ (str ("0.00"), tuneText());
    EXPECT_EQ (str ("-"), arpText());

    // With all three controls at 0 no label has a text.
    closeEditor();
    set (ParameterIds::lforate, 0.0f);
    set (ParameterIds::masterfinetune, 0.0f);
    // arprate and arpsyncenabled are still 0 from the first half, so all three controls now rest
    // at 0.
    set (ParameterIds::lfotriggermode, 0.0f);
    openEditor();
    EXPECT_EQ (str ("-"), lfoText());
    EXPECT_EQ (str ("-"), tuneText());
    EXPECT_EQ (str ("-"), arpText());
}

TEST_F (ValueLabels, MasterTuneShowsTheOffsetWithTwoDecimals)
{
    openEditor();
    const struct
    {
        float value;
        const char* text;
    } cases[] = { { 0.0f, "-1.00" }, { 0.75f, "0.50" }, { 1.0f, "1.00" }, { 0.5f, "0.00" }, { 0.25f, "-0.50" } };

    for (const auto& c : cases)
    {
        set (ParameterIds::masterfinetune, c.value);
        EXPECT_EQ (str (c.text), tuneText()) << c.value;
    }
}

TEST_F (ValueLabels, EachLabelIsRewrittenOnlyByItsOwnControls)
{
    openEditor();

    for (auto* child : panel().getChildren())
    {
        const bool isSlider = dynamic_cast<juce::Slider*> (child) != nullptr;
        const bool isComboBox = dynamic_cast<juce::ComboBox*> (child) != nullptr;
        // The service button is left out because it is bound to no parameter.
        const bool isBoundButton = dynamic_cast<juce::Button*> (child) != nullptr && child != &panel().serviceButton;
        if (! (isSlider || isComboBox || isBoundButton))
            continue;

        // Find the parameter of the child.
        juce::String id;
        // The child's parameter is the one whose ID findControl maps back to this child; the
        // assertion after the loop requires that one is found.
        for (auto* p : core->getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                if (panel().findControl (withId->paramID) == child)
                    id = withId->paramID;
        ASSERT_TRUE (id.isNotEmpty());
        SCOPED_TRACE (id);

        // The LFO label depends on two parameters and the arp label on two others; the tune label
        // depends on one.
        const bool rewritesLfo = id == ParameterIds::lforate || id == ParameterIds::lfotriggermode;
        const bool rewritesArp = id == ParameterIds::arprate || id == ParameterIds::arpsyncenabled;
        const bool rewritesTune = id == ParameterIds::masterfinetune;

        // Both ends are set, so the control changes at least once whatever value it held before.
        for (const float value : { 1.0f, 0.0f })
        {
            markLabels();
            set (id, value);
            EXPECT_EQ (rewritesLfo, lfoText() != "?") << value;
            EXPECT_EQ (rewritesArp, arpText() != "?") << value;
            EXPECT_EQ (rewritesTune, tuneText() != "?") << value;

            if (rewritesLfo)
            {
                EXPECT_EQ (core->getLfoRateText(), lfoText());
            }
            if (rewritesArp)
            {
                EXPECT_EQ (core->getArpRateText(), arpText());
            }
        }
    }
}

// These controls are moved through their own widgets, not through the parameter.
TEST_F (ValueLabels, MovingAControlRewritesItsLabel)
{
    openEditor();
    set (ParameterIds::arpsyncenabled, 0.0f);

    markLabels();
    // The click takes the button from 0, set above, to 1, as the check on the parameter confirms.
    panel().arpSyncEnabledButton.triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (1.0f, parameter (ParameterIds::arpsyncenabled).getValue());
    EXPECT_EQ (core->getArpRateText(), arpText());

    markLabels();
    panel().lfoTriggerModeSwitch.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (core->getLfoRateText(), lfoText());

    markLabels();
    panel().arpRateFader.setValue (0.3, juce::sendNotificationSync);
    EXPECT_EQ (core->getArpRateText(), arpText());
    // The arp fader leaves the LFO label untouched.
    EXPECT_EQ (str ("?"), lfoText());
}

TEST_F (ValueLabels, PanicSendsOneOnlyFromZeroAndItsFlashIsNotHeard)
{
    openEditor();
    auto& panic = parameter (ParameterIds::panic);
    // Starting at 0 makes the first click a real change. The counter is attached only afterwards,
    // so this set is not counted.
    set (ParameterIds::panic, 0.0f);

    int sent = 0;
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        explicit Counter (int& n) : count (n) {}
        void parameterValueChanged (int, float) override { ++count; }
        void parameterGestureChanged (int, bool) override {}
        int& count;
    } counter (sent);
    panic.addListener (&counter);

    panel().panicButton.triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (1.0f, panic.getValue());
    EXPECT_TRUE (panel().panicButton.getToggleState());
    // The click sends exactly one value change to listeners.
    EXPECT_EQ (1, sent);

    // The flash ends after 200 ms without telling the parameter.
    auto& button = panel().panicButton;
    // The toggle turns off on its own; the parameter stays at 1 and no further change is reported.
    EXPECT_TRUE (runMessagesUntil ([&]
                                   { return ! button.getToggleState(); }));
    EXPECT_EQ (1.0f, panic.getValue());
    EXPECT_EQ (1, sent);

    // A further click finds the parameter at 1 already: nothing is sent.
    panel().panicButton.triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (1, sent);
    // Even with nothing sent, waiting for the toggle to clear keeps one flash from running into
    // the next part.
    EXPECT_TRUE (runMessagesUntil ([&]
                                   { return ! button.getToggleState(); }));

    // Once something has set it back to 0, a click sends 1 again.
    set (ParameterIds::panic, 0.0f);
    // The set to 0 itself notifies the counter, so the count is taken afresh before the click.
    const int afterReset = sent;
    panel().panicButton.triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (1.0f, panic.getValue());
    EXPECT_EQ (afterReset + 1, sent);

    // The listener lives on the stack and must be removed before it goes out of scope.
    panic.removeListener (&counter);
}

TEST_F (ValueLabels, ServiceButtonSwitchesServiceModeOn)
{
    openEditor();
    auto& params = *core->getSynthParams();
    // Cleared first, so the click is seen to set the flag rather than find it already set.
    params.serviceMode = false;

    panel().serviceButton.triggerClick();
    dispatchPendingMessages();
    EXPECT_TRUE (params.serviceMode);

    // A second click changes nothing further.
    panel().serviceButton.triggerClick();
    dispatchPendingMessages();
    EXPECT_TRUE (params.serviceMode);
}
