// The panel's layout and its bindings, checked against the control table:
// every control's place, kind and text, and every bound control following
// its parameter both ways.

#include "PanelFixture.h"
#include "support/MessageLoop.h"

#include <map>
#include <vector>

using namespace harlune;
using namespace harlune::test;

namespace
{

// Each kind decides which class the placement test casts a control to and which of its settings it
// checks; the binding tests instead pick their check by casting to Slider, ComboBox or Button.
enum class Kind
{
    fader,
    // Two- and three-position switches differ only in position count, which also sets their drag
    // sensitivity to 20 or 30 pixels.
    switch2,
    switch3,
    led,
    textButton,
    momentaryButton,
    comboBox,
    valueLabel
};

// One expected control: its id, its kind, and the bounds it must have on the panel.
struct Row
{
    const char* id; // the parameter, or the name of an unbound control
    Kind kind;
    int x, y, width, height;
    // Compared with ImageToggleButton::style only for LED rows; other rows leave it zero.
    int style;        // LED buttons
    const char* text; // text buttons
};

// In placement order; switches with the y given to their set-up (their
// bounds start 2 pixels higher and are 40 high).
const Row controlTable[] = {
    { "dcolfovalue", Kind::fader, 29, 88, 60, 113 },
    { "dcopwmvalue", Kind::fader, 75, 88, 60, 113 },
    { "dcopwmmode", Kind::switch3, 131, 121, 15, 40 },
    { "dcopulseenabled", Kind::led, 174, 100, 42, 62, 0 },
    { "dcosawenabled", Kind::led, 208, 100, 42, 62, 1 },
    { "dcosuboscenabled", Kind::led, 242, 100, 42, 62, 2 },
    { "dcosuboscvolume", Kind::fader, 288, 88, 60, 113 },
    { "dconoisevolume", Kind::fader, 334, 88, 60, 113 },
    { "hpfvalue", Kind::fader, 405, 88, 60, 113 },
    { "filtercutoff", Kind::fader, 476, 88, 60, 113 },
    { "filterresonance", Kind::fader, 522, 88, 60, 113 },
    { "filterenvelopemode", Kind::switch2, 577, 121, 15, 40 },
    { "filterenvelopevalue", Kind::fader, 630, 88, 60, 113 },
    { "filtermodulationvalue", Kind::fader, 677, 88, 60, 113 },
    { "filterkeyboardvalue", Kind::fader, 722, 88, 60, 113 },
    { "volume", Kind::fader, 29, 256, 60, 113 },
    { "masterfinetune", Kind::fader, 100, 256, 60, 113 },
    { "octavetranspose", Kind::switch3, 172, 287, 15, 40 },
    { "vcamode", Kind::switch2, 230, 287, 15, 40 },
    { "adsrattack", Kind::fader, 293, 256, 60, 113 },
    { "adsrdecay", Kind::fader, 338, 256, 60, 113 },
    { "adsrsustain", Kind::fader, 385, 256, 60, 113 },
    { "adsrrelease", Kind::fader, 430, 256, 60, 113 },
    { "lforate", Kind::fader, 502, 256, 60, 113 },
    { "lfodelaytime", Kind::fader, 546, 256, 60, 113 },
    { "lfotriggermode", Kind::switch3, 602, 287, 15, 40 },
    { "lfoRateLabel", Kind::valueLabel, 605, 334, 78, 18 },
    { "masterTuneLabel", Kind::valueLabel, 160, 334, 50, 18 },
    { "lfowaveform", Kind::comboBox, 646, 266, 38, 18 },
    { "serviceButton", Kind::momentaryButton, 210, 10, 30, 22, 0, "SC" },
    { "lfomanualtriggerenabled", Kind::textButton, 646, 310, 38, 18, 0, "MAN" },
    { "lfoinverted", Kind::textButton, 646, 288, 38, 18, 0, "INV" },
    { "chorus1enable", Kind::led, 700, 267, 42, 62, 1 },
    { "chorus2enable", Kind::led, 734, 267, 42, 62, 2 },
    { "arpenabled", Kind::led, 545, 422, 42, 62, 0 },
    { "arpsyncenabled", Kind::led, 579, 422, 42, 62, 0 },
    { "arpmode", Kind::switch3, 625, 452, 15, 40 },
    { "arprange", Kind::switch3, 680, 452, 15, 40 },
    { "arprate", Kind::fader, 717, 422, 60, 113 },
    { "arpRateLabel", Kind::valueLabel, 551, 500, 50, 18 },
    { "arpsyncmode", Kind::comboBox, 605, 500, 19, 18 },
    { "arpspecialmode", Kind::comboBox, 628, 500, 75, 18 },
    { "controlbenderdco", Kind::fader, 234, 422, 60, 113 },
    { "controlbenderfilter", Kind::fader, 280, 422, 60, 113 },
    { "controlvelocityenvelope", Kind::fader, 326, 422, 60, 113 },
    { "controlvelocityvolume", Kind::fader, 372, 422, 60, 113 },
    { "portamentointensity", Kind::fader, 164, 422, 60, 113 },
    { "portamentomode", Kind::switch3, 120, 452, 15, 40 },
    { "portamentopoly", Kind::textButton, 122, 500, 35, 18, 0, "POLY" },
    { "arpnotloadsettings", Kind::textButton, 442, 412, 95, 18, 0, "KEEP" },
    { "voicehold", Kind::textButton, 442, 434, 95, 18, 0, "HOLD" },
    { "miditriggerarp16sync", Kind::textButton, 442, 456, 95, 18, 0, "EXT 16" },
    { "midiclocksync", Kind::textButton, 442, 478, 95, 18, 0, "MIDI CLK" },
    { "hostsync", Kind::textButton, 442, 500, 95, 18, 0, "HOST" },
    { "keytranspose", Kind::comboBox, 24, 434, 40, 18 },
    { "maxpoly", Kind::comboBox, 69, 434, 40, 18 },
    { "midilearn", Kind::textButton, 24, 456, 85, 18, 0, "MIDI LEARN" },
    { "panic", Kind::momentaryButton, 24, 478, 85, 18, 0, "PANIC" },
    { "lfomanualtriggeractive", Kind::textButton, 24, 500, 85, 18, 0, "LFO TRIG" },
};

// Value labels and "SC" have no parameter, so the binding tests skip them; of the table's 59 rows
// this leaves 55, the count AParameterChangeMovesItsControl expects.
bool isBound (const Row& row)
{
    return row.kind != Kind::valueLabel && juce::String (row.id) != "serviceButton";
}

/** The host's view: how often each parameter index reported a change. */
struct HostSpy : juce::AudioProcessorListener
{
    // Counts one change for the reported index; operator[] starts an unseen index at zero.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::map<int, int> changes;
};

// Adds a host listener to the opened editor's processor so tests can see which parameter changes
// reach the host.
struct PanelBinding : PanelFixture
{
    void SetUp() override
    {
        PanelFixture::SetUp();
        openEditor();
        // Added after openEditor, so changes made while the editor is built are not counted.
        core->addListener (&host);
    }

