// Debian's clean-room VST 2.4 interface (fst-dev), adapted to three things
// JUCE expects of it.
//
// JUCE's host declares `struct AEffect` before it includes the interface,
// while fst names its effect structure _fstEffect and only typedefs AEffect to
// it; naming the structure AEffect makes the two declarations agree.
//
// fst declares the speaker arrangement's speaker list as a flexible array,
// while JUCE sizes its allocations for a list of eight built into the
// structure (it adds room only for channels beyond eight). With fst's type,
// JUCE's VST 2.4 host writes a stereo arrangement past the end of its heap
// block. The arrangement below keeps fst's field layout and restores the
// eight built-in entries the binary interface has.
//
// fst names some opcodes and constants before its authors have pinned their
// numbers down, and gives them placeholders meanwhile: numbers above 100000,
// or 0 for flags. Hosts send and read the binary interface's numbers, so
// with a placeholder the wrapper misses an opcode (effSetBypass: a host that
// leaves bypass to the plug-in got none), answers under a number no host
// uses or flags nothing. Each name the wrapper uses is moved out of fst's way
// while its header is read and defined below with the binary interface's
// number, on which public clean-room VST 2.4 headers agree. Names the
// wrapper does not use keep fst's placeholders. The build checks that no
// name the wrapper uses still has one (plugin/Vst2OpenNames.cmake).
#pragma once

