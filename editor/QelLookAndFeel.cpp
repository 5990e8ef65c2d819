#include "editor/QelLookAndFeel.h"

#include <HarluneData.h>

namespace harlune
{

namespace
{
    struct EmbeddedFace
    {
        const char* name;
        const char* data;
        int size;
    };

    // The names the panel's fonts ask for, each with the face compiled in for
    // it (resources/fonts/README.md says which and why).
    const EmbeddedFace embeddedFaces[] = {
        { "arial", HarluneData::LiberationSansNarrowRegular_ttf, HarluneData::LiberationSansNarrowRegular_ttfSize },
        { "arialbolt", HarluneData::RobotoBlack_ttf, HarluneData::RobotoBlack_ttfSize },
        { "Electronic Highway Sign", HarluneData::OSPDIN_ttf, HarluneData::OSPDIN_ttfSize },
    };
} // namespace

juce::Typeface::Ptr QelLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();

    for (const auto& face : embeddedFaces)
        if (name == face.name)
            return juce::Typeface::createSystemTypefaceFor (face.data, (size_t) face.size);

    // The panel's captions and titles ask for "Verdana" and "Arial" bold,
    // which Linux rarely has. The framework would then draw them from a face
    // that does not exist, falling back glyph by glyph to a regular one, so
    // they lost their weight: a missing family is drawn in the system's
    // sans-serif instead, in the style asked for. Through the placeholder
    // name the framework looks the real family's styles up, which keeps
    // "Bold". The placeholders themselves are no installed family's names.
    static const auto systemFamilies = juce::Font::findAllTypefaceNames();
    const bool isPlaceholder = name == juce::Font::getDefaultSansSerifFontName()
                               || name == juce::Font::getDefaultSerifFontName()
                               || name == juce::Font::getDefaultMonospacedFontName();

    if (! isPlaceholder && ! systemFamilies.contains (name))
    {
        const auto style = font.getStyleFlags() & (juce::Font::bold | juce::Font::italic);
        return LookAndFeel_V3::getTypefaceForFont (juce::Font (juce::Font::getDefaultSansSerifFontName(),
                                                               font.getHeight(), style));
    }

    return LookAndFeel_V3::getTypefaceForFont (font);
}

void QelLookAndFeel::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

void QelLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
}

void QelLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

juce::Font QelLookAndFeel::getPopupMenuFont()
{
    return juce::Font (14.0f);
}

void QelLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll (juce::Colour (0xff0c0c0c));
}

void QelLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                   int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    const auto background = box.findColour (juce::ComboBox::backgroundColourId);
    const auto button = box.findColour (juce::ComboBox::buttonColourId);

    g.fillAll (background);

    g.setColour (isButtonDown ? button : background);
    g.fillRect (buttonX, buttonY, buttonW, buttonH);

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    if (! box.isEnabled())
        return;

    const auto bx = (float) buttonX;
    const auto by = (float) buttonY;
    const auto bw = (float) buttonW;
    const auto bh = (float) buttonH;

    juce::Path arrows;
    arrows.addTriangle (bx + 0.5f * bw, by + 0.15f * bh,
                        bx + 0.8f * bw, by + 0.45f * bh,
                        bx + 0.2f * bw, by + 0.45f * bh);
    arrows.addTriangle (bx + 0.5f * bw, by + 0.85f * bh,
                        bx + 0.8f * bw, by + 0.55f * bh,
                        bx + 0.2f * bw, by + 0.55f * bh);

    // Pressed, the button area and the arrows swap colours.
    g.setColour (isButtonDown ? background : button);
    g.fillPath (arrows);
}

void QelLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                 int titleSpaceX, int titleSpaceW, const juce::Image*,
                                                 bool drawTitleTextOnLeft)
{
    g.fillAll (juce::Colour (0x4b000000));

    const juce::Font font ((float) h * 0.5f);
    g.setFont (font);

    const auto title = window.getName();
    const auto textW = juce::jmin (titleSpaceW, font.getStringWidth (title));
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);

    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (window.isColourSpecified (juce::DocumentWindow::textColourId) || isColourSpecified (juce::DocumentWindow::textColourId))
        g.setColour (window.findColour (juce::DocumentWindow::textColourId));
    else
        g.setColour (window.getBackgroundColour().contrasting (window.isActiveWindow() ? 0.9f : 0.6f));

    g.drawText (title, textX, 0, textW, h, juce::Justification::centredLeft, true);
}

juce::Button* QelLookAndFeel::createDocumentWindowButton (int)
{
    return nullptr;
}

} // namespace harlune
