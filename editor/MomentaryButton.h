#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The click behaviour the editor's buttons share. In momentary mode a click
    lights the button and a 200 ms timer puts it out again; neither change is
    announced, so listeners (a parameter attachment too) see every click turn
    the button on and never hear of the return to off. A click during the
    flash starts the 200 ms again. Out of momentary mode, a click just toggles. */
class MomentaryButton : public juce::Button,
                        public juce::Timer
{
public:
    ~MomentaryButton() override;

    /** Flash mode; set before the button is first shown. */
    bool momentary = false;

    static constexpr int flashMilliseconds = 200;

protected:
    explicit MomentaryButton (const juce::String& name);

    void clicked() override;
    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE (MomentaryButton)
};

} // namespace harlune
