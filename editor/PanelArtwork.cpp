// The panel's artwork: everything behind the controls, drawn in code on every
// paint. All positions are panel positions (the window zooms the panel with a
// transform).

#include "editor/QelScalableComponent.h"

namespace harlune
{

namespace
{
    // Also the colour of the bands painted across the header text in paint, so those bands read as
    // cuts in the letters.
    const juce::Colour background { 0xff1c1c1e };
    const juce::Colour headerText { 0xffaaaaaa };
    // Used for the captions above the faders, the switch labels and the stroked icon paths.
    const juce::Colour captionText { 0xff888888 };
    const juce::Colour minorTick { 0xff444444 };
    // Only the ticks at 0, 5 and 10 of a scale take this colour; the other eight stay minorTick.
    const juce::Colour majorTick { 0xff999999 };
    // The vertical edges of each section frame, drawn between its two bars.
    const juce::Colour sideLine { 0xffaaaaaa };

    // The bar colours fill the top and bottom bars of a section frame; each Frame in paint pairs
    // one with a title colour.
    const juce::Colour redBar { 0xff631f1f };
    const juce::Colour greyBar { 0xffafaf9b };
    const juce::Colour rustBar { 0xff92341b };
    const juce::Colour blueBar { 0xff0d417b };
    // lightTitle goes on the red, rust and blue bars, and darkTitle on the grey bar, as the frame
    // lists in paint pair them.
    const juce::Colour lightTitle { 0xffaaaaaa };
    const juce::Colour darkTitle { 0xff212121 };

    juce::Font headerFont()
    {
        // Stretched to 1.3 times its natural width; only the two header strings use it.
        juce::Font font ("arialbolt", 50.0f, juce::Font::bold);
        font.setHorizontalScale (1.3f);
        return font;
    }

    juce::Font captionFont()
    {
        // Squeezed to 0.8 of its natural width; captions use it in boxes 48 or 58 pixels wide.
        juce::Font font ("Verdana", 12.0f, juce::Font::bold);
        font.setHorizontalScale (0.8f);
        return font;
    }

    // Switch labels are drawn 10 pixels high, tick labels in 10 by 10 boxes, and frame titles in
    // the 20-pixel top bar.
    juce::Font switchLabelFont() { return { "Arial", 9.0f, juce::Font::bold }; }
    juce::Font tickLabelFont() { return { "arial", 8.0f, juce::Font::bold }; }
    juce::Font frameTitleFont() { return { "Verdana", 14.0f, juce::Font::bold }; }

    // A fader scale in panel positions. Its ticks run from y to y + height, and its three labels
    // stand at the top, middle and bottom ticks, each drawn at both the left and right ends.
    struct Scale
    {
        float x, y, width, height;
        const char* top;
        const char* middle;
        const char* bottom;
    };

    // Each scale stands behind its faders; the boxes do not follow them.
    constexpr Scale topRowScales[] = {
        { 629, 100, 142, 84, "10", "5", "0" },
        { 475, 100, 96, 84, "10", "5", "0" },
        { 404, 100, 50, 84, "10", "5", "0" },
        { 286, 100, 97, 84, "10", "5", "0" },
        { 28, 100, 96, 84, "10", "5", "0" },
    };

    // The second scale is bipolar: its labels read +1, 0 and -1 from top to bottom.
    constexpr Scale middleRowScales[] = {
        { 28, 267, 50, 84, "10", "5", "0" },
        { 99, 267, 50, 84, "+1", "0", "-1" },
        { 290, 267, 190, 84, "10", "5", "0" },
        { 500, 267, 95, 84, "10", "5", "0" },
    };

    constexpr Scale bottomRowScales[] = {
        { 162, 433, 51, 84, "10", "5", "0" },
        { 232, 433, 190, 84, "10", "5", "0" },
        { 715, 433, 51, 84, "10", "5", "0" },
    };

    // A label beside a switch position, drawn in a box width wide and 10 high; justification
    // decides which edge of that box the text keeps to.
    struct SwitchLabel
    {
        const char* text;
        int x, y, width;
        juce::Justification justification;
    };

