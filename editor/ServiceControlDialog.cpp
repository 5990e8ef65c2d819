/*
 * Builds the voice-tuning dialog: up to twelve rows, one per voice tuning, each with five knobs
 * and an LCD. A single table, knobBindings, ties the i-th knob of a row to a position, a raw
 * field, a setter and a derived field, so knobs() and the table must keep the same order. A knob
 * move calls the setter and reads the derived value under the processor's callback lock, then
 * shows it. refreshFromVoices goes the other way, copying each tuning under the same lock and then
 * setting the knobs silently. OK detaches the dialog from its parent panel and clears the engine's
 * service mode.
 */
#include "editor/ServiceControlDialog.h"

#include "engine/VoiceTuning.h"
#include "processor/QelCore.h"

#include <algorithm>

namespace harlune
{

namespace
{
    // The five knobs of a row, in the order of ServiceControlEntry::knobs:
    // where each sits, which raw value it sets and which derived value its
    // LCD shows (offsets as they are, factors in per cent).
    struct KnobBinding
    {
        const char* name;
        int x;
        // Read by refreshFromVoices to place the knob.
        float VoiceTuning::*raw;
        // Called with the knob's value; the field read back through derived right after it is what
        // the LCD shows.
        void (VoiceTuning::*set) (float) noexcept;
        float VoiceTuning::*derived;
        // True for the three envelope factors, shown times 100 with one decimal.
        bool inPercent;
    };

    // Cutoff and Tune sit left of the LCD, the three envelope knobs right of it.
    const KnobBinding knobBindings[] = {
        { "Cutoff", 120, &VoiceTuning::cutoff, &VoiceTuning::setCutoff, &VoiceTuning::cutoffOffset, false },
        { "Tune", 170, &VoiceTuning::detune, &VoiceTuning::setDetune, &VoiceTuning::detuneOffset, false },
        { "Attack", 290, &VoiceTuning::attack, &VoiceTuning::setAttack, &VoiceTuning::attackFactor, true },
        { "Decay", 340, &VoiceTuning::decay, &VoiceTuning::setDecay, &VoiceTuning::decayFactor, true },
        { "Rel", 390, &VoiceTuning::release, &VoiceTuning::setRelease, &VoiceTuning::releaseFactor, true },
    };
} // namespace

ServiceControlEntry::~ServiceControlEntry() = default;

void ServiceControlEntry::initialise (int number, VoiceTuning* t, const juce::CriticalSection& writeLock)
{
    tuning = t;
    voiceNumber = number;
    lock = &writeLock;

    // The hover texts go into hoverLabel, which the row does not show: the
    // LCD already shows the exact value of the knob being turned.
    infoLabel = std::make_unique<QelInfoLabel> (&hoverLabel, 2);

    // The LCD fills the gap between the Tune knob at x 170 and the Attack knob at x 290.
    valueDisplay.setBounds (205, 9, 80, 22);
    valueDisplay.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (valueDisplay);

    // Index i of knobs() is paired with knobBindings[i], so both must list cutoff, tune, attack,
    // decay, release in that order.
    const auto all = knobs();
    for (size_t i = 0; i < all.size(); ++i)
    {
        auto& knob = *all[i];
        const auto x = knobBindings[i].x;
        knob.initialise (infoLabel.get(), knobBindings[i].name);
        knob.showArc = false;
        knob.setBounds (x, 1, 60, 54);
        knob.addListener (this);
        knob.bipolar = true;
        // Double-click resets to 0.5, the centre of a bipolar knob.
        knob.setDoubleClickReturnValue (true, 0.5);
        knob.setBounds (x, 1, 37, 37);
        addAndMakeVisible (knob);
    }

    repaint();
}

void ServiceControlEntry::sliderValueChanged (juce::Slider* slider)
{
    juce::String display;

    const auto all = knobs();
    // Pointer comparison finds the knob's index; a slider not in this row leaves display empty and
    // so clears the LCD.
    if (const auto found = std::find (all.begin(), all.end(), slider); found != all.end())
    {
        const auto& binding = knobBindings[found - all.begin()];
        const auto v = (float) slider->getValue();
        float derived = 0.0f;
        {
            // The voices read the entry every sample.
            const juce::ScopedLock sl (*lock);
            (tuning->*binding.set) (v);
            derived = tuning->*binding.derived;
        }

        // E.g. a derived factor of 1.05 shows "105.0 %", an offset of 0.0123 shows "0.0123".
        display = binding.inPercent ? juce::String (derived * 100.0f, 1) + " %" : juce::String (derived, 4);
    }

    valueDisplay.setText (display, juce::dontSendNotification);
}

void ServiceControlEntry::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff565656));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    paintVoiceNumber (g, juce::String (voiceNumber));
}

