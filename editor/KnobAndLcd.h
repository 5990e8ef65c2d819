#pragma once

// The controls of the voice-tuning dialog: a small rotary trimmer knob that
// can report its name and value to a text label, and a green LCD label.

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** A control that can write its name and value into an information label. */
class QelInfoTextComponent
{
public:
    virtual ~QelInfoTextComponent() = default;
    virtual void updateInfo() = 0;
};

/** Writes "name value" texts into a label it does not own. */
class QelInfoLabel : public juce::Timer
{
public:
    QelInfoLabel (juce::Label* target, int decimals) : label (target),
                                                       numDecimals (decimals) {}

    /** Its timer is never started. */
    void timerCallback() override {}

    /** The name, a blank and the value in fixed notation with numDecimals
        decimals; a value just below zero keeps its minus sign ("-0.00"),
        so the player sees on which side of the centre a trimmer stands. */
    virtual void showValue (const juce::String& name, double value);

    juce::Label* label = nullptr;
    int numDecimals = 2;
};

/** A rotary knob drawn in code: dark cap, white pointer, its name beneath and
    an optional grey arc for range and value. Entering it with the mouse
    writes its name and value into its information label. */
class QelKnobComponent : public juce::Slider,
                         public QelInfoTextComponent
{
public:
    QelKnobComponent() = default;

    void initialise (QelInfoLabel* label, const juce::String& name);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void updateInfo() override;

    QelInfoLabel* infoLabel = nullptr;
    bool bipolar = false; // value reported and arc drawn relative to 0.5
    bool showArc = true;
};

/** A label drawn as a green LCD panel in the "Electronic Highway Sign" face.
    Only its text is used; its own font, colours and justification are not. */
class QelLcdInfoLabelComponent : public juce::Label
{
public:
    QelLcdInfoLabelComponent() : juce::Label ({}, {}) {}

    void paint (juce::Graphics&) override;
};

} // namespace harlune