    void TearDown() override
    {
        // Removed before the base TearDown runs, the reverse of SetUp's order.
        core->removeListener (&host);
        PanelFixture::TearDown();
    }

    // The three value labels and "SC" are reached as panel members; every other row is looked up
    // by its id through findControl.
    juce::Component* find (const Row& row)
    {
        const juce::String id (row.id);
        if (id == "lfoRateLabel")
            return &panel().lfoRateLabel;
        if (id == "masterTuneLabel")
            return &panel().masterTuneLabel;
        if (id == "arpRateLabel")
            return &panel().arpRateLabel;
        if (id == "serviceButton")
            return &panel().serviceButton;
        return panel().findControl (id);
    }

    // A parameter that never reported a change reads as 0, because operator[] inserts a zero
    // count.
    int hostChanges (const juce::String& id) { return host.changes[parameter (id).getParameterIndex()]; }

    /** Sets a parameter as the host does, from the message thread. */
    void hostSets (const juce::String& id, float normalised)
    {
        parameter (id).setValueNotifyingHost (normalised);
        // Updates from the parameter reach the controls through the message loop, so they are run
        // here before the test reads any control.
        dispatchPendingMessages();
    }

    HostSpy host;
};

} // namespace

TEST_F (PanelBinding, EveryControlHasItsPlaceKindAndText)
{
    for (const auto& row : controlTable)
    {
        SCOPED_TRACE (row.id);
        auto* c = find (row);
        ASSERT_NE (nullptr, c);
        EXPECT_TRUE (c->isVisible());
        EXPECT_EQ (&panel(), c->getParentComponent());

        const bool isSwitch = row.kind == Kind::switch2 || row.kind == Kind::switch3;
        // A switch's table y is the value given at set-up; its bounds start 2 pixels higher, so
        // dcopwmmode at 121 must be at (131, 119, 15, 40).
        EXPECT_EQ (juce::Rectangle<int> (row.x, isSwitch ? row.y - 2 : row.y, row.width, row.height), c->getBounds());
        EXPECT_FALSE (c->getWantsKeyboardFocus());

        switch (row.kind)
        {
            case Kind::fader:
                EXPECT_NE (nullptr, dynamic_cast<ImageSlider*> (c));
                break;

            case Kind::switch2:
            case Kind::switch3:
            {
                auto* knob = dynamic_cast<FilmStripKnob*> (c);
                ASSERT_NE (nullptr, knob);
                const int positions = row.kind == Kind::switch3 ? 3 : 2;
                EXPECT_EQ (positions, knob->numPositions);
                EXPECT_EQ (juce::Slider::RotaryVerticalDrag, knob->getSliderStyle());
                EXPECT_EQ (juce::Slider::NoTextBox, knob->getTextBoxPosition());
                // Ten pixels of drag per position: 30 for a three-position switch, 20 for a
                // two-position one.
                EXPECT_EQ (positions * 10, knob->getMouseDragSensitivity());
                break;
            }

            case Kind::led:
            {
                auto* led = dynamic_cast<ImageToggleButton*> (c);
                ASSERT_NE (nullptr, led);
                EXPECT_EQ (row.style, led->style);
                EXPECT_FALSE (led->momentary);
                EXPECT_TRUE (led->getClickingTogglesState());
                break;
            }

            case Kind::textButton:
            case Kind::momentaryButton:
            {
                auto* button = dynamic_cast<QelButton*> (c);
                ASSERT_NE (nullptr, button);
                EXPECT_EQ (str (row.text), button->text);
                EXPECT_EQ (str (row.text), button->getButtonText());
                // Only "SC" and "PANIC" are momentary; both still toggle on click.
                EXPECT_EQ (row.kind == Kind::momentaryButton, button->momentary);
                EXPECT_TRUE (button->getClickingTogglesState());
                EXPECT_EQ (juce::Colour (0xffa0a0a0), button->lineColour);
                break;
            }

            case Kind::comboBox:
            {
                auto* box = dynamic_cast<QelComboBox*> (c);
                ASSERT_NE (nullptr, box);
                EXPECT_EQ (juce::Colour (0x00000000), box->fillColour);
                EXPECT_EQ (juce::Colour (0xff969696), box->lineColour);
                // Transparent text colour, so the box's own text is not drawn.
                EXPECT_EQ (juce::Colour (0x00000000), box->findColour (juce::ComboBox::textColourId));
                EXPECT_FALSE (box->isTextEditable());
                break;
            }

            case Kind::valueLabel:
            {
                auto* label = dynamic_cast<juce::Label*> (c);
                ASSERT_NE (nullptr, label);
                EXPECT_EQ (juce::Justification (juce::Justification::centred), label->getJustificationType());
                EXPECT_EQ (juce::Colour (0x99a0a0a0), label->findColour (juce::Label::outlineColourId));
                EXPECT_EQ (juce::Colour (0x99a0a0a0), label->findColour (juce::Label::textColourId));
                break;
            }
        }
    }

    // "SC" sits left of the preset bar's place at the top centre, which stays
    // free of controls.
    const juce::Rectangle<int> presetBarPlace (248, 10, 300, 22);
    // Only buttons and sliders are checked, so combo boxes and labels are not tested against the
    // preset bar's place.
    for (auto* child : panel().getChildren())
    {
        if (dynamic_cast<QelButton*> (child) != nullptr || dynamic_cast<juce::Slider*> (child) != nullptr)
        {
            EXPECT_FALSE (child->getBounds().intersects (presetBarPlace)) << child->getBounds().toString();
        }
    }
}

