#pragma once

// Runs the messages waiting on the JUCE message queue of the test's thread
// (the message thread, see TestMain.cpp).

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <thread>

namespace juce
{
// JUCE's own dispatch step (juce_linux_Messaging.cpp). The build does not
// permit modal loops, so MessageManager::runDispatchLoopUntil is missing,
// and runDispatchLoop can be stopped only once per process.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace harlune::test
{

/** Delivers every message posted so far (and any they post in turn). */
inline void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

/** Runs the message thread for a while, timers included. */
inline void runMessageThreadFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
    {
        dispatchPendingMessages();
        juce::Thread::sleep (1);
    }
}

/** Runs the message loop until done() holds or timeoutMs have passed;
    returns done(). What a test waits for on the message thread (a timer, a
    message from another thread) is waited for with this, never for a fixed
    time: a loaded machine may take far longer than it usually does. */
inline bool runMessagesUntil (const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done() && juce::Time::getMillisecondCounter() < end)
    {
        dispatchPendingMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return done();
}

} // namespace harlune::test
