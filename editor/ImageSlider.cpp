/*
 * Sets up the fader and renders its track and cap into images once, then paint only copies them:
 * the track at the origin and the cap at a height taken from the value. Call initialise once the
 * bounds are final, because the images take the size they have at that moment. paintTrack reads
 * travel, so initialise sets travel before rendering.
 */
#include "editor/ImageSlider.h"

namespace harlune
{

void ImageSlider::initialise()
{
    // Set before the images are rendered: paintTrack sizes the slot from it, and paint places the
    // cap with it.
    travel = 83;
    setTextBoxStyle (NoTextBox, false, 0, 0);
    setSliderStyle (LinearVertical);
    setRange (0.0, 1.0, 0.001);
    // A press on the track leaves the value alone; a drag moves it from where
    // it was, one pixel of pointer per pixel of cap.
    setSliderSnapsToMousePosition (false);
    setMouseDragSensitivity (travel);
    setWantsKeyboardFocus (false);

    // The last argument clears the image to transparent, so only the painted slot covers the panel
    // behind it.
    trackImage = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
    {
        juce::Graphics g (trackImage);
        paintTrack (g);
    }

    // A 30-pixel strip holds the 16-pixel cap drawn from y 4, with room for its shadow offset 4
    // pixels down.
    capImage = juce::Image (juce::Image::ARGB, getWidth(), 30, true);
    {
        juce::Graphics g (capImage);
        paintCap (g);
    }
}

void ImageSlider::paintTrack (juce::Graphics& g)
{
    // With travel 83 the slot runs from y 9 to 98, and the inner well runs from y 10 to 97.
    const auto slotHeight = (float) (travel + 6);

    juce::Path slot;
    slot.addRectangle (21.0f, 9.0f, 6.0f, slotHeight);
    juce::DropShadow (juce::Colour (0x66000000), 10, { 0, 0 }).drawForPath (g, slot);

    g.setColour (juce::Colour (0xff232323));
    g.fillRoundedRectangle (21.0f, 9.0f, 6.0f, slotHeight, 2.0f);
    g.setColour (juce::Colour (0xff010101));
    g.fillRoundedRectangle (22.0f, 10.0f, 4.0f, (float) (travel + 4), 2.0f);
}

// Uses fixed coordinates only, so the cap spans x 8 to 40 for any width, centred on x 24 like the
// slot.
void ImageSlider::paintCap (juce::Graphics& g)
{
    juce::Path outline;
    outline.addRectangle (8.0f, 4.0f, 32.0f, 16.0f);
    juce::DropShadow (juce::Colour (0x66000000), 6, { 4, 4 }).drawForPath (g, outline);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff666666), 8.0f, 0.0f,
                                             juce::Colour (0xff444444), 40.0f, 16.0f, true));
    g.fillRoundedRectangle (8.0f, 4.0f, 32.0f, 16.0f, 2.0f);

    juce::ColourGradient body (juce::Colour (0xff222222), 8.0f, 0.0f, juce::Colour (0xff222222), 40.0f, 16.0f, false);
    body.addColour (0.5, juce::Colour (0xff343333));
    g.setGradientFill (body);
    g.fillRoundedRectangle (9.0f, 5.0f, 30.0f, 14.0f, 2.0f);

    juce::ColourGradient centreLine (juce::Colour (0xffdddddd), 8.0f, 0.0f, juce::Colour (0xffdddddd), 40.0f, 16.0f, false);
    centreLine.addColour (0.5, juce::Colour (0xffaaaaaa));
    g.setGradientFill (centreLine);
    g.fillRect (juce::Rectangle<float> (9.0f, 11.0f, 30.0f, 2.0f));
}

void ImageSlider::paint (juce::Graphics& g)
{
    if (trackImage.isValid())
        g.drawImageAt (trackImage, 0, 0);

    // Value 1 puts the cap image at y 0 and value 0 at y 83; value 0.5 gives 41.5, truncated to
    // 41. The cap's centre line sits 12 pixels into the image, so it stays between y 12 and 95,
    // inside the slot.
    const auto capY = (int) ((float) travel * (1.0f - (float) getValue()));

    if (capImage.isValid())
        g.drawImageAt (capImage, 0, capY);
}

} // namespace harlune
