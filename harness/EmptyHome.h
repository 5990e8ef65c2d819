#pragma once

// Every test and benchmark process runs with its own empty HOME, so that no
// run ever reads or writes a developer's or user's real settings and presets
// (the processor unpacks its factory bank into HOME on first start).

#include <cstdlib>
#include <filesystem>
#include <string>

namespace harlune::test
{

/** Points HOME at a new, empty folder under /tmp and removes the folder
    again in the destructor. */
class EmptyHome
{
public:
    /** kind names the folder: /tmp/harlune-<kind>-home-XXXXXX. */
    explicit EmptyHome (const std::string& kind)
    {
        std::string pattern = "/tmp/harlune-" + kind + "-home-XXXXXX";
        if (mkdtemp (pattern.data()) == nullptr)
            return;

        folder = pattern;
        setenv ("HOME", folder.c_str(), 1);
    }

    ~EmptyHome()
    {
        std::error_code ignored;
        if (! folder.empty())
            std::filesystem::remove_all (folder, ignored);
    }

    /** False if the folder could not be made; HOME is then unchanged. */
    bool isReady() const noexcept { return ! folder.empty(); }

private:
    std::string folder;

    EmptyHome (const EmptyHome&) = delete;
    EmptyHome& operator= (const EmptyHome&) = delete;
};

} // namespace harlune::test
