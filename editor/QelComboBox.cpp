/*
 * Paints the flat combo box in place of the framework's drawing, using the two colour fields and
 * the selected item's text.
 */
#include "editor/QelComboBox.h"

namespace harlune
{

QelComboBox::QelComboBox()
    : juce::ComboBox (juce::String())
{
}

void QelComboBox::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (fillColour);

    const auto colour = lineColour.darker (0.3f);
    g.setColour (colour);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f, 5.0f, 1.0f);

    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::bold));

    const auto selected = getSelectedItemIndex();

    // With no item selected the index is -1, so only the outline shows.
    if (selected >= 0)
        g.drawText (getItemText (selected), 0, 0, w, h, juce::Justification::centred, false);
}

} // namespace harlune
