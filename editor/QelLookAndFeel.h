#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune
{

/** The editor's look-and-feel. Installed as the desktop default, it serves
    the three faces compiled into the plug-in under the exact names the
    panel's fonts use ("arial", "arialbolt", "Electronic Highway Sign"), and
    gives popup menus, combo boxes, text buttons, text editors and document
    windows the flat, dark look of the panel. It holds no state of its own:
    its colours live in the colour table the editor window fills. */
class QelLookAndFeel : public juce::LookAndFeel_V3
{
public:
    QelLookAndFeel() = default;
    ~QelLookAndFeel() override = default;

    /** The embedded face for the three names above, matched exactly and
        case-sensitively, whatever the font's style; a fresh typeface on every
        call (the framework's typeface cache keeps it). Any other family the
        system has gets what LookAndFeel_V3 gives; one it lacks gets the
        system's default sans-serif face in the font's bold and italic
        style. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground (juce::Graphics& g, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent& menuBar) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;

    /** No close, minimise or maximise buttons. */
    juce::Button* createDocumentWindowButton (int buttonType) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QelLookAndFeel)
};

} // namespace harlune