// fst marks the names it has not pinned down yet as deprecated; that is a
// note to its own authors, not about this plug-in. The build's check turns
// the marks on to find them.
#ifndef HARLUNE_VST2_MARK_PLACEHOLDERS
#define FST_DONT_DEPRECATE_UNKNOWN 1
#endif
#define _fstEffect AEffect
#define VstSpeakerArrangement FstFlexibleSpeakerArrangement
#define effSetBypass fstPlaceholder_effSetBypass
#define effGetTailSize fstPlaceholder_effGetTailSize
#define effKeysRequired fstPlaceholder_effKeysRequired
#define effGetNumMidiInputChannels fstPlaceholder_effGetNumMidiInputChannels
#define effGetNumMidiOutputChannels fstPlaceholder_effGetNumMidiOutputChannels
#define audioMasterIOChanged fstPlaceholder_audioMasterIOChanged
#define audioMasterVendorSpecific fstPlaceholder_audioMasterVendorSpecific
#define audioMasterUpdateDisplay fstPlaceholder_audioMasterUpdateDisplay
#define kVstPinIsActive fstPlaceholder_kVstPinIsActive
#define kVstPinIsStereo fstPlaceholder_kVstPinIsStereo
#define kVstPinUseSpeaker fstPlaceholder_kVstPinUseSpeaker
#define kVstSmpte24fps fstPlaceholder_kVstSmpte24fps
#define kVstSmpte25fps fstPlaceholder_kVstSmpte25fps
#define kVstSmpte2997fps fstPlaceholder_kVstSmpte2997fps
#define kVstSmpte30fps fstPlaceholder_kVstSmpte30fps
#define kVstSmpte2997dfps fstPlaceholder_kVstSmpte2997dfps
#define kVstSmpte30dfps fstPlaceholder_kVstSmpte30dfps
#define kVstSmpteFilm16mm fstPlaceholder_kVstSmpteFilm16mm
#define kVstSmpteFilm35mm fstPlaceholder_kVstSmpteFilm35mm
#define kVstSmpte239fps fstPlaceholder_kVstSmpte239fps
#define kVstSmpte249fps fstPlaceholder_kVstSmpte249fps
#define kVstSmpte599fps fstPlaceholder_kVstSmpte599fps
#define kVstSmpte60fps fstPlaceholder_kVstSmpte60fps
#define kSpeakerArrStereoSurround fstPlaceholder_kSpeakerArrStereoSurround
#define kSpeakerArrStereoCenter fstPlaceholder_kSpeakerArrStereoCenter
#define kSpeakerArrStereoSide fstPlaceholder_kSpeakerArrStereoSide
#define kSpeakerArrStereoCLfe fstPlaceholder_kSpeakerArrStereoCLfe
#define kSpeakerArr30Cine fstPlaceholder_kSpeakerArr30Cine
#define kSpeakerArr30Music fstPlaceholder_kSpeakerArr30Music
#define kSpeakerArr31Cine fstPlaceholder_kSpeakerArr31Cine
#define kSpeakerArr31Music fstPlaceholder_kSpeakerArr31Music
#define kSpeakerArr40Cine fstPlaceholder_kSpeakerArr40Cine
#define kSpeakerArr40Music fstPlaceholder_kSpeakerArr40Music
#define kSpeakerArr41Cine fstPlaceholder_kSpeakerArr41Cine
#define kSpeakerArr41Music fstPlaceholder_kSpeakerArr41Music
#define kSpeakerArr50 fstPlaceholder_kSpeakerArr50
#define kSpeakerArr51 fstPlaceholder_kSpeakerArr51
#define kSpeakerArr60Cine fstPlaceholder_kSpeakerArr60Cine
#define kSpeakerArr60Music fstPlaceholder_kSpeakerArr60Music
#define kSpeakerArr61Cine fstPlaceholder_kSpeakerArr61Cine
#define kSpeakerArr61Music fstPlaceholder_kSpeakerArr61Music
#define kSpeakerArr70Cine fstPlaceholder_kSpeakerArr70Cine
#define kSpeakerArr70Music fstPlaceholder_kSpeakerArr70Music
#define kSpeakerArr71Cine fstPlaceholder_kSpeakerArr71Cine
#define kSpeakerArr71Music fstPlaceholder_kSpeakerArr71Music
#define kSpeakerArr80Cine fstPlaceholder_kSpeakerArr80Cine
#define kSpeakerArr80Music fstPlaceholder_kSpeakerArr80Music
#define kSpeakerArr81Cine fstPlaceholder_kSpeakerArr81Cine
#define kSpeakerArr81Music fstPlaceholder_kSpeakerArr81Music
#define kSpeakerC fstPlaceholder_kSpeakerC
#define kSpeakerLfe fstPlaceholder_kSpeakerLfe
#define kSpeakerLs fstPlaceholder_kSpeakerLs
#define kSpeakerRs fstPlaceholder_kSpeakerRs
#define kSpeakerLc fstPlaceholder_kSpeakerLc
#define kSpeakerRc fstPlaceholder_kSpeakerRc
#define kSpeakerS fstPlaceholder_kSpeakerS
#define kSpeakerSl fstPlaceholder_kSpeakerSl
#define kSpeakerSr fstPlaceholder_kSpeakerSr
#define kSpeakerTm fstPlaceholder_kSpeakerTm
#define kSpeakerTfl fstPlaceholder_kSpeakerTfl
#define kSpeakerTfc fstPlaceholder_kSpeakerTfc
#define kSpeakerTfr fstPlaceholder_kSpeakerTfr
#define kSpeakerTrl fstPlaceholder_kSpeakerTrl
#define kSpeakerTrc fstPlaceholder_kSpeakerTrc
#define kSpeakerTrr fstPlaceholder_kSpeakerTrr
#define kSpeakerLfe2 fstPlaceholder_kSpeakerLfe2
#include <pluginterfaces/fst/fst.h>
#undef effSetBypass
#undef effGetTailSize
#undef effKeysRequired
#undef effGetNumMidiInputChannels
#undef effGetNumMidiOutputChannels
#undef audioMasterIOChanged
#undef audioMasterVendorSpecific
#undef audioMasterUpdateDisplay
#undef kVstPinIsActive
#undef kVstPinIsStereo
#undef kVstPinUseSpeaker
#undef kVstSmpte24fps
#undef kVstSmpte25fps
#undef kVstSmpte2997fps
#undef kVstSmpte30fps
#undef kVstSmpte2997dfps
#undef kVstSmpte30dfps
#undef kVstSmpteFilm16mm
#undef kVstSmpteFilm35mm
#undef kVstSmpte239fps
#undef kVstSmpte249fps
#undef kVstSmpte599fps
#undef kVstSmpte60fps
#undef kSpeakerArrStereoSurround
#undef kSpeakerArrStereoCenter
#undef kSpeakerArrStereoSide
#undef kSpeakerArrStereoCLfe
#undef kSpeakerArr30Cine
#undef kSpeakerArr30Music
#undef kSpeakerArr31Cine
#undef kSpeakerArr31Music
#undef kSpeakerArr40Cine
#undef kSpeakerArr40Music
#undef kSpeakerArr41Cine
#undef kSpeakerArr41Music
#undef kSpeakerArr50
#undef kSpeakerArr51
#undef kSpeakerArr60Cine
#undef kSpeakerArr60Music
#undef kSpeakerArr61Cine
#undef kSpeakerArr61Music
#undef kSpeakerArr70Cine
#undef kSpeakerArr70Music
#undef kSpeakerArr71Cine
#undef kSpeakerArr71Music
#undef kSpeakerArr80Cine
#undef kSpeakerArr80Music
#undef kSpeakerArr81Cine
#undef kSpeakerArr81Music
#undef kSpeakerC
#undef kSpeakerLfe
#undef kSpeakerLs
#undef kSpeakerRs
#undef kSpeakerLc
#undef kSpeakerRc
#undef kSpeakerS
#undef kSpeakerSl
#undef kSpeakerSr
#undef kSpeakerTm
#undef kSpeakerTfl
#undef kSpeakerTfc
#undef kSpeakerTfr
#undef kSpeakerTrl
#undef kSpeakerTrc
#undef kSpeakerTrr
#undef kSpeakerLfe2
#undef VstSpeakerArrangement
#undef _fstEffect

