#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The flat combo box: a rounded outline and the selected item's text in
    bold. It paints itself; the framework's own text of the box is made
    invisible by the panel (text colour transparent), and the framework still
    opens the item menu on a click. */
class QelComboBox : public juce::ComboBox
{
public:
    QelComboBox();
    ~QelComboBox() override = default;

    void paint (juce::Graphics& g) override;

    juce::Colour fillColour { 0x00000000 };
    /** Drawn darker by 0.3 for the outline and the text. */
    juce::Colour lineColour { 0x00000000 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QelComboBox)
};

} // namespace harlune