TEST_F (PanelBinding, ControlsLieInTheirPlacementOrder)
{
    // Where bounds overlap, the later control lies on top.
    const auto& children = panel().getChildren();
    // The panel may hold more children than the table, so only the first 59 are compared in order.
    ASSERT_GE (children.size(), (int) std::size (controlTable));
    for (int i = 0; i < (int) std::size (controlTable); ++i)
        EXPECT_EQ (find (controlTable[i]), children[i]) << controlTable[i].id;
}

TEST_F (PanelBinding, ComboBoxesListTheirItems)
{
    // Both ends are included: -12 to 12 gives 25 items, 1 to 12 gives 12.
    const auto numbers = [] (int from, int to)
    {
        std::vector<juce::String> texts;
        for (int i = from; i <= to; ++i)
            texts.push_back (juce::String (i));
        return texts;
    };

    const std::map<juce::String, std::vector<juce::String>> items = {
        { "lfowaveform", { "SINE", "TRI", "SAW", "REC", "RND" } },
        { "arpsyncmode", { "-", "T", "." } },
        { "arpspecialmode", { "NORMAL", "AS PLAYED", "RANDOM", "U & D II" } },
        { "keytranspose", numbers (-12, 12) },
        { "maxpoly", numbers (1, 12) },
    };

    for (const auto& [id, texts] : items)
    {
        SCOPED_TRACE (id);
        auto* box = control<QelComboBox> (id);
        ASSERT_NE (nullptr, box);
        ASSERT_EQ ((int) texts.size(), box->getNumItems());
        for (int i = 0; i < box->getNumItems(); ++i)
        {
            EXPECT_EQ (texts[(size_t) i], box->getItemText (i));
            // Item ids start at 1, since a combo box's id 0 means no selection.
            EXPECT_EQ (i + 1, box->getItemId (i));
        }
    }
    EXPECT_EQ (str ("-12"), control<QelComboBox> ("keytranspose")->getItemText (0));
    // Index 12 is the middle of the 25 transpose items, so the parameter's midpoint means no
    // transpose.
    EXPECT_EQ (str ("0"), control<QelComboBox> ("keytranspose")->getItemText (12));
}

