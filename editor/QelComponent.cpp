#include "editor/QelComponent.h"

#include "engine/NumberText.h"
#include "processor/ParameterIds.h"
#include "processor/QelCore.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace harlune
{

namespace
{
    // The editors open in this process, oldest first; touched only on the
    // message thread. While any is open, the desktop's default look-and-feel
    // is one of theirs: an editor that closes while holding it hands it to
    // the newest one left.
    std::vector<QelComponent*>& openEditors()
    {
        static std::vector<QelComponent*> editors;
        return editors;
    }
} // namespace

QelComponent::QelComponent (QelCore& core)
    : AudioProcessorEditor (core)
{
    lookAndFeel.setColour (juce::Label::textColourId, juce::Colour (0x99a0a0a0));

    settings = core.getSettings();
    const auto& stored = settings->getUserSettings();
    const float zoom = zoomForStoredScale (stored.containsKey (ParameterIds::scale) ? readNumber (stored.getValue (ParameterIds::scale)) : 1.0);

    // resized() places the resizer, so it must exist before the first size.
    resizer = std::make_unique<juce::ResizableCornerComponent> (this, &constrainer);

    setSize ((int) ((double) zoom * panelWidth), (int) ((double) zoom * panelHeight));
    panel.setSize (panelWidth, panelHeight);
    setPanelScale (zoom);

    // The panel's fonts resolve to the embedded faces only through the
    // desktop's default look-and-feel.
    juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);
    openEditors().push_back (this);

    panel.initialise (core, *this);
    addAndMakeVisible (panel);

    resizer->setBounds (getWidth() - resizerSize, getHeight() - resizerSize, resizerSize, resizerSize);
    addAndMakeVisible (*resizer);

    // Dragging keeps the shape the window opened with.
    constrainer.setSizeLimits (minimumSize, minimumSize, maximumSize, maximumSize);
    const float aspectRatio = (float) getWidth() / (float) getHeight();
    constrainer.setFixedAspectRatio (aspectRatio < 0.0f ? 0.0f : aspectRatio);

    resizer->setBounds (getWidth() - resizerSize, getHeight() - resizerSize, resizerSize, resizerSize);

    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff989898));
    lookAndFeel.setColour (juce::PopupMenu::textColourId, juce::Colour (0xff121212));
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x7f000000));
}

QelComponent::~QelComponent()
{
    auto& editors = openEditors();
    editors.erase (std::remove (editors.begin(), editors.end(), this), editors.end());

    // Another instance's window still open needs the embedded fonts and the
    // panel's colours; left to the framework's default, it would lose both.
    auto& desktop = juce::Desktop::getInstance();
    if (&desktop.getDefaultLookAndFeel() == &lookAndFeel)
        desktop.setDefaultLookAndFeel (editors.empty() ? nullptr : &editors.back()->lookAndFeel);
}

float QelComponent::zoomForStoredScale (double stored)
{
    if (! std::isfinite (stored) || stored <= 0.0)
        return 1.0f;

    // The smallest and largest zooms that keep both sides within the limits.
    const double smallest = (double) minimumSize / panelHeight;
    const double largest = (double) maximumSize / panelWidth;
    return (float) juce::jlimit (smallest, largest, stored);
}

void QelComponent::resized()
{
    // The height follows from the width: the constrainer keeps the ratio.
    const float zoom = (float) getWidth() / (float) panelWidth;
    resizer->setBounds (getWidth() - resizerSize, getHeight() - resizerSize, resizerSize, resizerSize);
    settings->setScale (zoom);
    setPanelScale (zoom);
}

void QelComponent::setPanelScale (double scale)
{
    panel.setTransform (juce::AffineTransform::scale ((float) scale));
}

} // namespace harlune