    // +1, 0 and -1 are right-justified, so their ends line up at x = 200 (180 + 20) however many
    // characters each has.
    const SwitchLabel switchLabels[] = {
        { "LFO", 152, 123, 20, juce::Justification::topLeft },
        { "MAN", 152, 136, 20, juce::Justification::topLeft },
        { "ENV", 152, 157, 20, juce::Justification::topLeft },
        { "SUB", 255, 98, 20, juce::Justification::topLeft },
        { "ENV", 251, 294, 25, juce::Justification::topLeft },
        { "GATE", 251, 316, 25, juce::Justification::topLeft },
        { "+1", 180, 284, 20, juce::Justification::topRight },
        { "0", 180, 300, 20, juce::Justification::topRight },
        { "-1", 180, 317, 20, juce::Justification::topRight },
        { "KEY", 620, 284, 25, juce::Justification::topLeft },
        { "FREE", 620, 300, 25, juce::Justification::topLeft },
        { "SYNC", 620, 317, 25, juce::Justification::topLeft },
        { "3", 700, 449, 25, juce::Justification::topLeft },
        { "2", 700, 465, 25, juce::Justification::topLeft },
        { "1", 700, 482, 25, juce::Justification::topLeft },
        { "UP", 645, 449, 25, juce::Justification::topLeft },
        { "UP & D", 645, 465, 27, juce::Justification::topLeft },
        { "DOWN", 645, 482, 25, juce::Justification::topLeft },
        { "II", 140, 449, 25, juce::Justification::topLeft },
        { "I", 140, 465, 27, juce::Justification::topLeft },
        { "OFF", 140, 482, 25, juce::Justification::topLeft },
    };

    using Polyline = std::initializer_list<juce::Point<float>>;

    /** One open path of straight lines through each polyline's points. */
    juce::Path openPath (std::initializer_list<Polyline> polylines)
    {
        // Each polyline begins a new subpath, so polylines in one path are not joined. Each
        // polyline needs at least one point because its first point is read without a check; a
        // polyline with a single point adds a subpath with no line.
        juce::Path path;
        for (const auto& points : polylines)
        {
            auto point = points.begin();
            path.startNewSubPath (*point);
            // The pre-increment skips the first point, which already started the subpath.
            while (++point != points.end())
                path.lineTo (*point);
        }
        return path;
    }

    /** The waveform marks and the lines joining related controls. */
    std::array<juce::Path, 6> iconPaths()
    {
        // The paths are built anew on every call, so each paint makes all six again. The doubled
        // braces initialise the std::array's inner array.
        return { {
            // Triangle wave over the "LFO" position of the pulse-width switch.
            openPath ({ { { 152, 119 }, { 157, 114 }, { 162, 119 }, { 167, 114 } } }),
            // Envelope marks: the pulse-width switch's "ENV", both positions of
            // the filter's envelope switch (upright and inverted), and the
            // VCA switch's "ENV" and "GATE".
            openPath ({ { { 152, 153 }, { 155, 147 }, { 158, 150 }, { 165, 150 }, { 167, 153 } },
                        { { 598, 125 }, { 601, 119 }, { 604, 122 }, { 611, 122 }, { 613, 125 } },
                        { { 598, 150 }, { 601, 156 }, { 604, 153 }, { 611, 153 }, { 613, 150 } },
                        { { 252, 289 }, { 255, 283 }, { 258, 286 }, { 265, 286 }, { 267, 289 } },
                        { { 252, 312 }, { 255, 312 }, { 255, 305 }, { 265, 305 }, { 265, 312 }, { 268, 312 } } }),
            // Bracket joining the pulse-width fader and the pulse button, with
            // its stem down to the pulse-width switch.
            openPath ({ { { 98, 78 }, { 98, 71 }, { 195, 71 }, { 195, 78 } },
                        { { 139, 71 }, { 139, 113 } } }),
            // Bracket joining the sub-oscillator button and its fader.
            openPath ({ { { 263, 78 }, { 263, 71 }, { 312, 71 }, { 312, 78 } } }),
            // From the filter's envelope switch to its envelope fader.
            openPath ({ { { 585, 113 }, { 585, 71 }, { 652, 71 }, { 652, 78 } } }),
            // Pulse, saw and square marks over the three oscillator buttons.
            openPath ({ { { 188, 93 }, { 188, 86 }, { 192, 86 }, { 192, 93 }, { 202, 93 }, { 202, 86 } },
                        { { 222, 93 }, { 236, 86 }, { 236, 93 } },
                        { { 256, 93 }, { 256, 86 }, { 263, 86 }, { 263, 93 }, { 270, 93 }, { 270, 86 } } }),
        } };
    }

