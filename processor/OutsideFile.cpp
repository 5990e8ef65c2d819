#include "processor/OutsideFile.h"

#include "processor/OutsideText.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace harlune
{

std::atomic<OutsideReadFault> outsideReadFault { nullptr };

std::optional<juce::String> readOutsideTextFile (const juce::File& file, juce::int64 maxBytes)
{
    auto outcome = readOutsideFile (file, maxBytes);
    if (outcome.verdict != OutsideRead::Verdict::read)
        return std::nullopt;
    return std::move (outcome.text);
}

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC

namespace
{
    bool isRegularOfAtMost (const struct stat& info, juce::int64 maxBytes)
    {
        return S_ISREG (info.st_mode) && (juce::int64) info.st_size <= maxBytes;
    }

    /** A file descriptor, closed when it goes. */
    struct Descriptor
    {
        explicit Descriptor (int descriptor) : fd (descriptor) {}
        ~Descriptor()
        {
            if (fd >= 0)
                ::close (fd);
        }

        const int fd;

        JUCE_DECLARE_NON_COPYABLE (Descriptor)
    };
}

bool isRegularFileOfAtMost (const juce::File& file, juce::int64 maxBytes)
{
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && isRegularOfAtMost (info, maxBytes);
}

namespace
{
    /** Whether a test has the call fail; errno then holds what with. */
    bool failsFromOutside (OutsideReadCall call)
    {
        const auto fault = outsideReadFault.load (std::memory_order_relaxed);
        const int error = fault != nullptr ? fault (call) : 0;
        if (error == 0)
            return false;
        errno = error;
        return true;
    }

    /** What stands at a path that could not be opened, as far as it can be
        told without a descriptor. The open may have failed for want of one,
        or of memory, or on a network home that timed out: none of that makes
        a regular file any less good, so one is refused only for its size. */
    OutsideRead::Verdict judgeUnopened (const char* path, juce::int64 maxBytes)
    {
        using Verdict = OutsideRead::Verdict;
        struct stat info;
        if (::stat (path, &info) == 0)
            return isRegularOfAtMost (info, maxBytes) ? Verdict::failed : Verdict::refused;

        // A link that leads nowhere or into a loop is no file either; a
        // name that lstat cannot look at (EACCES, EIO) tells nothing.
        if (errno != ENOENT && errno != ELOOP)
            return Verdict::failed;
        if (::lstat (path, &info) != 0)
            return errno == ENOENT ? Verdict::missing : Verdict::failed;
        return S_ISLNK (info.st_mode) ? Verdict::refused : Verdict::failed;
    }
}

OutsideRead readOutsideFile (const juce::File& file, juce::int64 maxBytes)
{
    using Verdict = OutsideRead::Verdict;

    // Without O_NONBLOCK, opening a pipe waits for a writer. What was opened
    // is then judged by what it is, not by the name, which may have changed
    // in between.
    const auto* path = file.getFullPathName().toRawUTF8();
    const Descriptor descriptor (failsFromOutside (OutsideReadCall::open) ? -1 : ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (descriptor.fd < 0)
        return { judgeUnopened (path, maxBytes), {} };

    struct stat info;
    if (failsFromOutside (OutsideReadCall::fstat) || ::fstat (descriptor.fd, &info) != 0)
        return { Verdict::failed, {} };
    if (! isRegularOfAtMost (info, maxBytes))
        return { Verdict::refused, {} };

    // Reads one byte beyond the limit, in case the file has grown since.
    juce::MemoryBlock bytes ((size_t) info.st_size + 1);
    size_t size = 0;
    for (;;)
    {
        if (size == bytes.getSize())
        {
            if ((juce::int64) size > maxBytes)
                return { Verdict::refused, {} };
            bytes.setSize (size + 4096);
        }

        const auto got = failsFromOutside (OutsideReadCall::read) ? -1 : ::read (descriptor.fd, static_cast<char*> (bytes.getData()) + size, bytes.getSize() - size);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return { Verdict::failed, {} };
        }
        if (got == 0)
            break;
        size += (size_t) got;
    }

    if ((juce::int64) size > maxBytes)
        return { Verdict::refused, {} };

    return { Verdict::read, textFromOutside (bytes.getData(), size) };
}

bool nothingStandsAt (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 && errno == ENOENT;
}

std::optional<EntryIdentity> identityOfEntry (const juce::File& file)
{
    struct stat info;
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    return EntryIdentity { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino };
}

bool renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto* source = from.getFullPathName().toRawUTF8();
    const auto* target = to.getFullPathName().toRawUTF8();
#if JUCE_LINUX
    if (::renameat2 (AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    return nothingStandsAt (to) && ::rename (source, target) == 0;
}

#else

// Elsewhere only the size is checked; the platforms built here are the ones
// above.
bool isRegularFileOfAtMost (const juce::File& file, juce::int64 maxBytes)
{
    return file.existsAsFile() && file.getSize() <= maxBytes;
}

OutsideRead readOutsideFile (const juce::File& file, juce::int64 maxBytes)
{
    using Verdict = OutsideRead::Verdict;
    if (! file.exists())
        return { Verdict::missing, {} };
    if (! isRegularFileOfAtMost (file, maxBytes))
        return { Verdict::refused, {} };

    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return { Verdict::failed, {} };

    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t) maxBytes + 1);
    if ((juce::int64) bytes.getSize() > maxBytes)
        return { Verdict::refused, {} };

    return { Verdict::read, textFromOutside (bytes.getData(), bytes.getSize()) };
}