TEST_F (PanelBinding, AParameterChangeMovesItsControl)
{
    int bound = 0;
    for (const auto& row : controlTable)
    {
        if (! isBound (row))
            continue;
        SCOPED_TRACE (row.id);
        ++bound;
        auto* c = find (row);

        // Each value is set through hostSets, then read back from the parameter, so the control is
        // compared against whatever value the parameter actually stored.
        for (const float value : { 1.0f, 0.0f, 0.25f, 0.75f })
        {
            hostSets (row.id, value);
            const float normalised = parameter (row.id).getValue();

            if (auto* slider = dynamic_cast<juce::Slider*> (c))
            {
                EXPECT_NEAR (normalised, slider->getValue(), 1e-6) << value;
            }
            else if (auto* box = dynamic_cast<juce::ComboBox*> (c))
            {
                // Items are even steps over 0..1: for maxpoly's 12 items, 0.25 gives 0.25 * 11 =
                // 2.75, rounding to index 3.
                EXPECT_EQ (juce::roundToInt (normalised * (float) (box->getNumItems() - 1)), box->getSelectedItemIndex()) << value;
            }
            else if (auto* button = dynamic_cast<juce::Button*> (c))
            {
                // "PANIC" flashes at every change its attachment passes on.
                const bool lit = row.kind == Kind::momentaryButton || normalised >= 0.5f;
                // A toggle lights from 0.5 up, so 0.25 is off and 0.75 on; a momentary button is
                // expected lit at every value.
                EXPECT_EQ (lit, button->getToggleState()) << value;
            }
        }
    }
    EXPECT_EQ (55, bound);

    // The one parameter without a control.
    EXPECT_EQ (nullptr, panel().findControl (ParameterIds::modulation));
}

TEST_F (PanelBinding, AControlChangeReachesItsParameterAndTheHost)
{
    for (const auto& row : controlTable)
    {
        if (! isBound (row))
            continue;
        SCOPED_TRACE (row.id);
        auto* c = find (row);
        // Starting from 0 makes a button click turn it on, so the parameter must then read exactly
        // 1.
        hostSets (row.id, 0.0f);
        const int before = hostChanges (row.id);

        if (auto* slider = dynamic_cast<juce::Slider*> (c))
        {
            slider->setValue (0.625, juce::sendNotificationSync);
            EXPECT_NEAR (0.625f, parameter (row.id).getValue(), 1e-6f);
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (c))
        {
            box->setSelectedItemIndex (1, juce::sendNotificationSync);
            // Index 1 is one step: for lfowaveform's 5 items that is 1 / 4 = 0.25.
            EXPECT_NEAR (1.0f / (float) (box->getNumItems() - 1), parameter (row.id).getValue(), 1e-6f);
        }
        else if (auto* button = dynamic_cast<juce::Button*> (c))
        {
            button->triggerClick();
            // The click's effect is run through the message loop before the parameter is read.
            dispatchPendingMessages();
            EXPECT_EQ (1.0f, parameter (row.id).getValue());
        }
        EXPECT_GT (hostChanges (row.id), before);
    }
}

