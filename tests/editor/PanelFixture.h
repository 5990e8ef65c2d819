#pragma once

// An editor opened on a fresh processor (no settings, factory presets
// unpacked as on a first start), and helpers that read what the panel drew.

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
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g (image);
    panel.paint (g);
    return image;
}

inline juce::uint32 pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

/** Whether two colours differ by more than the rounding of a blend of a
    colour with itself (a band of background colour drawn over background at
    a fractional edge may move a channel by one). */
inline bool differs (juce::Colour a, juce::Colour b)
{
    const auto apart = [] (juce::uint8 x, juce::uint8 y) { return std::abs ((int) x - (int) y) > 2; };
    return apart (a.getRed(), b.getRed()) || apart (a.getGreen(), b.getGreen())
        || apart (a.getBlue(), b.getBlue()) || apart (a.getAlpha(), b.getAlpha());
}

/** Pixels in the box that differ from the colour: the ink drawn there. */
inline int inkIn (const juce::Image& image, juce::Rectangle<int> box, juce::Colour background = panelBackground)
{
    int count = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            count += differs (image.getPixelAt (x, y), background) ? 1 : 0;
    return count;
}

/** A mouse event on the component, as the framework would deliver it. */
inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition,
                                    juce::ModifierKeys mods, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
             &target, &target, now, downPosition, now, clicks, false };
}

const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

} // namespace harlune::test
