/*
 * Builds and runs the instrument's main panel. initialise places each control at fixed panel
 * coordinates through the setup helpers. It then registers this component as listener on the bound
 * sliders and buttons, and only after that creates one framework attachment per entry of
 * bindings(), so the binding table's order fixes which attachment slot belongs to which control.
 * Control changes come back through sliderValueChanged and buttonClicked into updateValueTexts,
 * which copies the tempo-dependent texts under the processor's callback lock. A 50 ms timer polls
 * the processor for the service dialog and the preset name; it starts last in initialise and is
 * stopped first in the destructor.
 */
#include "editor/QelScalableComponent.h"

#include "editor/QelComponent.h"
#include "processor/ParameterIds.h"
#include "processor/QelCore.h"

namespace harlune
{

namespace
{
    constexpr int textButtonHeight = 18;
    constexpr int valueLabelHeight = 18;
    const juce::Colour valueLabelOutline { 0x99a0a0a0 };

    // Fills a box with ids counting from 1, because the framework reserves id 0 for no selection;
    // a choice attachment selects item index + 1, so the n-th text stands for the parameter's n-th
    // choice, e.g. "RND" is id 5.
    void addItems (juce::ComboBox& box, std::initializer_list<const char*> texts)
    {
        int id = 1;
        for (const auto* text : texts)
            box.addItem (text, id++);
    }
}

QelScalableComponent::QelScalableComponent() = default;

QelScalableComponent::~QelScalableComponent()
{
    // Stopped first, so no timer callback reaches the dialog or the preset bar while members are
    // being torn down.
    stopTimer();

    // Every attachment goes before its control, first made first.
    for (auto& attachment : attachments)
        attachment = std::monostate {};
}

// Rebuilt on every call, but it holds only references to member controls and to the parameter id
// strings, so the returned copy can be iterated freely. Each control must be a Slider, ComboBox or
// Button, or the count check in initialise fails.
std::array<QelScalableComponent::Binding, QelScalableComponent::numAttachments> QelScalableComponent::bindings()
{
    using namespace ParameterIds;

    return { {
        { dcolfovalue, dcoLfoFader },
        { dcopwmvalue, dcoPwmFader },
        { dcopwmmode, dcoPwmModeSwitch },
        { dcopulseenabled, dcoPulseButton },
        { dcosawenabled, dcoSawButton },
        { dcosuboscenabled, dcoSubOscButton },
        { dcosuboscvolume, dcoSubOscFader },
        { dconoisevolume, dcoNoiseFader },
        { hpfvalue, hpfFader },
        { filtercutoff, filterCutoffFader },
        { filterresonance, filterResonanceFader },
        { filterenvelopemode, filterEnvelopeModeSwitch },
        { filterenvelopevalue, filterEnvelopeFader },
        { filtermodulationvalue, filterModulationFader },
        { filterkeyboardvalue, filterKeyboardFader },
        { volume, volumeFader },
        { masterfinetune, masterFineTuneFader },
        { octavetranspose, octaveTransposeSwitch },
        { vcamode, vcaModeSwitch },
        { adsrattack, adsrAttackFader },
        { adsrdecay, adsrDecayFader },
        { adsrsustain, adsrSustainFader },
        { adsrrelease, adsrReleaseFader },
        { lforate, lfoRateFader },
        { lfodelaytime, lfoDelayTimeFader },
        { lfotriggermode, lfoTriggerModeSwitch },
        { lfomanualtriggerenabled, lfoManualTriggerEnabledButton },
        { lfomanualtriggeractive, lfoManualTriggerActiveButton },
        { lfoinverted, lfoInvertedButton },
        { lfowaveform, lfoWaveformBox },
        { chorus1enable, chorus1Button },
        { chorus2enable, chorus2Button },
        { arpenabled, arpEnabledButton },
        { arpsyncenabled, arpSyncEnabledButton },
        { arpmode, arpModeSwitch },
        { arprange, arpRangeSwitch },
        { arprate, arpRateFader },
        { arpsyncmode, arpSyncModeBox },
        { arpspecialmode, arpSpecialModeBox },
        { controlvelocityvolume, controlVelocityVolumeFader },
        { controlvelocityenvelope, controlVelocityEnvelopeFader },
        { controlbenderfilter, controlBenderFilterFader },
        { controlbenderdco, controlBenderDcoFader },
        { portamentointensity, portamentoIntensityFader },
        { portamentomode, portamentoModeSwitch },
        { midilearn, midiLearnButton },
        { panic, panicButton },
        { voicehold, voiceHoldButton },
        { miditriggerarp16sync, midiTriggerArp16SyncButton },
        { hostsync, hostSyncButton },
        { midiclocksync, midiClockSyncButton },
        { arpnotloadsettings, arpNotLoadSettingsButton },
        { portamentopoly, portamentoPolyButton },
        { keytranspose, keyTransposeBox },
        { maxpoly, maxPolyBox },
    } };
}

// Linear search over all 55 bindings by id. The returned pointer outlives the temporary table
// because it points at a member control; an id absent from the table gives null.
juce::Component* QelScalableComponent::findControl (const juce::String& parameterId)
{
    for (auto& binding : bindings())
        if (binding.parameterId == parameterId)
            return &binding.control;
    return nullptr;
}

//==============================================================================
void QelScalableComponent::initialise (QelCore& core, QelComponent& editor)
{
    // Stored first: the listener and timer callbacks use processor without a null check, so they
    // must not run before initialise.
    processor = &core;
    // Made once here; its initialise centres it on this panel's current size, which is why the
    // panel must already be sized.
    serviceDialog = std::make_unique<ServiceControlDialog> (*this, core);

    // Placed in this order, each shown as it is placed: where bounds overlap
    // (neighbouring faders and LED buttons) the later one lies on top.
    setupFader (dcoLfoFader, 29, 88);
    setupFader (dcoPwmFader, 75, 88);
    // The last argument is the number of positions, which also sets the drag distance: this
    // 3-position switch takes 30 pixels for a full sweep.
    setupSwitch (dcoPwmModeSwitch, 131, 121, 3);
    setupLedButton (dcoPulseButton, 174, 100, 0);
    setupLedButton (dcoSawButton, 208, 100, 1);
    setupLedButton (dcoSubOscButton, 242, 100, 2);
    setupFader (dcoSubOscFader, 288, 88);
    setupFader (dcoNoiseFader, 334, 88);
    setupFader (hpfFader, 405, 88);
    setupFader (filterCutoffFader, 476, 88);
    setupFader (filterResonanceFader, 522, 88);
    setupSwitch (filterEnvelopeModeSwitch, 577, 121, 2);
    setupFader (filterEnvelopeFader, 630, 88);
    setupFader (filterModulationFader, 677, 88);
    setupFader (filterKeyboardFader, 722, 88);

    setupFader (volumeFader, 29, 256);
    setupFader (masterFineTuneFader, 100, 256);
    // Alt plus double-click returns the fine tune to 0.5, where updateValueTexts shows 0.00.
    masterFineTuneFader.setDoubleClickReturnValue (true, 0.5, juce::ModifierKeys::altModifier);
    setupSwitch (octaveTransposeSwitch, 172, 287, 3);
    setupSwitch (vcaModeSwitch, 230, 287, 2);
    setupFader (adsrAttackFader, 293, 256);
    setupFader (adsrDecayFader, 338, 256);
    setupFader (adsrSustainFader, 385, 256);
    setupFader (adsrReleaseFader, 430, 256);
    setupFader (lfoRateFader, 502, 256);
    setupFader (lfoDelayTimeFader, 546, 256);
    setupSwitch (lfoTriggerModeSwitch, 602, 287, 3);
    setupValueLabel (lfoRateLabel, 605, 334, 78);
    setupValueLabel (masterTuneLabel, 160, 334, 50);
    setupComboBox (lfoWaveformBox, 646, 266, 38);
    addItems (lfoWaveformBox, { "SINE", "TRI", "SAW", "REC", "RND" });
    // SC is momentary and has no parameter; its clicks reach buttonClicked only through the
    // listener added below.
    setupTextButton (serviceButton, "SC", true, 210, 10, 30, 22);
    setupTextButton (lfoManualTriggerEnabledButton, "MAN", false, 646, 310, 38, textButtonHeight);
    setupTextButton (lfoInvertedButton, "INV", false, 646, 288, 38, textButtonHeight);
    setupLedButton (chorus1Button, 700, 267, 1);
    setupLedButton (chorus2Button, 734, 267, 2);

    setupLedButton (arpEnabledButton, 545, 422, 0);
    setupLedButton (arpSyncEnabledButton, 579, 422, 0);
    setupSwitch (arpModeSwitch, 625, 452, 3);
    setupSwitch (arpRangeSwitch, 680, 452, 3);
    setupFader (arpRateFader, 717, 422);
    setupValueLabel (arpRateLabel, 551, 500, 50);
    setupComboBox (arpSyncModeBox, 605, 500, 19);
    addItems (arpSyncModeBox, { "-", "T", "." });
    setupComboBox (arpSpecialModeBox, 628, 500, 75);
    addItems (arpSpecialModeBox, { "NORMAL", "AS PLAYED", "RANDOM", "U & D II" });
    setupFader (controlBenderDcoFader, 234, 422);
    setupFader (controlBenderFilterFader, 280, 422);
    setupFader (controlVelocityEnvelopeFader, 326, 422);
    setupFader (controlVelocityVolumeFader, 372, 422);
    setupFader (portamentoIntensityFader, 164, 422);
    setupSwitch (portamentoModeSwitch, 120, 452, 3);
    setupTextButton (portamentoPolyButton, "POLY", false, 122, 500, 35, textButtonHeight);
    setupTextButton (arpNotLoadSettingsButton, "KEEP", false, 442, 412, 95, textButtonHeight);
    setupTextButton (voiceHoldButton, "HOLD", false, 442, 434, 95, textButtonHeight);
    setupTextButton (midiTriggerArp16SyncButton, "EXT 16", false, 442, 456, 95, textButtonHeight);
    setupTextButton (midiClockSyncButton, "MIDI CLK", false, 442, 478, 95, textButtonHeight);
    setupTextButton (hostSyncButton, "HOST", false, 442, 500, 95, textButtonHeight);

    // Key transpose in semitones, -12 to 12 (item id = semitones + 13).
    setupComboBox (keyTransposeBox, 24, 434, 40);
    // E.g. -12 gets id 1, 0 gets id 13 and 12 gets id 25, so the attachment's choice index 0 means
    // -12 semitones.
    for (int semitones = -12; semitones <= 12; ++semitones)
        keyTransposeBox.addItem (juce::String (semitones), semitones + 13);

    // Number of voices (item id = voices).
    setupComboBox (maxPolyBox, 69, 434, 40);
    // Here the id equals the voice count, so choice index 0 means one voice and index 11 means
    // twelve.
    for (int voices = 1; voices <= 12; ++voices)
        maxPolyBox.addItem (juce::String (voices), voices);

    setupTextButton (midiLearnButton, "MIDI LEARN", false, 24, 456, 85, textButtonHeight);
    setupTextButton (panicButton, "PANIC", true, 24, 478, 85, textButtonHeight);
    setupTextButton (lfoManualTriggerActiveButton, "LFO TRIG", false, 24, 500, 85, textButtonHeight);

    // The preset bar, at the top centre above all controls.
    presetBar.initialise (core, editor);
    // Uses getWidth(), so the panel must already be 796 wide: the 300-pixel bar then runs from x
    // 248 to 548.
    presetBar.setBounds (getWidth() / 2 - 150, 10, 300, 22);
    addAndMakeVisible (presetBar);

    // The listeners come before the attachments, so that an attachment's
    // first transfer of a parameter value already reaches the value labels.
    serviceButton.addListener (this);
    for (auto& binding : bindings())
    {
        // Combo boxes get no listener: no value label depends on them.
        if (auto* slider = dynamic_cast<juce::Slider*> (&binding.control))
            slider->addListener (this);
        else if (auto* button = dynamic_cast<juce::Button*> (&binding.control))
            button->addListener (this);
    }

    // Dereferences the store's tree pointer, so the parameter store must have its tree before the
    // editor initialises.
    auto& tree = *core.getParameterStore().tree;
    // Walks the 55 slots in binding order; the iterator advances only when the control is one of
    // the three kinds below.
    auto attachment = attachments.begin();
    for (auto& binding : bindings())
    {
        using Tree = juce::AudioProcessorValueTreeState;
        // Slider is tested first, so the switches, which are sliders, get slider attachments.
        if (auto* slider = dynamic_cast<juce::Slider*> (&binding.control))
            *attachment++ = std::make_unique<Tree::SliderAttachment> (tree, binding.parameterId, *slider);
        else if (auto* box = dynamic_cast<juce::ComboBox*> (&binding.control))
            *attachment++ = std::make_unique<Tree::ComboBoxAttachment> (tree, binding.parameterId, *box);
        else if (auto* button = dynamic_cast<juce::Button*> (&binding.control))
            *attachment++ = std::make_unique<Tree::ButtonAttachment> (tree, binding.parameterId, *button);
    }
    // Fires if some binding's control was none of the three kinds, which leaves a slot empty.
    jassert (attachment == attachments.end());

    // Started only once everything it polls exists.
    startTimer (50);
}

//==============================================================================
void QelScalableComponent::setupFader (ImageSlider& fader, int x, int y)
{
    // Every fader gets the same 60 x 113 box at the given top-left corner.
    fader.setBounds (x, y, 60, 113);
    fader.initialise();
    addAndMakeVisible (fader);
}

void QelScalableComponent::setupSwitch (FilmStripKnob& knob, int x, int y, int numPositions)
{
    knob.numPositions = numPositions;
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // Normalised 0 to 1 in steps of 0.001, whatever numPositions is.
    knob.setRange (0.0, 1.0, 0.001);
    // A full sweep takes 10 pixels of vertical drag per position.
    knob.setMouseDragSensitivity (numPositions * 10);
    // Focus off, as for the LED buttons and combo boxes, so clicking a control does not take
    // keyboard focus.
    knob.setWantsKeyboardFocus (false);
    addAndMakeVisible (knob);
    // Drawn 2 pixels above the given y, 15 x 40.
    knob.setBounds (x, y - 2, 15, 40);
}

void QelScalableComponent::setupLedButton (ImageToggleButton& button, int x, int y, int style)
{
    button.setWantsKeyboardFocus (false);
    button.style = style;
    button.momentary = false;
    // Latching: each click flips the toggle state, which the button attachment passes on as the
    // parameter value.
    button.setClickingTogglesState (true);
    addAndMakeVisible (button);
    button.setBounds (x, y, 42, 62);
}

void QelScalableComponent::setupComboBox (QelComboBox& box, int x, int y, int width)
{
    box.fillColour = juce::Colour (0x00000000);
    box.lineColour = juce::Colour (0xff969696);
    box.setEditableText (false);
    // The box draws its text itself; the framework's own text stays hidden.
    box.setColour (juce::ComboBox::textColourId, juce::Colour (0x00000000));
    box.setWantsKeyboardFocus (false);
    addAndMakeVisible (box);
    box.setBounds (x, y, width, 18);
}

void QelScalableComponent::setupTextButton (QelButton& button, const juce::String& text, bool momentary,
                                            int x, int y, int width, int height)
{
    button.initialise (text, momentary);
    button.setBounds (x, y, width, height);
    addAndMakeVisible (button);
    // Starts off without notifying anyone; for bound buttons the attachment made later sets the
    // parameter's real state.
    button.setToggleState (false, juce::dontSendNotification);
}

void QelScalableComponent::setupValueLabel (juce::Label& label, int x, int y, int width)
{
    label.setBounds (x, y, width, valueLabelHeight);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::outlineColourId, valueLabelOutline);
    // Shows "-" until updateValueTexts first writes it.
    label.setText ("-", juce::dontSendNotification);
    addAndMakeVisible (label);
}

