/*
 * Reads the X display directly through Xlib, with each capture or search opening its own
 * connection from DISPLAY and closing it when done. captureScreen copies an area of the root
 * window into opaque pixels, row by row. findWindows walks the whole window tree from the root and
 * collects every viewable window whose WM_NAME matches, with its position in root coordinates.
 * ignoreXErrors keeps failed requests from ending the process.
 */
#include "support/XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace harlune::test
{

namespace
{
    using DisplayPtr = std::unique_ptr<Display, decltype (&XCloseDisplay)>;

    // XOpenDisplay(nullptr) uses DISPLAY; on failure the pointer is null, so callers must test it,
    // and the deleter is not called.
    DisplayPtr openDisplay() { return { XOpenDisplay (nullptr), &XCloseDisplay }; }

    /** The window's WM_NAME as bytes, whatever its encoding (JUCE writes
        UTF8_STRING, which XFetchName refuses). */
    std::string nameOf (Display* display, ::Window window)
    {
        XTextProperty property {};
        std::string result;
        if (XGetWMName (display, window, &property) != 0 && property.value != nullptr)
        {
            // nitems gives the length, so the bytes need not be null-terminated.
            result.assign (reinterpret_cast<const char*> (property.value), property.nitems);
            XFree (property.value);
        }
        return result;
    }

    /** Depth-first, so that a window manager's frames are looked into. */
    void search (Display* display, ::Window window, const std::string& title, std::vector<WindowPlace>& found)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes (display, window, &attributes) == 0)
            return;

        // A match does not stop the search, so nested windows with the same name are all reported.
        if (attributes.map_state == IsViewable && nameOf (display, window) == title)
        {
            WindowPlace place;
            ::Window child;
            // Translating the window's origin to the root gives its absolute screen position,
            // whatever frames enclose it.
            XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &place.x, &place.y, &child);
            place.width = attributes.width;
            place.height = attributes.height;
            place.found = true;
            found.push_back (place);
        }

        ::Window root, parent;
        ::Window* children = nullptr;
        unsigned int count = 0;
        // A window destroyed during the walk makes this fail, and its subtree is skipped.
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return;

        for (unsigned int i = 0; i < count; ++i)
            search (display, children[i], title, found);

        if (children != nullptr)
            XFree (children);
    }
} // namespace

ScreenCapture captureScreen (int x, int y, int width, int height)
{
    ScreenCapture capture;
    auto display = openDisplay();
    if (display == nullptr)
        return capture;

    // If this fails, the capture stays empty, so isValid() is false.
    XImage* image = XGetImage (display.get(), DefaultRootWindow (display.get()), x, y, (unsigned) width,
                               (unsigned) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return capture;

    capture.x = x;
    capture.y = y;
    capture.width = width;
    capture.height = height;
    capture.pixels.reserve ((size_t) (width * height));
    // The low 24 bits are taken as RGB and alpha is set opaque: 0x00123456 becomes 0xff123456.
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
            capture.pixels.push_back (0xff000000u | (std::uint32_t) (XGetPixel (image, px, py) & 0xffffff));

    XDestroyImage (image);
    return capture;
}

void ignoreXErrors()
{
    // The captureless lambda converts to the plain function pointer Xlib takes, and returning 0
    // ignores each error.
    XSetErrorHandler ([] (Display*, XErrorEvent*)
                      { return 0; });
}

std::vector<WindowPlace> findWindows (const std::string& title)
{
    std::vector<WindowPlace> found;
    if (auto display = openDisplay())
        search (display.get(), DefaultRootWindow (display.get()), title, found);
    return found;
}

} // namespace harlune::test
