#!/usr/bin/env python3
"""Fails when the build's LV2 step writes the instrument's files into the
home folder of whoever builds.

    check_step_home.py <step command> <LV2 binary>

The step loads the plug-in, which unpacks its factory bank and writes its
settings file under HOME (.config/Veskworks). The step is run here as the
build runs it, with HOME set to a new, empty folder, on a copy of the binary
in a bundle folder of its own (the step writes the bundle's Turtle files
beside the binary, and the build's bundle must keep its finished ones).
Afterwards nothing of the instrument may be in that HOME; what other
libraries leave there (a dconf cache, say) is theirs.
"""

import os
import shutil
import subprocess
import sys
import tempfile


def instrument_files(home):
    """Paths under home that belong to the instrument."""
    found = []
    for folder, names, files in os.walk(home):
        for name in names + files:
            path = os.path.relpath(os.path.join(folder, name), home)
            if "veskworks" in path.lower() or "harlune" in path.lower():
                found.append(path)
    return sorted(found)


def main(step, binary):
    with tempfile.TemporaryDirectory(prefix="harlune-lv2-step-") as scratch:
        home = os.path.join(scratch, "home")
        bundle = os.path.join(scratch, "bundle.lv2")
        os.mkdir(home)
        os.mkdir(bundle)
        copy = os.path.join(bundle, os.path.basename(binary))
        shutil.copy2(binary, copy)

        # Where DISPLAY is unset the framework connects to ":0.0", which may
        # be the virtual display of a test running beside this one, and the
        # step dies with it when that test ends. A name no server can have
        # leaves the step without a display, as on a build machine.
        environment = dict(os.environ, HOME=home, DISPLAY="no-display")
        result = subprocess.run([step, copy], env=environment, stdin=subprocess.DEVNULL)
        if result.returncode != 0:
            print(f"the LV2 step failed with exit code {result.returncode}")
            return 1
        if not os.path.isfile(os.path.join(bundle, "dsp.ttl")):
            print("the LV2 step wrote no dsp.ttl")
            return 1

        written = instrument_files(home)
        if written:
            print("the LV2 step wrote into HOME:")
            for path in written[:20]:
                print("  " + path)
            if len(written) > 20:
                print(f"  ... and {len(written) - 20} more")
            return 1

    print("the LV2 step wrote nothing of the instrument into HOME")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
