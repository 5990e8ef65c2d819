#pragma once

namespace harlune
{

/** What the engine needs of the host's transport: tempo, whether it plays,
    the time signature and the position in quarter notes. The processor fills
    it from the play head; fields the host does not report keep these values
    (a time signature of 0 means none). */
struct HostPosition
{
    double bpm = 120.0;
    bool isPlaying = false;
    int timeSigNumerator = 0;
    int timeSigDenominator = 0;
    double ppqPosition = 0.0;
};

} // namespace harlune
