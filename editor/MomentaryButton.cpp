#include "editor/MomentaryButton.h"

namespace harlune
{

MomentaryButton::MomentaryButton (const juce::String& name)
    : juce::Button (name)
{
}

MomentaryButton::~MomentaryButton()
{
    stopTimer();
}

void MomentaryButton::clicked()
{
    if (! momentary)
        return;

    // The framework has already toggled the state; whatever it toggled to,
    // the listeners that are told next must see the button on.
    setToggleState (true, juce::dontSendNotification);
    startTimer (flashMilliseconds);
}

void MomentaryButton::timerCallback()
{
    stopTimer();
    setToggleState (false, juce::dontSendNotification);
    repaint();
}

} // namespace harlune