    // A titled section box: its rectangle sets both bars and both side lines, which
    // drawSectionFrame draws.
    struct Frame
    {
        const char* title;
        float x, y, width, height;
        juce::Colour barColour, titleColour;
    };
} // namespace

//==============================================================================
void QelScalableComponent::drawFaderScale (juce::Graphics& g, float x, float y, float width, float height,
                                           const juce::String& topLabel, const juce::String& middleLabel,
                                           const juce::String& bottomLabel)
{
    // Eleven ticks, i = 0 to 10, spaced height / 10 apart. With height 84 they fall 8.4 pixels
    // apart, and the middle one lies 42 below y.
    for (int i = 0; i <= 10; ++i)
    {
        const float offset = ((float) i / 10.0f) * height;
        // Reset on every step so that a major tick's colour does not carry over to the next tick.
        g.setColour (minorTick);

        if (i == 0 || i == 5 || i == 10)
        {
            g.setColour (majorTick);
            // i = 0 is the top tick, so topLabel goes at y and bottomLabel at y + height.
            const auto& label = i == 0 ? topLabel : (i == 5 ? middleLabel : bottomLabel);
            g.setFont (tickLabelFont());
            // The 10-pixel label box ends one pixel below its tick. For y = 100 and i = 0 the box
            // runs from 91 to 101, just above the line at 100.
            const int labelTop = (int) (y + offset - 9.0f);
            g.drawText (label, (int) x, labelTop, 10, 10, juce::Justification::centredLeft, true);
            // The second copy ends at the scale's right edge, right-justified. For the 50-wide
            // scale at x = 28 the two boxes are 28–38 and 68–78.
            g.drawText (label, (int) (x + width - 10.0f), labelTop, 10, 10, juce::Justification::centredRight, true);
        }

        // A scale without width keeps its labels but draws no tick.
        g.drawHorizontalLine ((int) (y + offset), x, x + width);
    }
}

// Both bars are inset one pixel at each side. For the DCO frame (x 16, y 42, width 378, height
// 155) the top bar spans 17–393 by 42–62 and the bottom bar 192–197, and the side lines run at x
// 16 and 394 from 64 to 190.
void QelScalableComponent::drawSectionFrame (juce::Graphics& g, juce::Colour barColour, juce::Colour titleColour,
                                             const juce::String& title, float x, float y, float width, float height)
{
    g.setColour (barColour);
    g.fillRect (juce::Rectangle<float> (x + 1.0f, y, width - 2.0f, 20.0f));
    g.fillRect (juce::Rectangle<float> (x + 1.0f, y + height - 5.0f, width - 2.0f, 5.0f));

    g.setColour (titleColour);
    g.setFont (frameTitleFont());
    // The title is centred in the same rectangle as the top bar, so it sits on the bar; passing
    // true shortens an over-long title with an ellipsis.
    g.drawText (title, juce::Rectangle<float> (x + 1.0f, y, width - 2.0f, 20.0f), juce::Justification::centred, true);

    // The side lines keep a 2-pixel gap to both bars.
    g.setColour (sideLine);
    g.drawVerticalLine ((int) x, y + 22.0f, y + height - 7.0f);
    // Frames that meet share this column: DCO ends at 394, where HPF starts, so their side lines
    // coincide and the insets leave two pixels between their bars.
    g.drawVerticalLine ((int) (x + width), y + 22.0f, y + height - 7.0f);
}

//==============================================================================
void QelScalableComponent::paint (juce::Graphics& g)
{
    // Takes any of the Scale arrays; the auto parameter lets one lambda accept arrays of different
    // lengths.
    const auto drawScales = [&] (const auto& scales)
    {
        for (const auto& s : scales)
            drawFaderScale (g, s.x, s.y, s.width, s.height, s.top, s.middle, s.bottom);
    };

    // A caption sits above its reference fader and moves with it: the lower
    // (or only) line 16 pixels above the fader's top, the upper line 26.
    struct Caption
    {
        const char* text;
        // Held by reference, so the caption reads the fader's current position at each paint and
        // moves when the fader moves.
        const juce::Component& fader;
        int xShift; // from the fader's x, unless fixedX is set
        // An absolute panel x. fromFader (-1) means the fader's x plus xShift is used instead, so
        // -1 can never serve as a fixed position.
        int fixedX;
        // How far above the fader's top the 20-pixel caption box starts; the text sits at the
        // bottom of that box.
        int above;
        int width;
    };
    constexpr int fromFader = -1;

    const auto drawCaptions = [&] (std::initializer_list<Caption> captions)
    {
        g.setFont (captionFont());
        g.setColour (captionText);
        for (const auto& c : captions)
        {
            // KEY, with fixedX 16, lands at x = 16 wherever its fader is; OCTAVE, with xShift 55,
            // lands 55 pixels to the right of masterFineTuneFader.
            const int x = c.fixedX == fromFader ? c.fader.getX() + c.xShift : c.fixedX;
            // The y always comes from the fader, whether x is fixed or not. For a fader at y 300
            // and above = 26, the box spans 274–294.
            g.drawText (c.text, x, c.fader.getY() - c.above, c.width, 20, juce::Justification::centredBottom, true);
        }
    };

    const auto drawFrames = [&] (std::initializer_list<Frame> frames)
    {
        for (const auto& f : frames)
            drawSectionFrame (g, f.barColour, f.titleColour, f.title, f.x, f.y, f.width, f.height);
    };

    // Cleared first; everything after this paints over it.
    g.fillAll (background);

    g.setColour (headerText);
    g.setFont (headerFont());
    // Both strings start at y = -5, above the panel's top edge. The second is right-justified in a
    // box that ends at x 780.
    g.drawText ("QEL V2", 18, -5, 307, 30, juce::Justification::topLeft, true);
    g.drawText ("HARLUNE", 404, -5, 376, 30, juce::Justification::topRight, true);

    // Ever thicker dark bands cut through the header letters, each a tenth
    // of its start row high.
    g.setColour (background);
    // Each band is 3t + t = 4t = r / 10 high, and the next one starts at r + 0.3·t·r + 1.6. From r
    // = 4 the band is 0.4 high and the next starts at 5.72; that one is 0.572 high and the next
    // starts at about 7.57. Bands and gaps keep growing until r reaches 40.
    for (float r = 4.0f; r < 40.0f;)
    {
        const float t = r / 40.0f;
        // Each band spans the component's whole width, so both header strings are cut at the same
        // rows.
        g.fillRect (juce::Rectangle<float> (0.0f, r, (float) getWidth(), 3.0f * t + t));
        r = r + t * r * 0.3f + 1.6f;
    }

    // Each row ends with its frames, so the frame bars and side lines lie over anything drawn
    // beneath them.
    drawScales (topRowScales);
    drawCaptions ({
        { "FREQ", filterCutoffFader, 0, fromFader, 16, 48 },
        { "RES", filterResonanceFader, 0, fromFader, 16, 48 },
        { "ENV", filterEnvelopeFader, 0, fromFader, 16, 48 },
        { "MOD", filterModulationFader, 0, fromFader, 16, 48 },
        { "KEYB", filterKeyboardFader, 0, fromFader, 16, 48 },
        { "FILTER", hpfFader, 0, fromFader, 16, 48 },
        { "SUB OSC", dcoSubOscFader, 0, fromFader, 16, 48 },
        { "NOISE", dcoNoiseFader, 0, fromFader, 16, 48 },
        { "LFO", dcoLfoFader, 0, fromFader, 16, 48 },
        { "PW", dcoPwmFader, 0, fromFader, 16, 48 },
    });

    // The switch labels for all rows are drawn in one pass, 10 pixels high.
    g.setFont (switchLabelFont());
    g.setColour (captionText);
    for (const auto& label : switchLabels)
        g.drawText (label.text, label.x, label.y, label.width, 10, label.justification, true);

    g.setColour (captionText);
    // Mitered joins keep the waveform corners sharp, and butt caps end each line at its last point
    // rather than past it.
    const juce::PathStrokeType iconStroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    for (const auto& path : iconPaths())
        g.strokePath (path, iconStroke, juce::AffineTransform());

    // The three top frames tile x 16 to 781 without gaps: 16 + 378 = 394, 394 + 70 = 464, and 464
    // + 317 = 781.
    drawFrames ({
        { "DCO", 16, 42, 378, 155, redBar, lightTitle },
        { "HPF", 394, 42, 70, 155, redBar, lightTitle },
        { "VCF", 464, 42, 317, 155, redBar, lightTitle },
    });

    drawScales (middleRowScales);
    // Two-line captions use one fader twice, above 26 for the upper line and 16 for the lower. The
    // shifted captions label switches to the right of that fader and get the wider 58-pixel box.
    drawCaptions ({
        { "LEVEL", volumeFader, 0, fromFader, 16, 48 },
        { "TUNE", masterFineTuneFader, 0, fromFader, 16, 48 },
        { "A", adsrAttackFader, 0, fromFader, 16, 48 },
        { "D", adsrDecayFader, 0, fromFader, 16, 48 },
        { "S", adsrSustainFader, 0, fromFader, 16, 48 },
        { "R", adsrReleaseFader, 0, fromFader, 16, 48 },
        { "RATE", lfoRateFader, 0, fromFader, 16, 48 },
        { "DELAY", lfoDelayTimeFader, 0, fromFader, 26, 48 },
        { "TIME", lfoDelayTimeFader, 0, fromFader, 16, 48 },
        { "OCTAVE", masterFineTuneFader, 55, fromFader, 26, 58 },
        { "TRANSPOSE", masterFineTuneFader, 55, fromFader, 16, 58 },
        { "TRIG", lfoDelayTimeFader, 45, fromFader, 26, 58 },
        { "MODE", lfoDelayTimeFader, 45, fromFader, 16, 58 },
        { "SHAPE", lfoDelayTimeFader, 90, fromFader, 26, 58 },
        { "MAN TRIG", lfoDelayTimeFader, 90, fromFader, 16, 58 },
        { "I", lfoDelayTimeFader, 150, fromFader, 16, 48 },
        { "II", lfoDelayTimeFader, 184, fromFader, 16, 48 },
    });
    drawFrames ({
        { "MASTER", 16, 210, 206, 155, greyBar, darkTitle },
        { "VCA", 222, 210, 59, 155, redBar, lightTitle },
        { "ADSR", 281, 210, 209, 155, redBar, lightTitle },
        { "LFO", 490, 210, 203, 155, redBar, lightTitle },
        { "CHORUS", 693, 210, 88, 155, redBar, lightTitle },
    });

    drawScales (bottomRowScales);
    // Captions with a fixed x label switches that do not follow a fader sideways, but they still
    // take their y from the fader they name.
    drawCaptions ({
        { "TIME", portamentoIntensityFader, 0, fromFader, 16, 48 },
        { "BENDER", controlBenderDcoFader, 0, fromFader, 26, 48 },
        { "DCO", controlBenderDcoFader, 0, fromFader, 16, 48 },
        { "BENDER", controlBenderFilterFader, 0, fromFader, 26, 48 },
        { "FILTER", controlBenderFilterFader, 0, fromFader, 16, 48 },
        { "VEL", controlVelocityVolumeFader, 0, fromFader, 26, 48 },
        { "VOLUME", controlVelocityVolumeFader, 0, fromFader, 16, 48 },
        { "VEL", controlVelocityEnvelopeFader, 0, fromFader, 26, 48 },
        { "ENV", controlVelocityEnvelopeFader, 0, fromFader, 16, 48 },
        { "TEMPO", arpRateFader, 0, fromFader, 16, 48 },
        { "KEY", portamentoIntensityFader, 0, 16, 26, 58 },
        { "TRANS", portamentoIntensityFader, 0, 16, 16, 58 },
        { "MAX", portamentoIntensityFader, 0, 60, 26, 58 },
        { "POLY", portamentoIntensityFader, 0, 60, 16, 58 },
        { "ON", arpRateFader, 0, 538, 26, 58 },
        { "OFF", arpRateFader, 0, 538, 16, 58 },
        { "SYNC", arpRateFader, 0, 570, 16, 58 },
        { "MODE", arpRateFader, 0, 610, 16, 58 },
        { "RANGE", arpRateFader, 0, 662, 16, 58 },
    });
    drawFrames ({
        { "CONTROL", 16, 376, 99, 155, greyBar, darkTitle },
        { "PORTAMENTO", 115, 376, 107, 155, rustBar, lightTitle },
        { "CONTROL", 222, 376, 213, 155, blueBar, lightTitle },
        { "ARPEGGIATOR", 435, 376, 347, 155, blueBar, lightTitle },
    });
}

} // namespace harlune