//==============================================================================
void QelScalableComponent::sliderValueChanged (juce::Slider* slider)
{
    // Runs for user drags and for the attachments' value transfers alike.
    updateValueTexts (slider);
}

void QelScalableComponent::buttonClicked (juce::Button* button)
{
    if (button == &serviceButton)
    {
        // On top of everything; a second "SC" while it is shown changes
        // nothing further.
        processor->getSynthParams()->serviceMode = true;
        // Refreshed before it is shown, so the knobs never appear with stale tunings.
        serviceDialog->refreshFromVoices();
        addAndMakeVisible (*serviceDialog);
    }

    // Runs for SC and every other button as well; of the buttons only arpSyncEnabledButton changes
    // a label.
    updateValueTexts (button);
}

void QelScalableComponent::timerCallback()
{
    // Every 50 ms for the parts of the panel that poll the processor: the
    // open service dialog's knobs follow the voice tunings (a host may
    // restore them) and the preset bar's name follows the program, whatever
    // changed it.
    if (processor->getSynthParams()->serviceMode)
        serviceDialog->refreshFromVoices();

    // Runs on every tick, whether or not the dialog is open.
    presetBar.chooser->updateText();
}

void QelScalableComponent::updateValueTexts (juce::Component* changed)
{
    // Both texts are copied on every call, even when the control matches neither label, so the
    // lock is held only for the two copies.
    juce::String lfoRateText, arpRateText;
    {
        // The audio thread rewrites both texts when the tempo changes.
        const juce::ScopedLock sl (processor->getCallbackLock());
        lfoRateText = processor->getLfoRateText();
        arpRateText = processor->getArpRateText();
    }

    // A trigger-mode change also rewrites the LFO rate text, not just a fader move.
    if (changed == &lfoRateFader || changed == &lfoTriggerModeSwitch)
        lfoRateLabel.setText (lfoRateText, juce::dontSendNotification);

    if (changed == &arpRateFader || changed == &arpSyncEnabledButton)
        arpRateLabel.setText (arpRateText, juce::dontSendNotification);

    // Maps 0.5 to 0.00 with two decimals: 0.75 shows "0.50" and 0.25 shows "-0.50".
    if (changed == &masterFineTuneFader)
        masterTuneLabel.setText (juce::String ((masterFineTuneFader.getValue() - 0.5) * 2.0, 2),
                                 juce::dontSendNotification);
}

} // namespace harlune
