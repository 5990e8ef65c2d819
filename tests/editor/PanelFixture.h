#pragma once

// An editor opened on a fresh processor (no settings, factory presets
// unpacked as on a first start), and helpers that read what the panel drew.

#include "EditorTestSupport.h"
#include "editor/QelComponent.h"
#include "support/CoreFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace harlune::test
{

struct PanelFixture : CoreFixture
{
    void TearDown() override
    {
        closeEditor();
        CoreFixture::TearDown();
    }

    QelComponent& openEditor()
    {
        closeEditor();
        editor.reset (dynamic_cast<QelComponent*> (core->createEditorIfNeeded()));
        return *editor;
    }

    void closeEditor() { editor.reset(); }

    QelScalableComponent& panel() { return editor->getPanel(); }

    /** The control bound to a parameter, as the class it must be. */
    template <typename Control>
    Control* control (const juce::String& id)
    {
        return dynamic_cast<Control*> (panel().findControl (id));
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        return *store().parametersById[id];
    }

    std::unique_ptr<QelComponent> editor;
};

const juce::Colour panelBackground { 0xff1c1c1e };

/** The panel's own artwork (no controls) at 1:1. */
inline juce::Image paintArtwork (QelScalableComponent& panel)
{
    return paintInto (panel.getWidth(), panel.getHeight(), [&] (juce::Graphics& g)
                      { panel.paint (g); });
}

inline juce::uint32 pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

/** Pixels in the box that differ from the colour: the ink drawn there. A
    band of background drawn over background at a fractional edge may move a
    channel by one or two in the blend; that is not ink. */
inline int inkIn (const juce::Image& image, juce::Rectangle<int> box, juce::Colour background = panelBackground)
{
    int count = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            count += channelDistance (image.getPixelAt (x, y), background) > 2 ? 1 : 0;
    return count;
}

} // namespace harlune::test
