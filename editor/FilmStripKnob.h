#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The panel's small two- or three-position switch: a round knob in a
    rounded slot. The value stays continuous (it is what the drag produced and
    what the parameter receives); only the drawing snaps the knob to the
    nearest position. The panel's set-up gives it its style, range and drag
    sensitivity. */
class FilmStripKnob : public juce::Slider
{
public:
    FilmStripKnob() = default;
    ~FilmStripKnob() override = default;

    void paint (juce::Graphics& g) override;

    /** 2 or 3. */
    int numPositions = 2;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripKnob)
};

} // namespace harlune