// The binary interface's numbers, of the types fst gives their neighbours
// (the wrapper keeps host opcodes as AudioMasterOpcodesX, for one).

// Plug-in opcodes
constexpr t_fstPluginOpcode effSetBypass = (t_fstPluginOpcode) 44;
constexpr t_fstPluginOpcode effGetTailSize = (t_fstPluginOpcode) 52;
constexpr t_fstPluginOpcode effKeysRequired = (t_fstPluginOpcode) 57;
constexpr t_fstPluginOpcode effGetNumMidiInputChannels = (t_fstPluginOpcode) 78;
constexpr t_fstPluginOpcode effGetNumMidiOutputChannels = (t_fstPluginOpcode) 79;

// Host opcodes
constexpr t_fstHostOpcode audioMasterIOChanged = (t_fstHostOpcode) 13;
constexpr t_fstHostOpcode audioMasterVendorSpecific = (t_fstHostOpcode) 35;
constexpr t_fstHostOpcode audioMasterUpdateDisplay = (t_fstHostOpcode) 42;

// Pin flags
constexpr int kVstPinIsActive = 1;
constexpr int kVstPinIsStereo = 2;
constexpr int kVstPinUseSpeaker = 4;

// SMPTE frame rates
constexpr t_fstSmpteFrameRates kVstSmpte24fps = (t_fstSmpteFrameRates) 0;
constexpr t_fstSmpteFrameRates kVstSmpte25fps = (t_fstSmpteFrameRates) 1;
constexpr t_fstSmpteFrameRates kVstSmpte2997fps = (t_fstSmpteFrameRates) 2;
constexpr t_fstSmpteFrameRates kVstSmpte30fps = (t_fstSmpteFrameRates) 3;
constexpr t_fstSmpteFrameRates kVstSmpte2997dfps = (t_fstSmpteFrameRates) 4;
constexpr t_fstSmpteFrameRates kVstSmpte30dfps = (t_fstSmpteFrameRates) 5;
constexpr t_fstSmpteFrameRates kVstSmpteFilm16mm = (t_fstSmpteFrameRates) 6;
constexpr t_fstSmpteFrameRates kVstSmpteFilm35mm = (t_fstSmpteFrameRates) 7;
constexpr t_fstSmpteFrameRates kVstSmpte239fps = (t_fstSmpteFrameRates) 10;
constexpr t_fstSmpteFrameRates kVstSmpte249fps = (t_fstSmpteFrameRates) 11;
constexpr t_fstSmpteFrameRates kVstSmpte599fps = (t_fstSmpteFrameRates) 12;
constexpr t_fstSmpteFrameRates kVstSmpte60fps = (t_fstSmpteFrameRates) 13;

