#pragma once

// "Service Control / Voice Tuning": six rows of trimmer knobs, one row per
// voice tuning, with which the player trims each voice card's cutoff, tune
// and envelope times by ear.

#include "editor/KnobAndLcd.h"
#include "editor/QelButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace harlune
{

class QelCore;
struct VoiceTuning;

/** One row: the voice number, five knobs and an LCD with the value moved
    last. */
class ServiceControlEntry : public juce::Component,
                            public juce::Slider::Listener
{
public:
    ServiceControlEntry() = default;
    ~ServiceControlEntry() override;

    /** Sets the row up for voice tuning number (from 1) t. The knobs write
        into t under writeLock, the lock the audio thread holds while it
        renders. */
    void initialise (int number, VoiceTuning* t, const juce::CriticalSection& writeLock);

    void sliderValueChanged (juce::Slider*) override;
    void paint (juce::Graphics&) override;
    void paintVoiceNumber (juce::Graphics&, const juce::String& number);

    /** The knobs in the order cutoff, tune, attack, decay, release. */
    std::array<QelKnobComponent*, 5> knobs() noexcept
    {
        return { &cutoffKnob, &tuneKnob, &attackKnob, &decayKnob, &releaseKnob };
    }

    int voiceNumber = 0;
    juce::Label hoverLabel;
    std::unique_ptr<QelInfoLabel> infoLabel;
    QelKnobComponent cutoffKnob, tuneKnob, attackKnob, decayKnob, releaseKnob;
    QelLcdInfoLabelComponent valueDisplay;
    VoiceTuning* tuning = nullptr;

private:
    const juce::CriticalSection* lock = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ServiceControlEntry)
};

/** The dialog. The panel creates it once, shows it on "SC" and keeps it while
    hidden; "OK" hides it again. */
class ServiceControlDialog : public juce::Component,
                             public juce::Button::Listener
{
public:
    ServiceControlDialog (juce::Component& parent, QelCore& processor);
    ~ServiceControlDialog() override;

    void initialise (juce::Component& parent, QelCore& processor);

    /** Every row's knobs take their entry's values, without writing back. */
    void refreshFromVoices();

    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override;

    static constexpr int maxRows = 12;

    std::array<ServiceControlEntry, maxRows> rows;
    juce::Label textLabel;
    QelButton okButton;
    juce::Component* parentPanel = nullptr;
    QelCore* processor = nullptr;
    int margin = 10;

private:
    int numRows = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ServiceControlDialog)
};

} // namespace harlune
