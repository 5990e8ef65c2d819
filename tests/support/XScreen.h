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

/** Every viewable window whose name is the title (an application may have
    several windows of its name, not all of them its main window). */
std::vector<WindowPlace> findWindows (const std::string& title);

/** Makes X errors non-fatal for the whole process, as JUCE's own handler
    does. Where two copies of JUCE share a process (a host and a plug-in),
    each installs its handler and restores the one it found when it shuts
    down, so the host's can end up replaced by Xlib's default, which ends the
    process at the first error; installed first, this one is what they
    restore. */
void ignoreXErrors();

} // namespace harlune::test