TEST_F (PanelBinding, ComboBoxItemsMapToEvenSteps)
{
    for (const auto* id : { "lfowaveform", "arpsyncmode", "arpspecialmode", "keytranspose", "maxpoly" })
    {
        SCOPED_TRACE (id);
        auto* box = control<QelComboBox> (id);
        const int n = box->getNumItems();
        for (int i = 0; i < n; ++i)
        {
            box->setSelectedItemIndex (i, juce::sendNotificationSync);
            // For arpsyncmode's 3 items, index 1 gives 1 / 2 = 0.5.
            EXPECT_NEAR ((float) i / (float) (n - 1), parameter (id).getValue(), 1e-6f);

            // A value between two items selects the nearest.
            box->setSelectedItemIndex ((i + 1) % n, juce::sendNotificationSync);
            // The box was first moved off item i, so only the host's value can bring it back; i +
            // 0.4 steps is nearer item i than item i + 1.
            hostSets (id, ((float) i + 0.4f) / (float) (n - 1));
            EXPECT_EQ (i, box->getSelectedItemIndex());
        }
    }
}

TEST_F (PanelBinding, DoubleClickAndAltClickGiveTheDefault)
{
    for (const auto& row : controlTable)
    {
        auto* slider = dynamic_cast<juce::Slider*> (find (row));
        if (slider == nullptr)
            continue;
        SCOPED_TRACE (row.id);

        // The slider's double-click value must equal the parameter's own default.
        const float defaultValue = parameter (row.id).getDefaultValue();
        EXPECT_TRUE (slider->isDoubleClickReturnEnabled());
        EXPECT_NEAR (defaultValue, slider->getDoubleClickReturnValue(), 1e-6);

        const juce::Point<float> centre (7.0f, 20.0f);
        // Moving to the far side of the range (0.1 when the default is above 0.5, else 0.9) makes
        // the return to the default observable.
        hostSets (row.id, defaultValue > 0.5f ? 0.1f : 0.9f);
        slider->mouseDoubleClick (mouseEvent (*slider, centre, centre));
        EXPECT_NEAR (defaultValue, parameter (row.id).getValue(), 1e-6f);

        hostSets (row.id, defaultValue > 0.5f ? 0.1f : 0.9f);
        const auto alt = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
        // A left click with Alt held must also restore the default, like the double click.
        slider->mouseDown (mouseEvent (*slider, centre, centre, alt));
        slider->mouseUp (mouseEvent (*slider, centre, centre, {}));
        EXPECT_NEAR (defaultValue, parameter (row.id).getValue(), 1e-6f);
    }

    // The fine tune's default is the middle of its range.
    EXPECT_EQ (0.5, control<juce::Slider> (ParameterIds::masterfinetune)->getDoubleClickReturnValue());
}

TEST_F (PanelBinding, SwitchesSweepInTenPixelsPerPosition)
{
    const struct
    {
        const char* id;
        // Pixels of upward drag that move the switch from its first position to its last.
        int fullSweep;
    } switches[] = { { "dcopwmmode", 30 }, { "octavetranspose", 30 }, { "portamentomode", 30 }, { "filterenvelopemode", 20 }, { "vcamode", 20 } };

    for (const auto& s : switches)
    {
        SCOPED_TRACE (s.id);
        auto* knob = control<FilmStripKnob> (s.id);
        const juce::Point<float> start (7.0f, 35.0f);

        // A full sweep must reach 1, half a sweep 0.5: 30 and 15 pixels for a three-position
        // switch, 20 and 10 for a two-position one.
        for (const auto& [pixels, expected] : { std::pair { s.fullSweep, 1.0f }, std::pair { s.fullSweep / 2, 0.5f } })
        {
            hostSets (s.id, 0.0f);
            // The end point is above the start, since each switch is dragged upward from 0.
            drag (*knob, start, start.translated (0.0f, (float) -pixels));
            EXPECT_NEAR (expected, parameter (s.id).getValue(), 1e-6f) << pixels << " pixels";
        }
    }
}