// Speaker arrangements and speakers
constexpr t_fstSpeakerArrangementType kSpeakerArrStereoSurround = (t_fstSpeakerArrangementType) 2;
constexpr t_fstSpeakerArrangementType kSpeakerArrStereoCenter = (t_fstSpeakerArrangementType) 3;
constexpr t_fstSpeakerArrangementType kSpeakerArrStereoSide = (t_fstSpeakerArrangementType) 4;
constexpr t_fstSpeakerArrangementType kSpeakerArrStereoCLfe = (t_fstSpeakerArrangementType) 5;
constexpr t_fstSpeakerArrangementType kSpeakerArr30Cine = (t_fstSpeakerArrangementType) 6;
constexpr t_fstSpeakerArrangementType kSpeakerArr30Music = (t_fstSpeakerArrangementType) 7;
constexpr t_fstSpeakerArrangementType kSpeakerArr31Cine = (t_fstSpeakerArrangementType) 8;
constexpr t_fstSpeakerArrangementType kSpeakerArr31Music = (t_fstSpeakerArrangementType) 9;
constexpr t_fstSpeakerArrangementType kSpeakerArr40Cine = (t_fstSpeakerArrangementType) 10;
constexpr t_fstSpeakerArrangementType kSpeakerArr40Music = (t_fstSpeakerArrangementType) 11;
constexpr t_fstSpeakerArrangementType kSpeakerArr41Cine = (t_fstSpeakerArrangementType) 12;
constexpr t_fstSpeakerArrangementType kSpeakerArr41Music = (t_fstSpeakerArrangementType) 13;
constexpr t_fstSpeakerArrangementType kSpeakerArr50 = (t_fstSpeakerArrangementType) 14;
constexpr t_fstSpeakerArrangementType kSpeakerArr51 = (t_fstSpeakerArrangementType) 15;
constexpr t_fstSpeakerArrangementType kSpeakerArr60Cine = (t_fstSpeakerArrangementType) 16;
constexpr t_fstSpeakerArrangementType kSpeakerArr60Music = (t_fstSpeakerArrangementType) 17;
constexpr t_fstSpeakerArrangementType kSpeakerArr61Cine = (t_fstSpeakerArrangementType) 18;
constexpr t_fstSpeakerArrangementType kSpeakerArr61Music = (t_fstSpeakerArrangementType) 19;
constexpr t_fstSpeakerArrangementType kSpeakerArr70Cine = (t_fstSpeakerArrangementType) 20;
constexpr t_fstSpeakerArrangementType kSpeakerArr70Music = (t_fstSpeakerArrangementType) 21;
constexpr t_fstSpeakerArrangementType kSpeakerArr71Cine = (t_fstSpeakerArrangementType) 22;
constexpr t_fstSpeakerArrangementType kSpeakerArr71Music = (t_fstSpeakerArrangementType) 23;
constexpr t_fstSpeakerArrangementType kSpeakerArr80Cine = (t_fstSpeakerArrangementType) 24;
constexpr t_fstSpeakerArrangementType kSpeakerArr80Music = (t_fstSpeakerArrangementType) 25;
constexpr t_fstSpeakerArrangementType kSpeakerArr81Cine = (t_fstSpeakerArrangementType) 26;
constexpr t_fstSpeakerArrangementType kSpeakerArr81Music = (t_fstSpeakerArrangementType) 27;
constexpr t_fstSpeakerArrangementType kSpeakerC = (t_fstSpeakerArrangementType) 3;
constexpr t_fstSpeakerArrangementType kSpeakerLfe = (t_fstSpeakerArrangementType) 4;
constexpr t_fstSpeakerArrangementType kSpeakerLs = (t_fstSpeakerArrangementType) 5;
constexpr t_fstSpeakerArrangementType kSpeakerRs = (t_fstSpeakerArrangementType) 6;
constexpr t_fstSpeakerArrangementType kSpeakerLc = (t_fstSpeakerArrangementType) 7;
constexpr t_fstSpeakerArrangementType kSpeakerRc = (t_fstSpeakerArrangementType) 8;
constexpr t_fstSpeakerArrangementType kSpeakerS = (t_fstSpeakerArrangementType) 9;
constexpr t_fstSpeakerArrangementType kSpeakerSl = (t_fstSpeakerArrangementType) 10;
constexpr t_fstSpeakerArrangementType kSpeakerSr = (t_fstSpeakerArrangementType) 11;
constexpr t_fstSpeakerArrangementType kSpeakerTm = (t_fstSpeakerArrangementType) 12;
constexpr t_fstSpeakerArrangementType kSpeakerTfl = (t_fstSpeakerArrangementType) 13;
constexpr t_fstSpeakerArrangementType kSpeakerTfc = (t_fstSpeakerArrangementType) 14;
constexpr t_fstSpeakerArrangementType kSpeakerTfr = (t_fstSpeakerArrangementType) 15;
constexpr t_fstSpeakerArrangementType kSpeakerTrl = (t_fstSpeakerArrangementType) 16;
constexpr t_fstSpeakerArrangementType kSpeakerTrc = (t_fstSpeakerArrangementType) 17;
constexpr t_fstSpeakerArrangementType kSpeakerTrr = (t_fstSpeakerArrangementType) 18;
constexpr t_fstSpeakerArrangementType kSpeakerLfe2 = (t_fstSpeakerArrangementType) 19;

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

static_assert (sizeof (VstSpeakerArrangement)
                   == sizeof (FstFlexibleSpeakerArrangement) + 8 * sizeof (VstSpeakerProperties),
               "the arrangement must keep fst's header layout");
