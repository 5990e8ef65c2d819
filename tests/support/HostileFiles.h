#pragma once

// Names that promise a file and lead somewhere else: a pipe nobody writes to,
// a link to a device that never ends, a file of gigabytes. Built in the
// tests' own folders, and run on a thread with a deadline, since the faults
// they catch are hangs and crashes.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harlune::test
{

/** A named pipe at file, which nothing ever writes to. */
inline bool makePipe (const juce::File& file)
{
    return file.getParentDirectory().createDirectory() && ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

/** A link at file to /dev/zero, which reads without end. */
inline bool makeEndlessLink (const juce::File& file)
{
    return file.getParentDirectory().createDirectory() && juce::File ("/dev/zero").createSymbolicLink (file, true);
}

/** Writes bytes into a file at a path given as bytes, the folders on its way
    included: names that no juce::File can hold, such as ones that are not
    UTF-8. */
inline void writeRawFile (const std::string& path, const std::string& bytes)
{
    for (auto slash = path.find ('/', 1); slash != std::string::npos; slash = path.find ('/', slash + 1))
        ::mkdir (path.substr (0, slash).c_str(), 0755);

    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        ADD_FAILURE() << "cannot write " << path;
        return;
    }
    EXPECT_EQ ((ssize_t) bytes.size(), ::write (fd, bytes.data(), bytes.size())) << path;
    ::close (fd);
}

/** A regular file of the given size that takes no room on the disk. */
inline bool makeSparseFile (const juce::File& file, juce::int64 bytes)
{
    return file.create() && ::truncate (file.getFullPathName().toRawUTF8(), (off_t) bytes) == 0;
}

/** Runs fn on a thread of its own and returns its result. A hang never
    returns, so after a generous deadline the whole test program stops with
    a failure instead. stackBytes, when given, is the thread's stack size:
    some hosts build plug-ins on threads with small stacks. */
template <typename Fn>
auto returnsInTime (Fn&& fn, size_t stackBytes = 0)
{
    using Result = decltype (fn());
    std::packaged_task<Result()> task (std::forward<Fn> (fn));
    auto result = task.get_future();

    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    if (stackBytes > 0)
        pthread_attr_setstacksize (&attributes, stackBytes);

    pthread_t thread;
    const auto run = [] (void* p) -> void*
    {
        (*static_cast<std::packaged_task<Result()>*> (p))();
        return nullptr;
    };
    if (pthread_create (&thread, &attributes, run, &task) != 0)
    {
        std::fprintf (stderr, "Could not start a thread\n");
        std::_Exit (1);
    }
    pthread_attr_destroy (&attributes);

    if (result.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
    {
        std::fprintf (stderr, "A call did not return within 30 s\n");
        std::_Exit (1);
    }

    pthread_join (thread, nullptr);
    return result.get();
}

} // namespace harlune::test
