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

    /** Runs the message loop until the button goes dark; the milliseconds that took.
    The framework's timer thread ticks at least every 100 ms and counts a new
    countdown from its last tick, so a 200 ms timer may fire up to 100 ms
    early: only coarse lower bounds are checked. */
    juce::uint32 millisecondsUntilDark (juce::Button& button)
    {
        const auto start = juce::Time::getMillisecondCounter();
        EXPECT_TRUE (test::runMessagesUntil ([&]
                                             { return ! button.getToggleState(); }));
        return juce::Time::getMillisecondCounter() - start;
    }

    TEST (MomentaryFlash, ClickLightsTheButtonAndTheFlashEndsUnannounced)
    {
        for (const auto& kind : kinds)
        {
            SCOPED_TRACE (kind.name);
            Watched watched (kind, true);
            auto& button = watched.button;
            auto& heard = watched.heard;

            click (*button);
            EXPECT_TRUE (button->getToggleState());
            EXPECT_EQ (heard.statesAtClick, std::vector<bool> { true });
            EXPECT_EQ (button->getTimerInterval(), 200);
            const auto messagesAtClick = heard.stateMessages;

            EXPECT_GE (millisecondsUntilDark (*button), 90u);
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
            Watched watched (kind, true);
            auto& button = watched.button;
            auto& heard = watched.heard;

            click (*button);
            // 180 ms into the flash the second click: without a fresh start the
            // flash would end within about 20 ms of it.
            juce::Thread::sleep (180);
            click (*button);

            EXPECT_TRUE (button->getToggleState());
            EXPECT_EQ (heard.statesAtClick, (std::vector<bool> { true, true }));
            EXPECT_GE (millisecondsUntilDark (*button), 60u);
            EXPECT_EQ (heard.statesAtClick.size(), 2u);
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
