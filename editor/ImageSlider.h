#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The panel's vertical fader. Its track and cap are rendered once, at set-up,
    into two images; a repaint (every step of a drag) then only copies them,
    with the cap at a height given by the value. */
class ImageSlider : public juce::Slider
{
public:
    ImageSlider() = default;
    ~ImageSlider() override = default;

    /** Makes it a relative-drag vertical fader of range 0..1 and renders the
        artwork at the current size, so give it its final bounds (60 x 113)
        first: the images are not rendered again on a resize. */
    void initialise();

    void paint (juce::Graphics& g) override;

private:
    void paintTrack (juce::Graphics& g);
    static void paintCap (juce::Graphics& g);

    juce::Image trackImage;
    juce::Image capImage;
    /** Pixels between the cap's place at value 1 (top) and at value 0. */
    int travel = 83;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageSlider)
};

} // namespace harlune
