#pragma once

// Helpers for the editor's headless tests: components are painted into
// images and read back pixel by pixel, mouse gestures are fed to components
// directly, and timers run on the test's message loop. No display is needed.

#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <thread>

namespace harlune::test
{

/** The component and its children painted into an ARGB image of its size,
    over the given background (transparent by default). */
inline juce::Image paintComponent (juce::Component& component, juce::Colour background = {})
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, false);
    return image;
}

/** An image painted by a drawing routine. */
inline juce::Image paintInto (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                              juce::Colour background = {})
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    draw (g);
    return image;
}

/** The smallest rectangle holding every pixel for which isInk holds; empty
    when there is none. */
inline juce::Rectangle<int> inkBounds (const juce::Image& image, const std::function<bool (juce::Colour)>& isInk,
                                       juce::Rectangle<int> area = {})
{
    if (area.isEmpty())
        area = image.getBounds();

    int left = area.getRight(), top = area.getBottom(), right = area.getX(), bottom = area.getY();

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isInk (image.getPixelAt (x, y)))
            {
                left = juce::jmin (left, x);
                top = juce::jmin (top, y);
                right = juce::jmax (right, x + 1);
                bottom = juce::jmax (bottom, y + 1);
            }

    if (right <= left || bottom <= top)
        return {};

    return { left, top, right - left, bottom - top };
}

/** Largest difference of the four channels. */
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getAlpha() - (int) b.getAlpha()),
                       std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()));
}

/** A left-button mouse event on the component at pos, for a gesture that
    started at downPos. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> pos, juce::Point<float> downPos,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downPos, now, 1, pos != downPos);
}

/** A press at from, a drag to to and a release there, as the framework
    delivers them to the component. */
inline void drag (juce::Component& component, juce::Point<float> from, juce::Point<float> to)
{
    component.mouseDown (mouseEvent (component, from, from));
    component.mouseDrag (mouseEvent (component, to, from));
    component.mouseUp (mouseEvent (component, to, from, {}));
}

} // namespace harlune::test
