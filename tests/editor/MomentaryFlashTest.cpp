// The buttons' click behaviour: momentary buttons flash for 200 ms and never
// announce the return to off; the others toggle with every click.

#include "EditorTestSupport.h"
#include "editor/ImageToggleButton.h"
#include "editor/QelArrowButton.h"
#include "editor/QelButton.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace harlune
{
namespace
{

    // What the button's listeners hear.
    struct Recorder : juce::Button::Listener
    {
        void buttonClicked (juce::Button* b) override { statesAtClick.push_back (b->getToggleState()); }
        void buttonStateChanged (juce::Button*) override { ++stateMessages; }

        std::vector<bool> statesAtClick;
        int stateMessages = 0;
    };

    struct Kind
    {
        const char* name;
        std::function<std::unique_ptr<MomentaryButton> (bool momentary)> make;
    };

    // Each button set up the way the panel and the preset bar set them up; the
    // arrows are always momentary.
    const Kind kinds[] = {
        { "text button", [] (bool momentary)
          {
              auto b = std::make_unique<QelButton>();
              b->initialise ("PANIC", momentary);
              return std::unique_ptr<MomentaryButton> (std::move (b));
          } },
        { "LED button", [] (bool momentary)
          {
              auto b = std::make_unique<ImageToggleButton>();
              b->setWantsKeyboardFocus (false);
              b->momentary = momentary;
              b->setClickingTogglesState (true);
              return std::unique_ptr<MomentaryButton> (std::move (b));
          } },
        { "arrow button", [] (bool)
          {
              auto b = std::make_unique<QelArrowButton>();
              b->initialise (true);
              b->setToggleState (false, juce::dontSendNotification);
              return std::unique_ptr<MomentaryButton> (std::move (b));
          } },
    };

    // A button of one kind with a recorder listening to it.
    struct Watched
    {
        Watched (const Kind& kind, bool momentary)
            : button (kind.make (momentary))
        {
            button->addListener (&heard);
        }

        ~Watched() { button->removeListener (&heard); }

        std::unique_ptr<MomentaryButton> button;
        Recorder heard;
    };

    void click (juce::Button& button)
    {
        button.triggerClick();
        test::dispatchPendingMessages();
    }

    /* The flash is timed against timers of the test's own, not the clock.
       The framework's timer thread takes the same elapsed time off every
       running timer at each of its ticks, and a timer's countdown starts
       whole when it is started or restarted; the message thread calls the
       timers that have run out in the order of what they have left. So of
       two timers the one with less left always runs out first, however late
       the timer thread ticks or the messages are delivered, while the clock
       promises nothing on a loaded machine: a tick that comes late takes
       time that passed before a timer started off it too. */

    /** A timer that runs out once. */
    struct OneShot final : juce::Timer
    {
        ~OneShot() override { stopTimer(); }

        void timerCallback() override
        {
            stopTimer();
            ranOut = true;
            if (onRunOut)
                onRunOut();
        }

        std::function<void()> onRunOut;
        bool ranOut = false;
    };

    constexpr int flash = MomentaryButton::flashMilliseconds;

    TEST (MomentaryFlash, ClickLightsTheButtonAndTheFlashEndsUnannounced)
    {
        for (const auto& kind : kinds)
        {
            SCOPED_TRACE (kind.name);
            Watched watched (kind, true);
            auto& button = watched.button;
            auto& heard = watched.heard;

            // The flash outlasts a timer 1 ms shorter started before the
            // click and ends before one 1 ms longer started after it.
            OneShot shorter, longer;
            bool litWhenShorterRanOut = false, litWhenLongerRanOut = true;
            shorter.onRunOut = [&]
            { litWhenShorterRanOut = button->getToggleState(); };
            longer.onRunOut = [&]
            { litWhenLongerRanOut = button->getToggleState(); };

            shorter.startTimer (flash - 1);
            click (*button);
            longer.startTimer (flash + 1);

            EXPECT_TRUE (button->getToggleState());
            EXPECT_EQ (heard.statesAtClick, std::vector<bool> { true });
            EXPECT_EQ (button->getTimerInterval(), flash);
            const auto messagesAtClick = heard.stateMessages;

            ASSERT_TRUE (test::runMessagesUntil ([&]
                                                 { return shorter.ranOut && longer.ranOut; }));
            EXPECT_TRUE (litWhenShorterRanOut);
            EXPECT_FALSE (litWhenLongerRanOut);
            EXPECT_FALSE (button->getToggleState());
            EXPECT_FALSE (button->isTimerRunning());
            EXPECT_EQ (heard.statesAtClick.size(), 1u);
            EXPECT_EQ (heard.stateMessages, messagesAtClick);
        }
    }

    TEST (MomentaryFlash, ASecondClickDuringTheFlashKeepsItLitAndStartsThe200msAgain)
    {
        for (const auto& kind : kinds)
        {
            SCOPED_TRACE (kind.name);

            // A reference timer 1 ms longer than the flash, started after the
            // first click, runs out after that click's flash would have
            // ended, and before a flash started again at least 2 ms later.
            // An attempt counts only when the second click came inside the
            // first flash, which a message thread held up for some 100 ms
            // can miss: a timer 1 ms shorter started before the first click
            // must still be running then.
            bool decided = false;
            for (int attempt = 0; attempt < 10 && ! decided; ++attempt)
            {
                Watched watched (kind, true);
                auto& button = watched.button;
                auto& heard = watched.heard;

                OneShot shorter, reference, twoMilliseconds;
                size_t clicksWhenShorterRanOut = 0;
                bool litWhenReferenceRanOut = false;
                shorter.onRunOut = [&]
                { clicksWhenShorterRanOut = heard.statesAtClick.size(); };
                reference.onRunOut = [&]
                { litWhenReferenceRanOut = button->getToggleState(); };

                shorter.startTimer (flash - 1);
                click (*button);
                reference.startTimer (flash + 1);
                twoMilliseconds.startTimer (2);
                ASSERT_TRUE (test::runMessagesUntil ([&]
                                                     { return twoMilliseconds.ranOut; }));
                click (*button);

                EXPECT_TRUE (button->getToggleState());
                EXPECT_EQ (heard.statesAtClick, (std::vector<bool> { true, true }));

                ASSERT_TRUE (test::runMessagesUntil ([&]
                                                     { return reference.ranOut && ! button->getToggleState(); }));
                EXPECT_EQ (heard.statesAtClick.size(), 2u);

                // The shorter timer has run out by now, before the reference.
                decided = clicksWhenShorterRanOut == 2;
                if (decided)
                {
                    EXPECT_TRUE (litWhenReferenceRanOut) << "the second click did not start the flash again";
                }
            }
            EXPECT_TRUE (decided) << "no second click came inside a flash in ten attempts";
        }
    }

    TEST (MomentaryFlash, WithoutMomentaryEveryClickTogglesAndIsHeard)
    {
        for (const auto& kind : kinds)
        {
            if (juce::String (kind.name) == "arrow button")
                continue;

            SCOPED_TRACE (kind.name);
            Watched watched (kind, false);
            auto& button = watched.button;
            auto& heard = watched.heard;

            for (int i = 0; i < 3; ++i)
                click (*button);

            EXPECT_EQ (heard.statesAtClick, (std::vector<bool> { true, false, true }));
            EXPECT_TRUE (button->getToggleState());
            EXPECT_FALSE (button->isTimerRunning());
        }
    }

} // namespace
} // namespace harlune
