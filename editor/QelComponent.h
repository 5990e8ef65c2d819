#pragma once

#include "editor/QelLookAndFeel.h"
#include "editor/QelScalableComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace harlune
{

class QelCore;
class Settings;

/** The plug-in window. It shows the fixed 796 x 553 panel through one
    uniform zoom, which the corner resizer changes and the per-user settings
    keep as "scale"; it owns the editor's look-and-feel and installs it as the
    desktop default, so the panel's fonts resolve to the embedded faces. The
    default is shared by every instance's window in the process: closing, an
    editor that holds it hands it to the newest other editor still open, or
    clears it when none is. */
class QelComponent : public juce::AudioProcessorEditor
{
public:
    static constexpr int panelWidth = 796;
    static constexpr int panelHeight = 553;
    static constexpr int resizerSize = 16;
    static constexpr int minimumSize = 300;
    static constexpr int maximumSize = 2000;

    explicit QelComponent (QelCore& processor);
    ~QelComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** Draws the panel enlarged or reduced by this factor on both axes. */
    void setPanelScale (double scale);

    /** The zoom a stored "scale" opens with. A value the resizer could have
        written is kept as it is; one that is not a positive number (a file
        edited by hand, text that does not read as a number) opens at 1, and
        one that would make the window smaller than 300 or larger than 2000
        pixels is brought back to the nearest zoom the resizer allows, so the
        window always opens visible and usable. */
    static float zoomForStoredScale (double stored);

    QelScalableComponent& getPanel() noexcept { return panel; }
    juce::ComponentBoundsConstrainer& getZoomConstrainer() noexcept { return constrainer; }
    juce::ResizableCornerComponent* getResizer() noexcept { return resizer.get(); }
    /** The look-and-feel this editor installed as the desktop default. */
    const QelLookAndFeel& getEditorLookAndFeel() const noexcept { return lookAndFeel; }

private:
    QelLookAndFeel lookAndFeel;
    QelScalableComponent panel;
    std::unique_ptr<juce::ResizableCornerComponent> resizer;
    juce::ComponentBoundsConstrainer constrainer;
    Settings* settings = nullptr;
    juce::TooltipWindow tooltipWindow { nullptr, 700 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QelComponent)
};

} // namespace harlune