void ServiceControlEntry::paintVoiceNumber (juce::Graphics& g, const juce::String& number)
{
    // Larger than the row: a big faint figure behind the row's left end.
    g.setColour (juce::Colour (0x7f8c8b32));
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 50.0f, juce::Font::bold));
    g.drawText (number, juce::Rectangle<float> (10.0f, 0.0f, (float) getWidth(), (float) getHeight()),
                juce::Justification::left, false);
}

//==============================================================================
ServiceControlDialog::ServiceControlDialog (juce::Component& parent, QelCore& c)
{
    initialise (parent, c);
}

ServiceControlDialog::~ServiceControlDialog() = default;

void ServiceControlDialog::initialise (juce::Component& parent, QelCore& c)
{
    parentPanel = &parent;
    processor = &c;
    // Insets the box drawn in paint by 10 pixels on each side.
    margin = 10;
    setSize (500, 400);

    textLabel.setText ("Service Control / Voice Tuning\nYou maybe play a chord to tune it by ear.",
                       juce::dontSendNotification);
    textLabel.setBounds (margin + 10, margin + 10, 380, 50);
    addAndMakeVisible (textLabel);

    okButton.initialise ("OK", true);
    // Centred, 50 pixels above the bottom: x 210, y 350 in the 500 x 400 dialog.
    okButton.setBounds (getWidth() / 2 - 40, getHeight() - 50, 80, 20);
    okButton.setToggleState (false, juce::dontSendNotification);
    okButton.addListener (this);
    addAndMakeVisible (okButton);

    auto& tunings = *c.getVoiceTuningList();
    // Capped at the array's 12 rows even if the list holds more.
    numRows = juce::jmin ((int) VoiceTuningList::count, maxRows);
    for (int i = 0; i < numRows; ++i)
    {
        auto& row = rows[(size_t) i];
        // Rows are 38 tall on a 39-pixel pitch, so one pixel separates them: row 0 at y 76, row 1
        // at y 115.
        row.setBounds (26, 76 + 39 * i, getWidth() - 52, 38);
        // Row i edits tuning i and is labelled i + 1; all rows share the callback lock.
        row.initialise (i + 1, &tunings[i], c.getCallbackLock());
        addAndMakeVisible (row);
    }

    // Needs the parent's size: on the 796 x 553 panel the centre is 398, 276.
    setCentrePosition (parent.getWidth() / 2, parent.getHeight() / 2);
}

void ServiceControlDialog::refreshFromVoices()
{
    // A host may restore state (and with it the voice tunings) on another
    // thread; it writes them under the callback lock.
    std::array<VoiceTuning, maxRows> copies;
    {
        // All rows are copied in one pass under the lock, so each row sees a whole tuning, and the
        // knobs are set only after the lock is released.
        const juce::ScopedLock sl (processor->getCallbackLock());
        for (int i = 0; i < numRows; ++i)
            copies[(size_t) i] = *rows[(size_t) i].tuning;
    }

    for (int i = 0; i < numRows; ++i)
    {
        // Set without notification, so sliderValueChanged does not run and each LCD keeps the text
        // of the knob moved last.
        const auto all = rows[(size_t) i].knobs();
        for (size_t k = 0; k < all.size(); ++k)
            all[k]->setValue (copies[(size_t) i].*knobBindings[k].raw, juce::dontSendNotification);
    }
}

void ServiceControlDialog::buttonClicked (juce::Button* button)
{
    if (button != &okButton)
        return;

    // Only detaches it; the panel's unique_ptr keeps owning it, so SC can show the same dialog
    // again.
    parentPanel->removeChildComponent (parentPanel->getIndexOfChildComponent (this));
    parentPanel->repaint();
    // With service mode off, the panel's timer stops refreshing the knobs.
    processor->getSynthParams()->serviceMode = false;
}

void ServiceControlDialog::paint (juce::Graphics& g)
{
    const auto m = (float) margin;
    // The 500 x 400 bounds less the margin on each side: a 480 x 380 box at 10, 10.
    const juce::Rectangle<float> box (m, m, (float) getWidth() - 2.0f * m, (float) getHeight() - 2.0f * m);

    g.setColour (juce::Colour (0xff121212));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (juce::Colour (0xffffffff));
    g.drawRoundedRectangle (box, 5.0f, 1.0f);
}

} // namespace harlune
