#pragma once

// Reads the X display the test runs on (tools/with-display.sh gives every
// display test a virtual one): what is on screen, and where a top-level
// window is. Kept apart from JUCE's headers, whose names Xlib's clash with.

#include <cstdint>
#include <string>
#include <vector>

namespace harlune::test
{

/** Pixels of a screen area, 0xAARRGGBB, row by row. */
struct ScreenCapture
{
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    bool isValid() const { return ! pixels.empty(); }

    /** The pixel at this position within the area. */
    std::uint32_t at (int px, int py) const { return pixels[(size_t) (py * width + px)]; }
};

ScreenCapture captureScreen (int x, int y, int width, int height);

struct WindowPlace
{
    bool found = false;
    int x = 0, y = 0, width = 0, height = 0; // on screen
};

/** The first viewable top-level window whose name is the title. */
WindowPlace findWindow (const std::string& title);

} // namespace harlune::test
