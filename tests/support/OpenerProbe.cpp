// A stand-in for the desktop's opener in the tests of "Show Presets Folder...".
// It writes down what it was started with into "record" in the folder it was
// started from (argv[0]'s), whole or not at all: NUL-terminated fields, the
// argument count, each argument, then the open descriptors, the blocked and
// the ignored signals, and where descriptors 0, 1 and 2 lead.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string openDescriptors()
{
    std::vector<int> found;
    if (DIR* dir = opendir ("/proc/self/fd"))
    {
        const int own = dirfd (dir);
        while (const dirent* entry = readdir (dir))
            if (entry->d_name[0] != '.' && std::atoi (entry->d_name) != own)
                found.push_back (std::atoi (entry->d_name));
        closedir (dir);
    }
    std::sort (found.begin(), found.end());

    std::string text = "open:";
    for (const int fd : found)
        text += " " + std::to_string (fd);
    return text;
}

std::string signals (const char* label, bool (*holds) (int))
{
    std::string text = label;
    for (int sig = 1; sig < NSIG; ++sig)
        if (holds (sig))
            text += " " + std::to_string (sig);
    return text;
}

bool isBlocked (int sig)
{
    sigset_t mask;
    sigprocmask (SIG_BLOCK, nullptr, &mask);
    return sigismember (&mask, sig) == 1;
}

bool isIgnored (int sig)
{
    struct sigaction current = {};
    return sigaction (sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

std::string target (int fd)
{
    char buffer[4096];
    const auto length = readlink (("/proc/self/fd/" + std::to_string (fd)).c_str(), buffer, sizeof buffer);
    return std::to_string (fd) + " " + (length < 0 ? std::string ("closed") : std::string (buffer, (size_t) length));
}
} // namespace

int main (int argc, char** argv)
{
    // Read before anything here opens a file.
    std::vector<std::string> fields { std::to_string (argc - 1) };
    fields.insert (fields.end(), argv + 1, argv + argc);
    fields.push_back (openDescriptors());
    fields.push_back (signals ("blocked:", isBlocked));
    fields.push_back (signals ("ignored:", isIgnored));
    for (int fd = 0; fd <= 2; ++fd)
        fields.push_back (target (fd));

    const std::string self (argv[0]);
    const auto record = self.substr (0, self.rfind ('/') + 1) + "record";
    {
        std::ofstream out (record + ".part", std::ios::binary);
        for (const auto& field : fields)
            out << field << '\0';
        if (! out.flush())
            return 1;
    }
    return std::rename ((record + ".part").c_str(), record.c_str()) == 0 ? 0 : 1;
}