bool nothingStandsAt (const juce::File& file)
{
    return ! file.exists();
}

std::optional<EntryIdentity> identityOfEntry (const juce::File& file)
{
    if (! file.exists())
        return std::nullopt;
    return EntryIdentity { 0, file.getFileIdentifier() };
}

bool renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    return nothingStandsAt (to) && from.moveFileTo (to);
}

#endif

namespace
{
    bool writeText (const juce::File& file, const juce::String& text, const char* newLine, bool durable)
    {
        juce::int64 written = 0;
        {
            juce::FileOutputStream out (file);
            if (out.failedToOpen() || ! out.setPosition (0) || ! out.truncate().wasOk()
                || ! out.writeText (text, false, false, newLine))
                return false;

            // flush() also waits for the disk.
            if (durable)
                out.flush();
            if (out.getStatus().failed())
                return false;

            written = out.getPosition();
        }

        // The stream writes its last buffer when it closes and reports
        // nothing then; a full disk shows in the size.
        return file.getSize() == written;
    }
}

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC

namespace
{
    bool writeNewFile (const char* path, const char* data, size_t size)
    {
        // Never written through a link, nor into a file that is open
        // elsewhere: something of that name is replaced by a new file.
        constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::open (path, flags, 0644);
        if (fd < 0 && errno == EEXIST && ::unlink (path) == 0)
            fd = ::open (path, flags, 0644);
        if (fd < 0)
            return false;

        while (size > 0)
        {
            const auto written = ::write (fd, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break; // a full disk, a file size limit
            data += written;
            size -= (size_t) written;
        }

        // close() can report a write that failed late, on a network share.
        return ::close (fd) == 0 && size == 0;
    }
}

bool writeTextFile (const juce::File& file, const juce::String& text, const char* newLine)
{
    // The bytes the framework's stream writes, without its flush: that
    // waits for the disk, and a caller that writes many files makes them
    // durable at once, or not at all.
    juce::MemoryOutputStream bytes;
    return bytes.writeText (text, false, false, newLine)
           && writeNewFile (file.getFullPathName().toRawUTF8(), static_cast<const char*> (bytes.getData()), bytes.getDataSize());
}

#else

bool writeTextFile (const juce::File& file, const juce::String& text, const char* newLine)
{
    return writeText (file, text, newLine, false);
}

#endif

bool replaceFileWithText (const juce::File& file, const juce::String& text, const char* newLine)
{
    // Durable before it takes the old file's place: after a crash the name
    // holds the old file or the new one, never an empty one.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    return writeText (temporary.getFile(), text, newLine, true) && temporary.overwriteTargetFileWithTemporary();
}

} // namespace harlune
