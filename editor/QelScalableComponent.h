#pragma once

#include "editor/FilmStripKnob.h"
#include "editor/ImageSlider.h"
#include "editor/ImageToggleButton.h"
#include "editor/PresetBar.h"
#include "editor/QelButton.h"
#include "editor/QelComboBox.h"
#include "editor/ServiceControlDialog.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <variant>

namespace harlune
{

class QelComponent;
class QelCore;

/** The instrument's control panel: a fixed 796 x 553 surface that the
    window zooms with a transform, so every position here is a panel
    position at every zoom. It places its controls, binds 55 of them to the
    processor's parameters, keeps the three value labels up to date and
    draws the panel's artwork underneath. */
class QelScalableComponent : public juce::Component,
                             public juce::Slider::Listener,
                             public juce::Button::Listener,
                             public juce::Timer
{
public:
    static constexpr int numAttachments = 55;

    QelScalableComponent();
    ~QelScalableComponent() override;

    void paint (juce::Graphics&) override;

    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;

    /** Places, configures and binds every control. The panel must already
        be 796 x 553 and not yet be shown. */
    void initialise (QelCore& processor, QelComponent& editor);

    void setupFader (ImageSlider& fader, int x, int y);
    void setupSwitch (FilmStripKnob& knob, int x, int y, int numPositions);
    void setupLedButton (ImageToggleButton& button, int x, int y, int style);
    void setupComboBox (QelComboBox& box, int x, int y, int width);

    /** Rewrites the value labels that belong to the control that reported. */
    void updateValueTexts (juce::Component* changed);

    void drawFaderScale (juce::Graphics&, float x, float y, float width, float height,
                         const juce::String& topLabel, const juce::String& middleLabel,
                         const juce::String& bottomLabel);
    void drawSectionFrame (juce::Graphics&, juce::Colour barColour, juce::Colour titleColour,
                           const juce::String& title, float x, float y, float width, float height);

    /** The control bound to a parameter, or null for one without a control. */
    juce::Component* findControl (const juce::String& parameterId);

private:
    using Attachment = std::variant<std::monostate,
                                    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>,
                                    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>,
                                    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>>;

    /** A parameter and its control, in the order the attachments are made. */
    struct Binding
    {
        const juce::String& parameterId;
        juce::Component& control;
    };

    std::array<Binding, numAttachments> bindings();

    void setupTextButton (QelButton& button, const juce::String& text, bool momentary, int x, int y, int width, int height);
    void setupValueLabel (juce::Label& label, int x, int y, int width);

    // Made after every control and released before them.
    std::array<Attachment, numAttachments> attachments;

public:
    // The bound controls, in the order of their attachments.
    ImageSlider dcoLfoFader;
    ImageSlider dcoPwmFader;
    FilmStripKnob dcoPwmModeSwitch;
    ImageToggleButton dcoPulseButton;
    ImageToggleButton dcoSawButton;
    ImageToggleButton dcoSubOscButton;
    ImageSlider dcoSubOscFader;
    ImageSlider dcoNoiseFader;
    juce::Label masterTuneLabel;
    ImageSlider hpfFader;
    ImageSlider filterCutoffFader;
    ImageSlider filterResonanceFader;
    FilmStripKnob filterEnvelopeModeSwitch;
    ImageSlider filterEnvelopeFader;
    ImageSlider filterModulationFader;
    ImageSlider filterKeyboardFader;
    ImageSlider volumeFader;
    ImageSlider masterFineTuneFader;
    FilmStripKnob octaveTransposeSwitch;
    FilmStripKnob vcaModeSwitch;
    ImageSlider adsrAttackFader;
    ImageSlider adsrDecayFader;
    ImageSlider adsrSustainFader;
    ImageSlider adsrReleaseFader;
    ImageSlider lfoRateFader;
    ImageSlider lfoDelayTimeFader;
    FilmStripKnob lfoTriggerModeSwitch;
    QelButton lfoManualTriggerEnabledButton;
    QelButton lfoManualTriggerActiveButton;
    QelButton lfoInvertedButton;
    QelComboBox lfoWaveformBox;
    juce::Label lfoRateLabel;
    ImageToggleButton chorus1Button;
    ImageToggleButton chorus2Button;
    ImageToggleButton arpEnabledButton;
    ImageToggleButton arpSyncEnabledButton;
    FilmStripKnob arpModeSwitch;
    FilmStripKnob arpRangeSwitch;
    ImageSlider arpRateFader;
    juce::Label arpRateLabel;
    QelComboBox arpSyncModeBox;
    QelComboBox arpSpecialModeBox;
    ImageSlider controlVelocityVolumeFader;
    ImageSlider controlVelocityEnvelopeFader;
    ImageSlider controlBenderFilterFader;
    ImageSlider controlBenderDcoFader;
    ImageSlider portamentoIntensityFader;
    FilmStripKnob portamentoModeSwitch;
    QelButton midiLearnButton;
    QelButton panicButton;
    QelButton voiceHoldButton;
    QelButton midiTriggerArp16SyncButton;
    QelButton hostSyncButton;
    QelButton midiClockSyncButton;
    QelButton arpNotLoadSettingsButton;
    QelButton portamentoPolyButton;
    PresetComponent presetBar;
    QelComboBox keyTransposeBox;
    QelComboBox maxPolyBox;

private:
    QelCore* processor = nullptr;

public:
    /** "Service Control / Voice Tuning", shown on top of the panel by "SC". */
    std::unique_ptr<ServiceControlDialog> serviceDialog;

    /** "SC": switches the engine's service mode on and shows the dialog. Not
        bound to a parameter. */
    QelButton serviceButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QelScalableComponent)
};

} // namespace harlune
