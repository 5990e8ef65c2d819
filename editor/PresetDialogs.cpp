#include "editor/PresetDialogs.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harlune
{

namespace
{
    /** The folders an executable is looked for in: PATH's, or where PATH is
        unset the system's default path (/bin:/usr/bin), as execvp and the
        shell look. */
    std::string searchPath()
    {
        if (const char* path = std::getenv ("PATH"))
            return path;

        const auto size = confstr (_CS_PATH, nullptr, 0);
        if (size == 0)
            return {};
        std::string path (size, '\0');
        confstr (_CS_PATH, path.data(), size);
        path.resize (size - 1);
        return path;
    }

} // namespace

std::string findExecutable (const char* name)
{
    const auto path = searchPath();

    for (std::string_view rest (path);;)
    {
        const auto colon = rest.find (':');
        const auto folder = rest.substr (0, colon);

        if (! folder.empty() && folder.front() == '/')
        {
            auto candidate = std::string (folder) + "/" + name;
            struct stat info;
            if (stat (candidate.c_str(), &info) == 0 && S_ISREG (info.st_mode) && access (candidate.c_str(), X_OK) == 0)
                return candidate;
        }

        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix (colon + 1);
    }
}

namespace
{
    /** Closes every descriptor above 2. Between fork and exec, so only
        async-signal-safe calls: without close_range (kernels before 5.9) each
        descriptor up to the limit the parent read is closed in turn. */
    void closeDescriptorsAbove2 (long limit)
    {
        if (close_range (3, ~0u, 0) == 0)
            return;

        for (long fd = 3; fd < limit; ++fd)
            close ((int) fd);
    }

    /** The opener's standard streams: /dev/null, or where that could not be
        opened, the host's own. */
    void connectStandardStreams (int devNull)
    {
        if (devNull < 0)
            return;

        for (int fd = 0; fd <= 2; ++fd)
        {
            if (fd == devNull)
                fcntl (fd, F_SETFD, 0); // it was opened close-on-exec
            else
                dup2 (devNull, fd);
        }
    }

    /** Every signal to its default action and none blocked, so that the
        opener (and the file manager it starts) can be stopped and hears of a
        closed pipe. sigaction fails for the C library's own signals and for
        SIGKILL and SIGSTOP, which keep their defaults anyway. */
    void resetSignals()
    {
        struct sigaction defaultAction = {};
        defaultAction.sa_handler = SIG_DFL;
        sigemptyset (&defaultAction.sa_mask);
        for (int signal = 1; signal < NSIG; ++signal)
            sigaction (signal, &defaultAction, nullptr);

        sigset_t none;
        sigemptyset (&none);
        sigprocmask (SIG_SETMASK, &none, nullptr);
    }

    /** Opens the folder with the desktop's opener. Its path goes to the opener
        as an argument of its own, so no shell reads anything in it; the
        opener, and the file manager it may start, hold nothing of the host:
        no descriptor but the three standard ones, on /dev/null, every signal
        unblocked and at its default action. */
    void openWithDesktop (const juce::File& folder)
    {
        const auto opener = findExecutable ("xdg-open");
        if (opener.empty() || ! folder.exists())
            return;

        // Everything the children need is made here: after fork, in a host
        // with many threads, only async-signal-safe calls are allowed. The
        // standard streams are not the host's: a host's output going to a
        // pipe would not see its end while a file manager started from here
        // runs, and the host's terminal is none of the file manager's
        // business.
        auto path = folder.getFullPathName().toStdString();
        char* const argv[] = { const_cast<char*> (opener.c_str()), path.data(), nullptr };
        const long openMax = sysconf (_SC_OPEN_MAX);
        const long descriptorLimit = openMax > 0 ? openMax : 1L << 20;
        const int devNull = open ("/dev/null", O_RDWR | O_CLOEXEC);

        // No signal handler of the host runs in the children: the signals
        // stay blocked there until the grandchild has set every one back to
        // its default.
        sigset_t all, previous;
        sigfillset (&all);
        pthread_sigmask (SIG_SETMASK, &all, &previous);

        // The opener runs in a grandchild in a session of its own. Its parent
        // ends at once, so the host waits only a moment and keeps no zombie;
        // init adopts and reaps the opener. The grandchild does the slow
        // part, the descriptors' closing, after that.
        const auto child = fork();
        if (child == 0)
        {
            if (fork() == 0)
            {
                connectStandardStreams (devNull);
                closeDescriptorsAbove2 (descriptorLimit);
                setsid();
                resetSignals();
                execv (argv[0], argv);
                _exit (127);
            }
            _exit (0);
        }

        pthread_sigmask (SIG_SETMASK, &previous, nullptr);
        if (devNull >= 0)
            close (devNull);

        if (child > 0)
            while (waitpid (child, nullptr, 0) < 0 && errno == EINTR)
            {
            }
    }

    class SystemPresetDialogs final : public PresetDialogs
    {
    public:
        void chooseFile (const FileRequest& request, std::function<void (const juce::File&)> onChosen) override
        {
            using Browser = juce::FileBrowserComponent;

            int flags = 0;
            switch (request.kind)
            {
                case FileRequest::Kind::openFile: flags = Browser::openMode | Browser::canSelectFiles; break;
                case FileRequest::Kind::saveFile: flags = Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting; break;
                case FileRequest::Kind::openFolder: flags = Browser::openMode | Browser::canSelectDirectories; break;
            }

            // One dialog at a time; replacing the chooser closes an open one
            // without calling its callback.
            const auto onResult = [done = std::move (onChosen)] (const juce::FileChooser& fc)
            {
                if (const auto result = fc.getResult(); result != juce::File())
                    done (result);
            };

            chooser = std::make_unique<juce::FileChooser> (request.title, request.start, request.filter, true);
            chooser->launchAsync (flags, onResult);
        }

        void reportSaveFailure (const juce::File& file) override
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                    "The preset was not saved.",
                                                    "The file\n" + file.getFullPathName()
                                                        + "\ncould not be written. The folder may be read-only, or the disk full.\n"
                                                          "Choose another folder or free some space, then save again.");
        }

        void showFolder (const juce::File& folder) override
        {
            openWithDesktop (folder);
        }

    private:
        std::unique_ptr<juce::FileChooser> chooser;
    };

} // namespace

std::unique_ptr<PresetDialogs> createSystemPresetDialogs()
{
    return std::make_unique<SystemPresetDialogs>();
}

} // namespace harlune
