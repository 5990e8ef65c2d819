#!/usr/bin/env python3
"""Writes the instrument's factory bank, resources/FactoryBank.xml.

    python3 make_factory_bank.py           write the bank next to this script
    python3 make_factory_bank.py --check   compare it instead; exit 1 on a difference

Every program is a name plus the knob positions that differ from its
category's base patch, which in turn differs from the global BASE patch.
Values are the normalised parameter values (0..1) the host sees; the notes
below say what they do to the sound, so a patch can be read and tuned here.

What the knobs do (note C4 = MIDI 60, 44.1 kHz):

  filtercutoff      u = cutoff + keyboard follow + envelope + LFO; one
                    semitone per 1/180 of u. 0.20 = 78 Hz, 0.25 = 132 Hz,
                    0.30 = 222 Hz, 0.35 = 375 Hz, 0.40 = 630 Hz,
                    0.45 = 1.06 kHz, 0.50 = 1.8 kHz, 0.60 = 5 kHz, 0.70 = 14 kHz
  filterkeyboardvalue  how far u follows the key around C4: 0.5 = 38 %,
                    0.7 = 64 %, from 0.91 on 100 %
  filterresonance   0.5 moderate, 0.8 strong, 1.0 self-oscillates
  filterenvelopevalue  envelope sweep added to u at full envelope:
                    0.2 = +14 semitones, 0.25 = +23, 0.3 = +33, 0.4 = +52,
                    0.5 = +67, 0.7 = +100; filterenvelopemode 0 sweeps down
  controlvelocityenvelope  extra sweep of velocity x value in u (0.1 at full
                    velocity = +18 semitones)
  filtermodulationvalue  LFO on the cutoff: 0.2 = +-3 semitones,
                    0.3 = +-6, 0.4 = +-10, 0.5 = +-16, 1.0 = +-38
  dcolfovalue       LFO on the pitch: 0.1 = +-6 cents, 0.15 = +-16 cents,
                    0.2 = +-36 cents, 0.5 = +-2.5 semitones, 1.0 = +-6
  lforate           free modes: 0.1 = 0.28 Hz, 0.2 = 0.67 Hz, 0.3 = 1.2 Hz,
                    0.4 = 2 Hz, 0.5 = 3.1 Hz, 0.6 = 4.6 Hz, 0.65 = 5.6 Hz,
                    0.7 = 6.8 Hz; tempo mode: a note division (SYNC_*)
  lfodelaytime      waits 0..2 s, then fades the LFO in (0.3: 0.2 s + 0.7 s)
  adsrattack        0 = 1 ms, 0.2 = 27 ms, 0.3 = 60 ms, 0.4 = 0.12 s,
                    0.5 = 0.24 s, 0.6 = 0.43 s, 0.7 = 0.74 s, 0.8 = 1.2 s,
                    1.0 = 3 s to full level
  adsrdecay         time constant: 0.25 = 26 ms, 0.3 = 48 ms, 0.35 = 81 ms,
                    0.4 = 0.13 s, 0.5 = 0.29 s, 0.6 = 0.58 s, 0.7 = 1.1 s,
                    0.8 = 1.9 s
  adsrsustain       level: 0.2 = 0.23, 0.3 = 0.34, 0.5 = 0.55, 0.7 = 0.74,
                    0.8 = 0.83, 0.9 = 0.92, 1.0 = 1
  adsrrelease       time constant: 0.2 = 13 ms, 0.3 = 52 ms, 0.4 = 0.15 s,
                    0.5 = 0.35 s, 0.6 = 0.74 s, 0.7 = 1.4 s
  vcamode           1: the envelope shapes the amplifier; 0: organ-like gate
                    (the envelope then only moves the filter and the PWM)
  dcopwmvalue       pulse width modulation depth (0.5 = width 0.495..0.25);
                    dcopwmmode chooses envelope, manual (fixed width) or LFO
  dconoisevolume    0.3 = 0.08, 0.5 = 0.18, 0.7 = 0.38, 1.0 = 1 (saw peak 0.5)
  hpfvalue          high-pass on the sum: 0.1 = 53 Hz, 0.2 = 120 Hz,
                    0.3 = 215 Hz, 0.4 = 340 Hz, 0.5 = 510 Hz, 0.7 = 1 kHz
  volume            master gain (20^x - 1) x 0.2: 0.4 = 0.42, 0.45 = 0.57,
                    0.5 = 0.69, 0.55 = 0.83, 0.6 = 1.0; the voices are summed,
                    so thick chords with chorus (which adds up to 1.35 x a
                    delayed copy) stay at 0.45..0.5
  portamentomode    legato or always glides and makes the normal voices
                    monophonic; portamentointensity 0.2 = 50 ms per octave,
                    0.3 = 0.1 s, 0.4 = 0.23 s, 0.5 = 0.48 s
  maxpoly           number of voices, see voices()
  controlbenderdco  pitch-bend range in semitones, see bend()

The bank keeps the host/MIDI arpeggiator sync switches off; arpsyncenabled
follows the tempo (120 bpm without a host).
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.join(HERE, "FactoryBank.xml")
NEWLINE = "\r\n"

# The 47 parameters a factory program stores, in parameter index order. The
# other nine (modulation, lfomanualtriggeractive, arpnotloadsettings,
# midilearn, panic, arpsyncmode, arpspecialmode, lfoinverted, portamentopoly)
# are left out, so loading gives them their fixed values.
PARAMETERS = [
    "dcolfovalue", "dcopwmvalue", "dcopwmmode", "dcopulseenabled",
    "dcosawenabled", "dcosuboscenabled", "dcosuboscvolume", "dconoisevolume",
    "hpfvalue", "filtercutoff", "filterresonance", "filterenvelopemode",
    "filterenvelopevalue", "filtermodulationvalue", "filterkeyboardvalue",
    "volume", "masterfinetune", "octavetranspose", "vcamode", "adsrattack",
    "adsrdecay", "adsrsustain", "adsrrelease", "lforate", "lfodelaytime",
    "lfotriggermode", "lfomanualtriggerenabled", "lfowaveform",
    "chorus1enable", "chorus2enable", "arpenabled", "arpsyncenabled",
    "arpmode", "arprange", "arprate", "controlvelocityvolume",
    "controlvelocityenvelope", "controlbenderfilter", "controlbenderdco",
    "portamentomode", "portamentointensity", "voicehold",
    "miditriggerarp16sync", "midiclocksync", "hostsync", "maxpoly",
    "keytranspose",
]

# Switch and choice positions.
OFF, ON = 0.0, 1.0
PWM_ENVELOPE, PWM_MANUAL, PWM_LFO = 0.0, 0.5, 1.0
LFO_SINE, LFO_TRIANGLE, LFO_SAW, LFO_SQUARE, LFO_RANDOM = 0.0, 0.25, 0.5, 0.75, 1.0
LFO_TEMPO, LFO_FREE, LFO_RETRIGGER = 0.0, 0.5, 1.0   # free: runs on; retrigger: restarts per note
VCA_GATE, VCA_ENVELOPE = 0.0, 1.0
OCTAVE_DOWN, OCTAVE_NONE, OCTAVE_UP = 0.0, 0.5, 1.0
GLIDE_OFF, GLIDE_LEGATO, GLIDE_ALWAYS = 0.0, 0.5, 1.0
ARP_DOWN, ARP_UP_DOWN, ARP_UP = 0.0, 0.5, 1.0
ONE_OCTAVE, TWO_OCTAVES, THREE_OCTAVES = 0.0, 0.5, 1.0
ARP_8TH, ARP_16TH, ARP_32ND = 0.0, 0.33, 0.67        # with arpsyncenabled on

# lforate in tempo mode (lfotriggermode LFO_TEMPO): the row is floor(13 x).
SYNC_16, SYNC_8, SYNC_4, SYNC_2, SYNC_1 = 0.04, 0.12, 0.19, 0.27, 0.35
SYNC_8T, SYNC_8D = 0.58, 0.88


def voices(n):
    """maxpoly for n voices (1..12): the engine takes floor(11 x + 0.5) + 1."""
    value = round((n - 1) / 11, 2)
    assert math.floor(value * 11 + 0.5) + 1 == n
    return value


def bend(semitones):
    """controlbenderdco for a bend range in semitones: floor(12 x + 0.01)."""
    value = round(semitones / 12, 2)
    if math.floor(12 * value + 0.01) != semitones:
        value = round(value + 0.01, 2)
    assert math.floor(12 * value + 0.01) == semitones
    return min(value, 1.0)


def arp_steps(per_second):
    """Free-running arprate (arpsyncenabled off): 24 x + 1 steps per second."""
    return round((per_second - 1) / 24, 2)


# The global base patch: a plain, bright saw through a half-open filter.
BASE = dict(
    dcolfovalue=0.0, dcopwmvalue=0.0, dcopwmmode=PWM_ENVELOPE,
    dcopulseenabled=OFF, dcosawenabled=ON, dcosuboscenabled=OFF,
    dcosuboscvolume=0.5, dconoisevolume=0.0, hpfvalue=0.0,
    filtercutoff=0.55, filterresonance=0.1, filterenvelopemode=ON,
    filterenvelopevalue=0.2, filtermodulationvalue=0.0,
    filterkeyboardvalue=0.5, volume=0.5, masterfinetune=0.5,
    octavetranspose=OCTAVE_NONE, vcamode=VCA_ENVELOPE, adsrattack=0.0,
    adsrdecay=0.5, adsrsustain=0.8, adsrrelease=0.35, lforate=0.5,
    lfodelaytime=0.0, lfotriggermode=LFO_FREE, lfomanualtriggerenabled=OFF,
    lfowaveform=LFO_SINE, chorus1enable=OFF, chorus2enable=OFF,
    arpenabled=OFF, arpsyncenabled=OFF, arpmode=ARP_UP, arprange=ONE_OCTAVE,
    arprate=ARP_16TH, controlvelocityvolume=0.3, controlvelocityenvelope=0.0,
    controlbenderfilter=0.0, controlbenderdco=bend(2),
    portamentomode=GLIDE_OFF, portamentointensity=0.3, voicehold=OFF,
    miditriggerarp16sync=OFF, midiclocksync=OFF, hostsync=OFF,
    maxpoly=voices(8), keytranspose=0.5,
)


def p(name, **changes):
    return name, changes


# (category folder, category base patch, programs). A category is a folder
# path; a backslash separates its levels.
CATEGORIES = []


def category(path, base, programs):
    CATEGORIES.append((path, base, programs))


# ---------------------------------------------------------------- Synth

category("Synth\\Bass", dict(
    octavetranspose=OCTAVE_DOWN, dcosuboscenabled=ON, dcosuboscvolume=0.6,
    filtercutoff=0.36, filterresonance=0.15, filterenvelopevalue=0.3,
    adsrdecay=0.45, adsrsustain=0.5, adsrrelease=0.2, maxpoly=voices(4),
    volume=0.55, controlvelocityenvelope=0.05,
), [
    p("Classic Saw Bass"),
    p("Deep Sub Bass", dcosawenabled=OFF, dcosuboscvolume=1.0, filtercutoff=0.3,
      filterenvelopevalue=0.15, volume=0.6),
    p("Square Bass", dcosawenabled=OFF, dcopulseenabled=ON, dcosuboscvolume=0.5),
    p("Punch Bass", adsrdecay=0.35, adsrsustain=0.3, filterenvelopevalue=0.45,
      filterresonance=0.2, controlvelocityenvelope=0.1),
    p("Rubber Bass", filterresonance=0.55, filterenvelopevalue=0.4, adsrdecay=0.4,
      adsrsustain=0.25, filtercutoff=0.3),
    p("Round Bass", dcosawenabled=OFF, dcopulseenabled=ON, filtercutoff=0.32,
      filterenvelopevalue=0.1, filterresonance=0.0),
    p("Growl Bass", dcopulseenabled=ON, filtermodulationvalue=0.3, lforate=0.6,
      filterresonance=0.4, volume=0.5),
    p("Wobble Bass", lfotriggermode=LFO_TEMPO, lforate=SYNC_8,
      lfowaveform=LFO_TRIANGLE, filtermodulationvalue=0.55, filterresonance=0.5,
      filtercutoff=0.35, adsrsustain=0.8),
    p("Picked Noise Bass", dconoisevolume=0.3, adsrdecay=0.3, adsrsustain=0.45,
      filterenvelopevalue=0.35),
    p("PWM Bass", dcosawenabled=OFF, dcopulseenabled=ON, dcopwmmode=PWM_LFO,
      dcopwmvalue=0.6, lforate=0.35),
    p("Hollow Bass", dcosawenabled=OFF, dcopulseenabled=ON, dcopwmmode=PWM_MANUAL,
      dcopwmvalue=0.7, dcosuboscvolume=0.4),
    p("Fat Unison Bass", dcopulseenabled=ON, dcosuboscvolume=0.8,
      chorus1enable=ON, volume=0.45),
    p("Soft Bass", adsrattack=0.2, adsrdecay=0.5, adsrsustain=0.7,
      filterenvelopevalue=0.15, filtercutoff=0.33, filterresonance=0.05),
    p("Reso Sweep Bass", filterresonance=0.7, filterenvelopevalue=0.5,
      adsrdecay=0.5, adsrsustain=0.1, filtercutoff=0.27),
    p("Velocity Bass", controlvelocityenvelope=0.2, controlvelocityvolume=0.6,
      filterenvelopevalue=0.15),
])

category("Synth\\Acid", dict(
    octavetranspose=OCTAVE_DOWN, vcamode=VCA_GATE, maxpoly=voices(1),
    portamentomode=GLIDE_LEGATO, portamentointensity=0.25,
    filtercutoff=0.28, filterresonance=0.75, filterenvelopevalue=0.45,
    adsrdecay=0.4, adsrsustain=0.0, adsrrelease=0.2, filterkeyboardvalue=0.5,
    controlvelocityenvelope=0.1, volume=0.55,
), [
    p("Acid Line"),
    p("Acid Square", dcosawenabled=OFF, dcopulseenabled=ON),
    p("Squelch", filterresonance=0.85, filterenvelopevalue=0.55, adsrdecay=0.35),
    p("Acid Slide", portamentomode=GLIDE_ALWAYS, portamentointensity=0.3),
    p("Rubber Acid", adsrdecay=0.5, filterresonance=0.6, adsrsustain=0.2),
    p("Acid Scream", filterresonance=0.9, filtercutoff=0.33,
      filterenvelopevalue=0.6, volume=0.5),
    p("Deep Acid", filtercutoff=0.25, filterenvelopevalue=0.35,
      dcosuboscenabled=ON, dcosuboscvolume=0.5),
    p("Acid Wah", filtermodulationvalue=0.3, lforate=0.45, adsrsustain=0.3),
    p("Acid Accent", controlvelocityenvelope=0.25, filterenvelopevalue=0.3),
    p("Tempo Acid", lfotriggermode=LFO_TEMPO, lforate=SYNC_16,
      lfowaveform=LFO_SQUARE, filtermodulationvalue=0.25),
    p("Acid High", octavetranspose=OCTAVE_NONE, filtercutoff=0.33),
    p("Acid Stab Poly", maxpoly=voices(4), portamentomode=GLIDE_OFF,
      vcamode=VCA_ENVELOPE, adsrdecay=0.45, adsrsustain=0.3, volume=0.5),
])

category("Synth\\Lead", dict(
    maxpoly=voices(1), filtercutoff=0.55, filterresonance=0.25,
    filterenvelopevalue=0.25, adsrdecay=0.5, adsrsustain=0.7,
    adsrrelease=0.3, dcolfovalue=0.12, lforate=0.62, lfodelaytime=0.4,
    filterkeyboardvalue=0.7, volume=0.55, controlvelocityvolume=0.2,
), [
    p("Saw Lead"),
    p("Square Lead", dcosawenabled=OFF, dcopulseenabled=ON),
    p("Bright Lead", filtercutoff=0.65, filterresonance=0.15),
    p("Reso Lead", filterresonance=0.6, filterenvelopevalue=0.35),
    p("Whistle Lead", octavetranspose=OCTAVE_UP, filtercutoff=0.42,
      filterresonance=0.3, filterenvelopevalue=0.05, dcolfovalue=0.15,
      lfodelaytime=0.2),
    p("Hollow Lead", dcosawenabled=OFF, dcopulseenabled=ON,
      dcopwmmode=PWM_MANUAL, dcopwmvalue=0.55),
    p("PWM Lead", dcosawenabled=OFF, dcopulseenabled=ON, dcopwmmode=PWM_LFO,
      dcopwmvalue=0.5, dcolfovalue=0.08, lfodelaytime=0.0, lforate=0.45),
    p("Fat Lead", dcopulseenabled=ON, dcosuboscenabled=ON,
      dcosuboscvolume=0.6, chorus1enable=ON, volume=0.5),
    p("Octave Lead", dcosuboscenabled=ON, dcosuboscvolume=1.0),
    p("Breathy Lead", dconoisevolume=0.35, filtercutoff=0.48),
    p("Wah Lead", filterenvelopevalue=0.5, adsrdecay=0.55, adsrsustain=0.4,
      filtercutoff=0.4, controlvelocityenvelope=0.1),
    p("Poly Lead", maxpoly=voices(6), chorus2enable=ON, volume=0.5),
    p("Vibrato Lead", dcolfovalue=0.2, lfodelaytime=0.0, lforate=0.58),
    p("Bender Lead", controlbenderdco=bend(12), filtercutoff=0.5,
      controlbenderfilter=0.1),
    p("Soft Lead", adsrattack=0.3, filtercutoff=0.45, filterresonance=0.0,
      filterenvelopevalue=0.15),
])

category("Synth\\Mono Lead", dict(
    maxpoly=voices(1), portamentomode=GLIDE_LEGATO, portamentointensity=0.3,
    filtercutoff=0.5, filterresonance=0.3, filterenvelopevalue=0.3,
    adsrdecay=0.5, adsrsustain=0.6, adsrrelease=0.3, dcolfovalue=0.12,
    lforate=0.6, lfodelaytime=0.45, filterkeyboardvalue=0.7, volume=0.55,
    controlvelocityvolume=0.2,
), [
    p("Glide Lead"),
    p("Solo Square", dcosawenabled=OFF, dcopulseenabled=ON),
    p("Liquid Glide", portamentomode=GLIDE_ALWAYS, portamentointensity=0.45),
    p("Ether Glide", portamentomode=GLIDE_ALWAYS, portamentointensity=0.5,
      filtercutoff=0.4, filterresonance=0.2, filterenvelopevalue=0.05,
      dcolfovalue=0.2, lfodelaytime=0.0, adsrattack=0.35),
    p("Screaming Mono", filterresonance=0.7, filtercutoff=0.58,
      dcopulseenabled=ON, volume=0.5),
    p("Sub Mono Lead", dcosuboscenabled=ON, dcosuboscvolume=1.0),
    p("PWM Mono", dcosawenabled=OFF, dcopulseenabled=ON, dcopwmmode=PWM_LFO,
      dcopwmvalue=0.6, lforate=0.4, dcolfovalue=0.06, lfodelaytime=0.0),
    p("Smooth Mono", adsrattack=0.25, filterresonance=0.1, adsrsustain=0.8),
    p("Snappy Mono", filterenvelopevalue=0.45, adsrdecay=0.35,
      adsrsustain=0.4, controlvelocityenvelope=0.1),
    p("Legato Horn Lead", adsrattack=0.35, filtercutoff=0.42,
      filterenvelopevalue=0.3, adsrdecay=0.55, filterresonance=0.1),
    p("Dark Mono", filtercutoff=0.4, filterresonance=0.45),
    p("Fast Glide", portamentointensity=0.1),
    p("Wide Glide", chorus1enable=ON, chorus2enable=ON,
      controlbenderdco=bend(12), volume=0.45),
    p("Noise Edge Mono", dconoisevolume=0.4, filterresonance=0.5),
])

category("Synth\\Pad", dict(
    adsrattack=0.6, adsrdecay=0.7, adsrsustain=0.8, adsrrelease=0.6,
    filtercutoff=0.5, filterresonance=0.15, filterenvelopevalue=0.1,
    chorus1enable=ON, maxpoly=voices(12), volume=0.45, lforate=0.35,
    filtermodulationvalue=0.15, filterkeyboardvalue=0.6,
), [
    p("Saw Pad"),
    p("Chorus Pad", chorus2enable=ON),
    p("PWM Pad", dcosawenabled=OFF, dcopulseenabled=ON, dcopwmmode=PWM_LFO,
      dcopwmvalue=0.55, lforate=0.3),
    p("Dark Pad", filtercutoff=0.4),
    p("Bright Pad", filtercutoff=0.62, hpfvalue=0.15),
    p("Slow Pad", adsrattack=0.8, adsrrelease=0.7),
    p("Glass Pad", dcosawenabled=OFF, dcopulseenabled=ON,
      dcopwmmode=PWM_MANUAL, dcopwmvalue=0.75, hpfvalue=0.3, filtercutoff=0.6,
      filterresonance=0.35),
    p("Analog Pad", dcopulseenabled=ON, chorus1enable=OFF, chorus2enable=ON),
    p("Octave Pad", dcosuboscenabled=ON, dcosuboscvolume=0.5),
    p("Shimmer Pad", octavetranspose=OCTAVE_UP, chorus2enable=ON,
      dcolfovalue=0.08, filtermodulationvalue=0.0),
    p("Noise Pad", dconoisevolume=0.25, filterresonance=0.4),
    p("Space Pad", adsrrelease=0.8, chorus2enable=ON,
      filtermodulationvalue=0.25, lforate=0.2),
    p("Reso Pad", filterresonance=0.55, filterenvelopevalue=0.2,
      adsrsustain=0.5, filtercutoff=0.45),
    p("Soft Pad", adsrattack=0.7, filtercutoff=0.44, filterresonance=0.0),
    p("Square Pad", dcosawenabled=OFF, dcopulseenabled=ON, filtercutoff=0.46),
])

category("Synth\\Warm Pad", dict(
    dcosuboscenabled=ON, dcosuboscvolume=0.4, filtercutoff=0.42,
    filterresonance=0.1, filterenvelopevalue=0.15, adsrattack=0.55,
    adsrdecay=0.75, adsrsustain=0.85, adsrrelease=0.6, chorus2enable=ON,
    maxpoly=voices(12), volume=0.45, filterkeyboardvalue=0.4,
), [
    p("Warm Pad"),
    p("Velvet", filterresonance=0.0, filtercutoff=0.4, chorus1enable=ON),
    p("Blanket", filtercutoff=0.36, dcosuboscvolume=0.6, adsrattack=0.65),
    p("Amber Pad", dcopulseenabled=ON, filtercutoff=0.4),
    p("Fireside", filterenvelopevalue=0.25, adsrsustain=0.6,
      filtermodulationvalue=0.15, lforate=0.25),
    p("Wool Pad", dconoisevolume=0.2, filtercutoff=0.38),
    p("Cocoa Pad", dcosawenabled=OFF, dcopulseenabled=ON,
      dcopwmmode=PWM_LFO, dcopwmvalue=0.45, lforate=0.25),
    p("Honey Pad", filterresonance=0.3, filtercutoff=0.45, adsrattack=0.5),
    p("Dusk Pad", adsrrelease=0.75, filtercutoff=0.39, chorus1enable=ON),
    p("Felt Pad", adsrattack=0.45, adsrsustain=0.7, filterenvelopevalue=0.2),
    p("Sepia Pad", hpfvalue=0.15, filtercutoff=0.46, dcosuboscvolume=0.3),
    p("Mellow Square Pad", dcosawenabled=OFF, dcopulseenabled=ON,
      filtercutoff=0.38, dcosuboscvolume=0.5),
    p("Low Glow", octavetranspose=OCTAVE_DOWN, filtercutoff=0.45,
      dcosuboscvolume=0.3),
    p("Tape Pad", dcolfovalue=0.12, lfowaveform=LFO_RANDOM, lforate=0.35,
      filtercutoff=0.4),
])

category("Synth\\Sweep", dict(
    filtercutoff=0.3, filterresonance=0.55, filterenvelopevalue=0.45,
    adsrattack=0.7, adsrdecay=0.8, adsrsustain=0.4, adsrrelease=0.65,
    chorus1enable=ON, maxpoly=voices(12), volume=0.45, lforate=0.15,
    filterkeyboardvalue=0.5,
), [
    p("Rising Sweep"),
    p("Slow Sweep", adsrattack=0.85, adsrdecay=0.85, adsrsustain=0.6),
    p("LFO Sweep", filterenvelopevalue=0.1, filtercutoff=0.42,
      filtermodulationvalue=0.5, adsrattack=0.3, adsrsustain=0.9),
    p("Reso Sweep", filterresonance=0.8, filterenvelopevalue=0.5),
    p("Falling Sweep", filterenvelopemode=OFF, filtercutoff=0.62,
      filterenvelopevalue=0.35, adsrattack=0.6, adsrsustain=0.3),
    p("Random Sweep", lfowaveform=LFO_RANDOM, lforate=0.45,
      filtermodulationvalue=0.4, filtercutoff=0.42, filterenvelopevalue=0.1,
      adsrattack=0.3, adsrsustain=0.9),
    p("Triangle Sweep", lfowaveform=LFO_TRIANGLE, lforate=0.25,
      filtermodulationvalue=0.45, filtercutoff=0.4, filterenvelopevalue=0.15),
    p("Tempo Sweep", lfotriggermode=LFO_TEMPO, lforate=SYNC_1,
      filtermodulationvalue=0.5, filtercutoff=0.42, filterenvelopevalue=0.1,
      adsrattack=0.3, adsrsustain=0.9),
    p("PWM Sweep", dcosawenabled=OFF, dcopulseenabled=ON, dcopwmmode=PWM_LFO,
      dcopwmvalue=0.7, lforate=0.2, filtercutoff=0.33),
    p("Noise Sweep", dconoisevolume=0.5, filterresonance=0.7, volume=0.4),
    p("Square Sweep", dcosawenabled=OFF, dcopulseenabled=ON,
      filtercutoff=0.32),
    p("Twin Sweep", chorus2enable=ON, dcosuboscenabled=ON,
      dcosuboscvolume=0.4),
    p("Saw Down Sweep", lfowaveform=LFO_SAW, lforate=0.3,
      filtermodulationvalue=0.4, filtercutoff=0.4, filterenvelopevalue=0.2),
])

category("Synth\\Brass", dict(
    adsrattack=0.3, adsrdecay=0.55, adsrsustain=0.7, adsrrelease=0.35,
    filtercutoff=0.38, filterenvelopevalue=0.4, filterresonance=0.1,
    controlvelocityenvelope=0.1, chorus1enable=ON, maxpoly=voices(8),
    volume=0.5, filterkeyboardvalue=0.6,
), [
    p("Synth Brass"),
    p("Poly Brass", dcopulseenabled=ON, chorus1enable=OFF, chorus2enable=ON),
    p("Brass Stab", adsrattack=0.15, adsrdecay=0.4, adsrsustain=0.4),
    p("Soft Brass", adsrattack=0.45, filterenvelopevalue=0.3),
    p("Bright Brass", filtercutoff=0.45, filterenvelopevalue=0.45),
    p("Fat Brass", dcopulseenabled=ON, dcosuboscenabled=ON,
      dcosuboscvolume=0.5, volume=0.45),
    p("Octave Brass", dcosuboscenabled=ON, dcosuboscvolume=0.8),
    p("Swell Brass", adsrattack=0.65, filterenvelopevalue=0.35,
      adsrsustain=0.85),
    p("Reso Brass", filterresonance=0.45),
    p("PWM Brass", dcosawenabled=OFF, dcopulseenabled=ON,
      dcopwmmode=PWM_ENVELOPE, dcopwmvalue=0.6),
    p("Brass Section", chorus2enable=ON, maxpoly=voices(12), volume=0.45),
    p("Dark Brass", filtercutoff=0.32, filterenvelopevalue=0.35),
    p("Vintage Brass", dcolfovalue=0.06, chorus2enable=ON, lforate=0.55,
      volume=0.45),
    p("Hard Brass", adsrattack=0.2, filterenvelopevalue=0.55,
      filterresonance=0.3),
])

category("Synth\\Strings", dict(
    adsrattack=0.55, adsrdecay=0.7, adsrsustain=0.85, adsrrelease=0.55,
    filtercutoff=0.52, filterresonance=0.05, filterenvelopevalue=0.05,
    hpfvalue=0.2, filterkeyboardvalue=0.7, chorus1enable=ON,
    chorus2enable=ON, maxpoly=voices(12), volume=0.45, dcolfovalue=0.05,
    lforate=0.6,
), [
    p("String Machine"),
    p("Ensemble", dcopulseenabled=ON, volume=0.4),
    p("Dark Strings", filtercutoff=0.44),
    p("Bright Strings", filtercutoff=0.6, hpfvalue=0.3),
    p("Slow Strings", adsrattack=0.75, adsrrelease=0.65),
    p("Fast Strings", adsrattack=0.35),
    p("Octave Strings", octavetranspose=OCTAVE_UP, filtercutoff=0.48),
    p("PWM Strings", dcosawenabled=OFF, dcopulseenabled=ON,
      dcopwmmode=PWM_LFO, dcopwmvalue=0.5, lforate=0.5),
    p("Vintage Ensemble", dcolfovalue=0.1, lfowaveform=LFO_TRIANGLE,
      lforate=0.45),
    p("Chamber Synth Strings", chorus2enable=OFF, filtercutoff=0.5),
    p("Low Synth Strings", octavetranspose=OCTAVE_DOWN, filtercutoff=0.42,
      hpfvalue=0.1),
    p("Synth Pizzicato", adsrattack=0.0, adsrdecay=0.38, adsrsustain=0.0,
      adsrrelease=0.35, filterenvelopevalue=0.2, volume=0.55),
    p("Tremolo Synth Strings", filtermodulationvalue=0.3, lforate=0.72,
      lfowaveform=LFO_TRIANGLE, dcolfovalue=0.0),
    p("Lush Strings", dcopulseenabled=ON, dcosuboscenabled=ON,
      dcosuboscvolume=0.3, volume=0.38, adsrrelease=0.65),
])

category("Synth\\Poly", dict(
    filtercutoff=0.48, filterresonance=0.2, filterenvelopevalue=0.3,
    adsrdecay=0.5, adsrsustain=0.55, adsrrelease=0.35, chorus1enable=ON,
    maxpoly=voices(8), volume=0.5,
), [
    p("Poly Synth"),
    p("Poly Stab", adsrdecay=0.4, adsrsustain=0.2),
    p("House Chord", adsrdecay=0.42, adsrsustain=0.15, filterresonance=0.35,
      chorus2enable=ON),
    p("Poly Square", dcosawenabled=OFF, dcopulseenabled=ON),
    p("Poly PWM", dcosawenabled=OFF, dcopulseenabled=ON, dcopwmmode=PWM_LFO,
      dcopwmvalue=0.5, lforate=0.4),
    p("Bright Poly", filtercutoff=0.58, hpfvalue=0.15),
    p("Dark Poly", filtercutoff=0.38, filterenvelopevalue=0.25),
    p("Reso Poly", filterresonance=0.6, filterenvelopevalue=0.35),
    p("Velocity Poly", controlvelocityenvelope=0.15,
      controlvelocityvolume=0.6, filterenvelopevalue=0.2),
    p("Octave Poly", dcosuboscenabled=ON, dcosuboscvolume=0.6),
    p("Fat Poly", dcopulseenabled=ON, volume=0.45),
    p("Gated Poly", vcamode=VCA_GATE, adsrsustain=0.3),
    p("Chorus Poly", chorus2enable=ON, volume=0.45),
])

category("Synth\\Pluck", dict(
    adsrdecay=0.45, adsrsustain=0.0, adsrrelease=0.4, filtercutoff=0.35,
    filterenvelopevalue=0.45, filterresonance=0.2, maxpoly=voices(8),
    controlvelocityenvelope=0.08, volume=0.55, filterkeyboardvalue=0.7,
), [
    p("Saw Pluck"),
    p("Square Pluck", dcosawenabled=OFF, dcopulseenabled=ON),
    p("Short Pluck", adsrdecay=0.37, adsrrelease=0.3),
    p("Reso Pluck", filterresonance=0.6),
    p("Soft Pluck", filterenvelopevalue=0.25, filtercutoff=0.4),
    p("Bright Pluck", filtercutoff=0.45, filterenvelopevalue=0.55),
    p("Octave Pluck", octavetranspose=OCTAVE_UP, filtercutoff=0.38),
    p("Sub Pluck", dcosuboscenabled=ON, dcosuboscvolume=0.7),
    p("Chorus Pluck", chorus1enable=ON, volume=0.5),
    p("Long Pluck", adsrdecay=0.6, adsrrelease=0.5),
    p("PWM Pluck", dcosawenabled=OFF, dcopulseenabled=ON,
      dcopwmmode=PWM_ENVELOPE, dcopwmvalue=0.8),
    p("Noise Pluck", dconoisevolume=0.35),
    p("Velocity Pluck", controlvelocityenvelope=0.2,
      controlvelocityvolume=0.7, filterenvelopevalue=0.3),
    p("Glass Pluck", dcosawenabled=OFF, dcopulseenabled=ON,
      dcopwmmode=PWM_MANUAL, dcopwmvalue=0.7, filterresonance=0.5,
      hpfvalue=0.3, filtercutoff=0.42),
    p("Hollow Pluck", dcosawenabled=OFF, dcopulseenabled=ON,
      dcopwmmode=PWM_MANUAL, dcopwmvalue=0.5, chorus2enable=ON),
])

category("Synth\\Keys", dict(
    dcopulseenabled=ON, adsrdecay=0.6, adsrsustain=0.35, adsrrelease=0.4,
    filtercutoff=0.45, filterenvelopevalue=0.3, chorus1enable=ON,
    maxpoly=voices(8), volume=0.45, controlvelocityvolume=0.5,
), [
    p("Synth Piano"),
    p("Poly Keys", dcopulseenabled=OFF, volume=0.5),
    p("Bright Keys", filtercutoff=0.52, hpfvalue=0.15),
    p("Soft Keys", filtercutoff=0.4, filterenvelopevalue=0.2,
      adsrattack=0.12),
    p("Square Keys", dcosawenabled=OFF, volume=0.5),
    p("Reso Keys", filterresonance=0.5, filterenvelopevalue=0.35),
    p("Chorus Keys", chorus2enable=ON, volume=0.4),
    p("Stab Keys", adsrdecay=0.45, adsrsustain=0.15, filterenvelopevalue=0.4),
    p("Octave Keys", dcosuboscenabled=ON, dcosuboscvolume=0.5, volume=0.4),
    p("Hollow Keys", dcosawenabled=OFF, dcopwmmode=PWM_MANUAL,
      dcopwmvalue=0.5, volume=0.5),
    p("Dark Keys", filtercutoff=0.38),
    p("Bell Keys", dcosawenabled=OFF, dcopwmmode=PWM_MANUAL, dcopwmvalue=0.75,
      filterresonance=0.45, hpfvalue=0.3, octavetranspose=OCTAVE_UP,
      adsrsustain=0.0, adsrdecay=0.65, adsrrelease=0.55, volume=0.55),
    p("Velocity Keys", controlvelocityenvelope=0.15, filterenvelopevalue=0.2),
])

# ---------------------------------------------------------------- Instruments

category("Instruments\\Bass", dict(
    octavetranspose=OCTAVE_DOWN, filtercutoff=0.32, filterenvelopevalue=0.3,
    adsrdecay=0.5, adsrsustain=0.35, adsrrelease=0.25,
    filterkeyboardvalue=0.6, dcosuboscenabled=ON, dcosuboscvolume=0.4,
    volume=0.6, maxpoly=voices(4), controlvelocityenvelope=0.05,
    controlvelocityvolume=0.4,
), [
    p("Finger Bass"),
    p("Pick Bass", filterenvelopevalue=0.4, adsrdecay=0.45,
      filterresonance=0.2, dconoisevolume=0.2),
    p("Fretless Bass", portamentomode=GLIDE_LEGATO, portamentointensity=0.2,
      maxpoly=voices(1), adsrsustain=0.6, filterenvelopevalue=0.2,
      filterresonance=0.25),
    p("Upright Bass", dcosawenabled=OFF, dcopulseenabled=ON, adsrattack=0.1,
      filtercutoff=0.3, filterenvelopevalue=0.2, adsrdecay=0.45,
      adsrsustain=0.25),
    p("Slap Bass", filterenvelopevalue=0.55, filterresonance=0.3,
      adsrdecay=0.38, adsrsustain=0.4, controlvelocityenvelope=0.15),
    p("Muted Bass", adsrdecay=0.4, adsrsustain=0.0, adsrrelease=0.2,
      filterenvelopevalue=0.2),
    p("Round Finger Bass", dcosawenabled=OFF, dcopulseenabled=ON,
      dcosuboscvolume=0.6),
    p("Jazz Bass", filtercutoff=0.34, filterenvelopevalue=0.25,
      adsrdecay=0.55, adsrsustain=0.3),
    p("Bright Pick Bass", filtercutoff=0.38, filterenvelopevalue=0.45,
      hpfvalue=0.1),
    p("Dub Bass", filtercutoff=0.28, dcosuboscvolume=1.0,
      filterenvelopevalue=0.15, adsrsustain=0.6),
    p("Fuzz Bass", filterresonance=0.5, dconoisevolume=0.15,
      dcopulseenabled=ON, volume=0.55),
    p("Pizzicato Bass", adsrdecay=0.42, adsrsustain=0.0, adsrrelease=0.35,
      dcosawenabled=OFF, dcopulseenabled=ON, filtercutoff=0.3),
    p("Synth Tuba Bass", adsrattack=0.25, adsrsustain=0.7, filtercutoff=0.3,
      filterenvelopevalue=0.25),
    p("Thumb Bass", adsrdecay=0.45, filterenvelopevalue=0.35,
      controlvelocityvolume=0.7),
])

category("Instruments\\Brass", dict(
    adsrattack=0.25, adsrdecay=0.55, adsrsustain=0.75, adsrrelease=0.3,
    filtercutoff=0.33, filterenvelopevalue=0.35, filterresonance=0.05,
    filterkeyboardvalue=0.8, dcolfovalue=0.1, lfodelaytime=0.45,
    lforate=0.6, controlvelocityenvelope=0.12, maxpoly=voices(8),
    volume=0.55,
), [
    p("Trumpet"),
    p("Muted Trumpet", dcosawenabled=OFF, dcopulseenabled=ON,
      dcopwmmode=PWM_MANUAL, dcopwmvalue=0.6, hpfvalue=0.3,
      filterresonance=0.35),
    p("Trombone", octavetranspose=OCTAVE_DOWN, adsrattack=0.3,
      filtercutoff=0.3),
    p("French Horn", adsrattack=0.4, filtercutoff=0.3,
      filterenvelopevalue=0.25, dcolfovalue=0.0, chorus1enable=ON),
    p("Tuba", octavetranspose=OCTAVE_DOWN, dcosuboscenabled=ON,
      dcosuboscvolume=0.5, filtercutoff=0.27, filterenvelopevalue=0.25),
    p("Flugelhorn", adsrattack=0.35, filtercutoff=0.3,
      filterenvelopevalue=0.2),
    p("Brass Ensemble", chorus1enable=ON, chorus2enable=ON,
      maxpoly=voices(12), volume=0.45, dcolfovalue=0.06),
    p("Horn Section", dcopulseenabled=ON, chorus2enable=ON, volume=0.45),
    p("Sforzando Brass", adsrattack=0.15, adsrdecay=0.45, adsrsustain=0.5,
      filterenvelopevalue=0.45),
    p("Cornet", adsrattack=0.2, filtercutoff=0.35),
    p("Soft Horns", adsrattack=0.5, filtercutoff=0.28, chorus1enable=ON,
      dcolfovalue=0.0, volume=0.5),
    p("Bright Trumpet", filtercutoff=0.38, filterenvelopevalue=0.45,
      filterresonance=0.2),
    p("Fanfare", adsrattack=0.2, filterenvelopevalue=0.5, chorus1enable=ON,
      maxpoly=voices(12), volume=0.5),
])

category("Instruments\\Strings", dict(
    adsrattack=0.45, adsrdecay=0.7, adsrsustain=0.85, adsrrelease=0.45,
    filtercutoff=0.45, filterenvelopevalue=0.08, filterkeyboardvalue=0.8,
    hpfvalue=0.15, dcolfovalue=0.11, lforate=0.62, lfodelaytime=0.35,
    chorus1enable=ON, maxpoly=voices(12), volume=0.5,
), [
    p("String Section"),
    p("Violin", octavetranspose=OCTAVE_UP, filtercutoff=0.42,
      maxpoly=voices(4), adsrattack=0.35, dcolfovalue=0.14),
    p("Viola", filtercutoff=0.42, maxpoly=voices(4), adsrattack=0.38),
    p("Cello", octavetranspose=OCTAVE_DOWN, filtercutoff=0.4,
      maxpoly=voices(4), hpfvalue=0.05),
    p("Contrabass", octavetranspose=OCTAVE_DOWN, filtercutoff=0.33,
      hpfvalue=0.0, dcolfovalue=0.06, maxpoly=voices(4)),
    p("Slow Strings", adsrattack=0.7, adsrrelease=0.6),
    p("Pizzicato Strings", adsrattack=0.0, adsrdecay=0.4, adsrsustain=0.0,
      adsrrelease=0.35, filterenvelopevalue=0.25, dcolfovalue=0.0,
      volume=0.6),
    p("Tremolo Strings", filtermodulationvalue=0.3, lforate=0.75,
      lfowaveform=LFO_TRIANGLE, lfodelaytime=0.0, dcolfovalue=0.0),
    p("Chamber Ensemble", chorus1enable=OFF, chorus2enable=ON,
      maxpoly=voices(8)),
    p("Spiccato Strings", adsrattack=0.1, adsrdecay=0.42, adsrsustain=0.1,
      adsrrelease=0.35, dcolfovalue=0.0, filterenvelopevalue=0.15),
    p("Muted Strings", filtercutoff=0.38, hpfvalue=0.25, dcolfovalue=0.08),
    p("Cinema Strings", chorus2enable=ON, dcopulseenabled=ON,
      adsrattack=0.6, adsrrelease=0.65, volume=0.4),
    p("Fiddle", adsrattack=0.25, maxpoly=voices(2), filtercutoff=0.47,
      dcopulseenabled=ON, filterresonance=0.2, dcolfovalue=0.15,
      lfodelaytime=0.2, volume=0.45),
    p("High Strings", octavetranspose=OCTAVE_UP, filtercutoff=0.4,
      hpfvalue=0.3),
])

category("Instruments\\Woodwinds", dict(
    dcosawenabled=OFF, dcopulseenabled=ON, adsrattack=0.3, adsrdecay=0.5,
    adsrsustain=0.85, adsrrelease=0.25, filtercutoff=0.38,
    filterresonance=0.05, filterenvelopevalue=0.1, filterkeyboardvalue=0.9,
    dcolfovalue=0.1, lforate=0.6, lfodelaytime=0.4, dconoisevolume=0.12,
    maxpoly=voices(6), volume=0.6,
), [
    p("Flute", octavetranspose=OCTAVE_UP, filtercutoff=0.38),
    p("Alto Flute", filtercutoff=0.36, dconoisevolume=0.15),
    p("Piccolo", octavetranspose=OCTAVE_UP, filtercutoff=0.4,
      hpfvalue=0.3, dcolfovalue=0.12),
    p("Pan Flute", dconoisevolume=0.3, adsrattack=0.2, filtercutoff=0.35,
      dcolfovalue=0.0, filterenvelopevalue=0.15, adsrdecay=0.4,
      adsrsustain=0.6),
    p("Clarinet", filtercutoff=0.42, dconoisevolume=0.05),
    p("Bass Clarinet", octavetranspose=OCTAVE_DOWN, filtercutoff=0.4,
      dconoisevolume=0.05),
    p("Oboe", dcopwmmode=PWM_MANUAL, dcopwmvalue=0.6, filtercutoff=0.5,
      hpfvalue=0.3, filterresonance=0.3, dconoisevolume=0.05),
    p("English Horn", dcopwmmode=PWM_MANUAL, dcopwmvalue=0.5,
      filtercutoff=0.45, hpfvalue=0.2, filterresonance=0.25,
      dconoisevolume=0.05),
    p("Bassoon", octavetranspose=OCTAVE_DOWN, dcopwmmode=PWM_MANUAL,
      dcopwmvalue=0.65, filtercutoff=0.4, filterresonance=0.3,
      dconoisevolume=0.05),
    p("Recorder", filtercutoff=0.33, dcolfovalue=0.0, adsrattack=0.2),
    p("Shakuhachi", dconoisevolume=0.4, portamentomode=GLIDE_LEGATO,
      portamentointensity=0.25, maxpoly=voices(1), dcolfovalue=0.15,
      filtercutoff=0.36),
    p("Ocarina", filtercutoff=0.4, dconoisevolume=0.08, dcolfovalue=0.08,
      octavetranspose=OCTAVE_UP),
    p("Bottle Blow", dconoisevolume=0.5, filtercutoff=0.33,
      filterresonance=0.5, adsrattack=0.4, dcolfovalue=0.05),
    p("Wooden Flute", filtercutoff=0.35, dconoisevolume=0.22,
      filterenvelopevalue=0.2, adsrdecay=0.45, adsrsustain=0.75),
])

category("Instruments\\Organ", dict(
    vcamode=VCA_GATE, dcosawenabled=OFF, dcopulseenabled=ON,
    dcosuboscenabled=ON, dcosuboscvolume=0.7, filtercutoff=0.55,
    filterresonance=0.0, filterenvelopevalue=0.0, filterkeyboardvalue=1.0,
    adsrsustain=1.0, adsrrelease=0.1, maxpoly=voices(12), volume=0.5,
    controlvelocityvolume=0.0,
), [
    p("Drawbar Organ", dcosuboscvolume=1.0, filtercutoff=0.5),
    p("Rock Organ", dcosawenabled=ON, chorus2enable=ON, volume=0.45),
    p("Jazz Organ", filterenvelopevalue=0.2, adsrdecay=0.35,
      adsrsustain=0.0, filtercutoff=0.45, chorus1enable=ON),
    p("Church Organ", dcosawenabled=ON, dcosuboscvolume=1.0,
      vcamode=VCA_ENVELOPE, adsrattack=0.25, adsrrelease=0.55,
      volume=0.45),
    p("Reed Organ", dcopwmmode=PWM_MANUAL, dcopwmvalue=0.55,
      filtercutoff=0.48, dcosuboscvolume=0.3),
    p("Combo Organ", dcopwmmode=PWM_MANUAL, dcopwmvalue=0.35,
      octavetranspose=OCTAVE_UP, filtercutoff=0.6, dcosuboscvolume=0.5,
      dcolfovalue=0.1, lforate=0.65),
    p("Theatre Organ", dcolfovalue=0.13, lforate=0.66, chorus1enable=ON,
      chorus2enable=ON, volume=0.45),
    p("Pipe Organ", dcosawenabled=ON, dcosuboscvolume=0.5,
      vcamode=VCA_ENVELOPE, adsrattack=0.2, adsrrelease=0.5,
      filtercutoff=0.5, volume=0.45),
    p("Gospel Organ", dcosawenabled=ON, chorus1enable=ON, chorus2enable=ON,
      filterenvelopevalue=0.15, adsrdecay=0.3, adsrsustain=0.0,
      volume=0.37),
    p("Soft Organ", dcosuboscvolume=0.5, filtercutoff=0.42),
    p("Percussive Organ", filterenvelopevalue=0.3, adsrdecay=0.38,
      adsrsustain=0.0, filtercutoff=0.42, filterresonance=0.2),
    p("Full Organ", dcosawenabled=ON, dcosuboscvolume=1.0,
      chorus2enable=ON, filtercutoff=0.6, volume=0.4),
    p("Baroque Positive", octavetranspose=OCTAVE_UP, dcosuboscvolume=1.0,
      filtercutoff=0.46, vcamode=VCA_ENVELOPE, adsrattack=0.15,
      adsrrelease=0.35),
    p("Wheel Organ", chorus1enable=ON, filtermodulationvalue=0.15,
      lforate=0.68, dcosuboscvolume=0.8),
])

category("Instruments\\Electric Piano", dict(
    dcosawenabled=OFF, dcopulseenabled=ON, filtercutoff=0.38,
    filterresonance=0.2, filterenvelopevalue=0.3, adsrdecay=0.65,
    adsrsustain=0.3, adsrrelease=0.45, controlvelocityenvelope=0.15,
    controlvelocityvolume=0.6, chorus1enable=ON, hpfvalue=0.1,
    maxpoly=voices(10), volume=0.55,
), [
    p("Tine Piano"),
    p("Reed Piano", dcopwmmode=PWM_MANUAL, dcopwmvalue=0.45,
      filterresonance=0.3, chorus1enable=OFF),
    p("Suitcase Piano", filtermodulationvalue=0.25, lforate=0.55,
      lfowaveform=LFO_TRIANGLE),
    p("Stage Piano", filtercutoff=0.42, chorus1enable=OFF),
    p("Punchy EP", filterenvelopevalue=0.4, adsrdecay=0.6,
      filterresonance=0.3, controlvelocityenvelope=0.2),
    p("Soft Tines", filtercutoff=0.34, filterenvelopevalue=0.2,
      filterresonance=0.1),
    p("Bright Tines", filtercutoff=0.44, hpfvalue=0.25),
    p("Mellow Reed", dcopwmmode=PWM_MANUAL, dcopwmvalue=0.3,
      filtercutoff=0.34, chorus1enable=OFF),
    p("Phased EP", chorus2enable=ON, filtermodulationvalue=0.2,
      lforate=0.2, volume=0.5),
    p("Tremolo EP", filtermodulationvalue=0.35, lforate=0.6,
      lfowaveform=LFO_SINE),
    p("Bell EP", dcopwmmode=PWM_MANUAL, dcopwmvalue=0.7,
      filterresonance=0.45, hpfvalue=0.25, filtercutoff=0.42),
    p("Vintage EP", dcolfovalue=0.05, lforate=0.45, filtercutoff=0.36,
      chorus2enable=ON, volume=0.5),
    p("Funk EP", adsrdecay=0.5, adsrsustain=0.15, filterenvelopevalue=0.4,
      filterresonance=0.35),
])

category("Instruments\\Clav and Harpsichord", dict(
    dcosawenabled=OFF, dcopulseenabled=ON, dcopwmmode=PWM_MANUAL,
    dcopwmvalue=0.55, filtercutoff=0.42, filterresonance=0.35,
    filterenvelopevalue=0.4, adsrdecay=0.45, adsrsustain=0.15,
    adsrrelease=0.2, controlvelocityenvelope=0.15, hpfvalue=0.3,
    maxpoly=voices(8), volume=0.6,
), [
    p("Clavinet"),
    p("Funky Clav", filterresonance=0.5, filterenvelopevalue=0.5,
      adsrdecay=0.4),
    p("Muted Clav", adsrdecay=0.38, adsrsustain=0.0, filtercutoff=0.38),
    p("Wah Clav", filtermodulationvalue=0.45, lforate=0.45,
      lfowaveform=LFO_TRIANGLE, filterresonance=0.55),
    p("Bright Clav", filtercutoff=0.48, dcopwmvalue=0.65),
    p("Dark Clav", filtercutoff=0.36, filterenvelopevalue=0.3,
      hpfvalue=0.2),
    p("Chorus Clav", chorus1enable=ON, volume=0.55),
    p("Clav Auto Wah", controlvelocityenvelope=0.3, filterenvelopevalue=0.3,
      filterresonance=0.6),
    p("Harpsichord", dcosawenabled=ON, dcopwmvalue=0.6, adsrdecay=0.55,
      adsrsustain=0.0, adsrrelease=0.45, filtercutoff=0.5,
      filterresonance=0.15, controlvelocityenvelope=0.0),
    p("Lute Harpsichord", dcosawenabled=ON, adsrdecay=0.5, adsrsustain=0.0,
      adsrrelease=0.4, filtercutoff=0.4, filterresonance=0.1,
      filterenvelopevalue=0.3, controlvelocityenvelope=0.0),
    p("Spinet", octavetranspose=OCTAVE_UP, adsrdecay=0.5, adsrsustain=0.0,
      adsrrelease=0.4, filtercutoff=0.44, controlvelocityenvelope=0.0),
    p("Double Harpsichord", dcosawenabled=ON, dcosuboscenabled=ON,
      dcosuboscvolume=0.4, adsrdecay=0.55, adsrsustain=0.0, adsrrelease=0.45,
      filtercutoff=0.5, chorus2enable=ON, volume=0.45,
      controlvelocityenvelope=0.0),
])

category("Instruments\\Mallets", dict(
    dcosawenabled=OFF, dcopulseenabled=ON, dcopwmmode=PWM_MANUAL,
    dcopwmvalue=0.6, hpfvalue=0.25, filtercutoff=0.5, filterresonance=0.45,
    filterenvelopevalue=0.25, adsrdecay=0.6, adsrsustain=0.0,
    adsrrelease=0.6, controlvelocityvolume=0.5, maxpoly=voices(12),
    volume=0.6, octavetranspose=OCTAVE_UP,
), [
    p("Vibraphone", octavetranspose=OCTAVE_NONE, dcopwmvalue=0.0,
      filtercutoff=0.42, filterresonance=0.2, filtermodulationvalue=0.25,
      lforate=0.55, chorus1enable=ON, hpfvalue=0.15),
    p("Marimba", octavetranspose=OCTAVE_NONE, dcopwmvalue=0.0,
      filtercutoff=0.38, filterresonance=0.3, adsrdecay=0.45,
      adsrrelease=0.4, hpfvalue=0.1),
    p("Xylophone", adsrdecay=0.4, adsrrelease=0.35, hpfvalue=0.4,
      filterresonance=0.35),
    p("Glockenspiel", dcopwmvalue=0.75, adsrdecay=0.62, hpfvalue=0.5,
      filtercutoff=0.6),
    p("Tubular Bell", octavetranspose=OCTAVE_NONE, dcopwmvalue=0.8,
      filterresonance=0.6, adsrdecay=0.72, adsrrelease=0.7, hpfvalue=0.2),
    p("Celesta", dcopwmvalue=0.4, adsrdecay=0.55, filtercutoff=0.45,
      chorus1enable=ON),
    p("Music Box", dcopwmvalue=0.7, adsrdecay=0.58, adsrrelease=0.65,
      filtercutoff=0.55, hpfvalue=0.4),
    p("Kalimba", octavetranspose=OCTAVE_NONE, dcopwmvalue=0.3,
      adsrdecay=0.48, filtercutoff=0.4, filterresonance=0.55,
      filterenvelopevalue=0.2),
    p("Steel Drum", octavetranspose=OCTAVE_NONE, dcopwmvalue=0.45,
      filterresonance=0.65, adsrdecay=0.52, filtercutoff=0.44,
      filterenvelopevalue=0.3),
    p("Crotales", dcopwmvalue=0.85, adsrdecay=0.7, adsrrelease=0.7,
      filterresonance=0.7, hpfvalue=0.55),
    p("Handbells", dcopwmvalue=0.5, adsrdecay=0.66, chorus2enable=ON,
      volume=0.55),
    p("Toy Piano", dcopwmvalue=0.65, adsrdecay=0.45, adsrrelease=0.4,
      dcosawenabled=ON, filterresonance=0.3),
    p("Wood Mallet", octavetranspose=OCTAVE_NONE, dcopwmvalue=0.2,
      adsrdecay=0.4, filtercutoff=0.36, filterresonance=0.5,
      filterenvelopevalue=0.3, adsrrelease=0.35),
])

category("Instruments\\Plucked", dict(
    adsrdecay=0.55, adsrsustain=0.0, adsrrelease=0.45, filtercutoff=0.35,
    filterenvelopevalue=0.35, filterresonance=0.15, filterkeyboardvalue=0.8,
    controlvelocityenvelope=0.1, controlvelocityvolume=0.5,
    maxpoly=voices(10), volume=0.6,
), [
    p("Nylon Guitar", filtercutoff=0.32, filterenvelopevalue=0.25,
      dcosawenabled=OFF, dcopulseenabled=ON),
    p("Steel Guitar", filtercutoff=0.38, filterenvelopevalue=0.4,
      chorus1enable=ON, volume=0.55),
    p("Harp", adsrdecay=0.62, adsrrelease=0.6, filtercutoff=0.33,
      filterenvelopevalue=0.25, dcosawenabled=OFF, dcopulseenabled=ON,
      dcopwmmode=PWM_MANUAL, dcopwmvalue=0.3),
    p("Koto", filterresonance=0.45, adsrdecay=0.5, dcopulseenabled=ON,
      dcosawenabled=OFF, dcopwmmode=PWM_MANUAL, dcopwmvalue=0.6,
      hpfvalue=0.2),
    p("Banjo", dcopwmmode=PWM_MANUAL, dcopulseenabled=ON, dcopwmvalue=0.7,
      adsrdecay=0.45, hpfvalue=0.35, filtercutoff=0.42,
      filterresonance=0.3),
    p("Sitar Drone", filterresonance=0.75, filterenvelopevalue=0.5,
      adsrdecay=0.6, dconoisevolume=0.15, volume=0.5),
    p("Ukulele", octavetranspose=OCTAVE_UP, adsrdecay=0.45,
      filtercutoff=0.34, dcosawenabled=OFF, dcopulseenabled=ON),
    p("Dulcimer", filterresonance=0.35, chorus2enable=ON, adsrdecay=0.58,
      volume=0.55),
    p("Muted Guitar", adsrdecay=0.38, adsrrelease=0.25, filtercutoff=0.3,
      filterenvelopevalue=0.25),
    p("Shamisen", dcopulseenabled=ON, dcopwmmode=PWM_MANUAL,
      dcopwmvalue=0.8, dcosawenabled=OFF, adsrdecay=0.42,
      filterresonance=0.4, hpfvalue=0.3),
    p("Zither", adsrdecay=0.62, adsrrelease=0.6, chorus1enable=ON,
      filterresonance=0.3, volume=0.55),
    p("Lute", adsrdecay=0.5, filtercutoff=0.3, filterenvelopevalue=0.3,
      dcosawenabled=OFF, dcopulseenabled=ON, dcopwmmode=PWM_MANUAL,
      dcopwmvalue=0.4),
    p("Pizzicato Harp", adsrdecay=0.45, filtercutoff=0.32,
      dcosawenabled=OFF, dcopulseenabled=ON, filterenvelopevalue=0.2),
    p("Twelve String", dcopulseenabled=ON, chorus1enable=ON,
      chorus2enable=ON, volume=0.42, filtercutoff=0.38),
])

category("Instruments\\Choir", dict(
    dcopulseenabled=ON, dcopwmmode=PWM_LFO, dcopwmvalue=0.4, lforate=0.3,
    filtercutoff=0.43, filterresonance=0.45, filterenvelopevalue=0.05,
    adsrattack=0.55, adsrdecay=0.7, adsrsustain=0.9, adsrrelease=0.55,
    chorus1enable=ON, chorus2enable=ON, dcolfovalue=0.08,
    dconoisevolume=0.1, maxpoly=voices(12), volume=0.4,
    filterkeyboardvalue=0.5,
), [
    p("Aah Choir"),
    p("Ooh Choir", dcosawenabled=OFF, filtercutoff=0.36,
      filterresonance=0.35),
    p("Boys Choir", octavetranspose=OCTAVE_UP, filtercutoff=0.38,
      dcosawenabled=OFF),
    p("Male Choir", octavetranspose=OCTAVE_DOWN, filtercutoff=0.4),
    p("Female Choir", filtercutoff=0.46, hpfvalue=0.2),
    p("Cathedral Voices", adsrattack=0.7, adsrrelease=0.75,
      dcosuboscenabled=ON, dcosuboscvolume=0.3),
    p("Soft Voices", filtercutoff=0.38, filterresonance=0.2,
      adsrattack=0.65),
    p("Breathy Choir", dconoisevolume=0.4, filtercutoff=0.4),
    p("Chant", octavetranspose=OCTAVE_DOWN, dcosawenabled=OFF,
      filtercutoff=0.35, filterresonance=0.55, chorus2enable=OFF),
    p("Vox Pad", filtermodulationvalue=0.2, lforate=0.2, adsrattack=0.6),
    p("Humming", dcosawenabled=OFF, filtercutoff=0.32, filterresonance=0.1,
      dconoisevolume=0.0),
    p("Angels", octavetranspose=OCTAVE_UP, hpfvalue=0.3, adsrattack=0.7,
      adsrrelease=0.7),
])

category("Instruments\\Percussion", dict(
    adsrattack=0.0, adsrdecay=0.4, adsrsustain=0.0, adsrrelease=0.35,
    filterenvelopevalue=0.3, filterresonance=0.0, maxpoly=voices(12),
    controlvelocityvolume=0.6, volume=0.6, filterkeyboardvalue=0.5,
), [
    # Drums from a self-oscillating filter: the envelope sweeps its pitch.
    p("Analog Kick", dcosawenabled=OFF, dcosuboscenabled=ON,
      dcosuboscvolume=0.3, filterresonance=1.0, filtercutoff=0.12,
      filterenvelopevalue=0.35, adsrdecay=0.42, octavetranspose=OCTAVE_DOWN),
    p("Deep Kick", dcosawenabled=OFF, dcosuboscenabled=ON,
      dcosuboscvolume=0.4, filterresonance=1.0, filtercutoff=0.1,
      filterenvelopevalue=0.3, adsrdecay=0.48, octavetranspose=OCTAVE_DOWN),
    p("Tight Kick", dcosawenabled=OFF, dcosuboscenabled=ON,
      dcosuboscvolume=0.3, filterresonance=1.0, filtercutoff=0.14,
      filterenvelopevalue=0.4, adsrdecay=0.36, octavetranspose=OCTAVE_DOWN),
    p("Low Tom", dcosawenabled=OFF, dcosuboscenabled=ON,
      dcosuboscvolume=0.5, filterresonance=0.95, filtercutoff=0.2,
      filterenvelopevalue=0.25, adsrdecay=0.45),
    p("High Tom", dcosawenabled=OFF, dcosuboscenabled=ON,
      dcosuboscvolume=0.5, filterresonance=0.95, filtercutoff=0.27,
      filterenvelopevalue=0.25, adsrdecay=0.42),
    p("Conga", dcosawenabled=OFF, dcopulseenabled=ON, filterresonance=0.9,
      filtercutoff=0.28, filterenvelopevalue=0.2, adsrdecay=0.4),
    p("Snare", dcosawenabled=OFF, dcopulseenabled=ON, dconoisevolume=0.8,
      filtercutoff=0.5, filterenvelopevalue=0.2, hpfvalue=0.25,
      adsrdecay=0.37),
    p("Noise Snare", dcosawenabled=OFF, dconoisevolume=1.0,
      filtercutoff=0.55, filterresonance=0.3, hpfvalue=0.3, adsrdecay=0.36,
      volume=0.5),
    p("Clap", dcosawenabled=OFF, dconoisevolume=1.0, filtercutoff=0.52,
      filterresonance=0.3, hpfvalue=0.3, adsrdecay=0.38,
      filtermodulationvalue=0.4, lforate=0.85, lfowaveform=LFO_SQUARE,
      lfotriggermode=LFO_RETRIGGER, volume=0.5),
    p("Closed Hat", dcosawenabled=OFF, dconoisevolume=1.0,
      filtercutoff=0.75, hpfvalue=0.7, adsrdecay=0.3, adsrrelease=0.25,
      volume=0.55),
    p("Open Hat", dcosawenabled=OFF, dconoisevolume=1.0, filtercutoff=0.75,
      hpfvalue=0.7, adsrdecay=0.48, adsrrelease=0.45, volume=0.5),
    p("Shaker", dcosawenabled=OFF, dconoisevolume=0.9, filtercutoff=0.68,
      hpfvalue=0.6, adsrattack=0.2, adsrdecay=0.33, adsrrelease=0.25,
      volume=0.55),
    p("Rim Shot", dcosawenabled=OFF, dcopulseenabled=ON, dconoisevolume=0.4,
      filtercutoff=0.5, filterresonance=0.6, hpfvalue=0.4, adsrdecay=0.33,
      octavetranspose=OCTAVE_UP),
    p("Cowbell", dcopulseenabled=ON, dcopwmmode=PWM_MANUAL, dcopwmvalue=0.3,
      octavetranspose=OCTAVE_UP, filtercutoff=0.5, filterresonance=0.5,
      adsrdecay=0.38, hpfvalue=0.35),
    p("Zap", filterresonance=0.8, filtercutoff=0.3, filterenvelopevalue=0.7,
      adsrdecay=0.36),
])

category("Instruments\\Reeds", dict(
    dcopulseenabled=ON, dcopwmmode=PWM_MANUAL, dcopwmvalue=0.45,
    filtercutoff=0.45, filterresonance=0.15, filterenvelopevalue=0.15,
    adsrattack=0.2, adsrdecay=0.5, adsrsustain=0.85, adsrrelease=0.25,
    chorus2enable=ON, maxpoly=voices(8), volume=0.45, filterkeyboardvalue=0.8,
), [
    p("Accordion"),
    p("Musette", chorus1enable=ON, dcolfovalue=0.05, lforate=0.55,
      volume=0.4),
    p("Bandoneon", filtercutoff=0.4, dcosuboscenabled=ON,
      dcosuboscvolume=0.4, adsrattack=0.25),
    p("Harmonica", dcosawenabled=OFF, dcopwmvalue=0.65, dconoisevolume=0.12,
      dcolfovalue=0.12, lfodelaytime=0.3, chorus2enable=OFF,
      maxpoly=voices(4), volume=0.55),
    p("Harmonium", adsrattack=0.35, filtercutoff=0.4, filterresonance=0.05,
      chorus2enable=OFF, chorus1enable=ON),
    p("Melodica", dcosawenabled=OFF, dcopwmvalue=0.3, filtercutoff=0.42,
      dconoisevolume=0.1, chorus2enable=OFF, volume=0.55),
    p("Saxophone", dcosawenabled=ON, dcopulseenabled=OFF,
      filterenvelopevalue=0.3, adsrattack=0.25, dcolfovalue=0.12,
      lfodelaytime=0.35, lforate=0.6, chorus2enable=OFF, maxpoly=voices(2),
      filterresonance=0.3, volume=0.55),
    p("Soprano Sax", dcosawenabled=ON, dcopulseenabled=OFF,
      octavetranspose=OCTAVE_UP, filtercutoff=0.42, filterenvelopevalue=0.25,
      dcolfovalue=0.13, lfodelaytime=0.3, lforate=0.62, chorus2enable=OFF,
      maxpoly=voices(2), filterresonance=0.3),
    p("Reed Pipe", dcosawenabled=OFF, dcopwmvalue=0.7, hpfvalue=0.3,
      filtercutoff=0.5, chorus2enable=OFF, dconoisevolume=0.1),
    p("Concertina", octavetranspose=OCTAVE_UP, filtercutoff=0.42,
      dcopwmvalue=0.55),
    p("Bagpipe Chanter", dcosawenabled=OFF, dcopwmvalue=0.75,
      filtercutoff=0.52, filterresonance=0.4, hpfvalue=0.35,
      chorus2enable=OFF, maxpoly=voices(1), volume=0.5),
])

# ---------------------------------------------------------------- one level

category("Arpeggios", dict(
    arpenabled=ON, arpsyncenabled=ON, arprate=ARP_16TH, arpmode=ARP_UP,
    arprange=TWO_OCTAVES, adsrdecay=0.42, adsrsustain=0.2, adsrrelease=0.3,
    filtercutoff=0.4, filterenvelopevalue=0.35, filterresonance=0.3,
    maxpoly=voices(8), volume=0.55,
), [
    p("Up Sixteenths"),
    p("Down Arp", arpmode=ARP_DOWN),
    p("Up Down Arp", arpmode=ARP_UP_DOWN),
    p("Three Octave Run", arprange=THREE_OCTAVES, filtercutoff=0.38),
    p("Eighth Note Arp", arprate=ARP_8TH, adsrdecay=0.5, chorus1enable=ON,
      volume=0.5),
    p("Fast Thirty-Seconds", arprate=ARP_32ND, adsrdecay=0.35,
      arprange=ONE_OCTAVE),
    p("Free Running Arp", arpsyncenabled=OFF, arprate=arp_steps(7)),
    p("Pluck Arp", adsrsustain=0.0, adsrdecay=0.45, filterenvelopevalue=0.45,
      adsrrelease=0.4),
    p("Reso Arp", filterresonance=0.7, filtercutoff=0.35),
    p("Square Arp", dcosawenabled=OFF, dcopulseenabled=ON),
    p("PWM Arp", dcosawenabled=OFF, dcopulseenabled=ON, dcopwmmode=PWM_LFO,
      dcopwmvalue=0.6, lforate=0.3),
    p("Bell Arp", dcosawenabled=OFF, dcopulseenabled=ON,
      dcopwmmode=PWM_MANUAL, dcopwmvalue=0.7, hpfvalue=0.3,
      octavetranspose=OCTAVE_UP, adsrsustain=0.0, adsrdecay=0.5,
      adsrrelease=0.5),
    p("Bass Arp", octavetranspose=OCTAVE_DOWN, arprange=ONE_OCTAVE,
      dcosuboscenabled=ON, dcosuboscvolume=0.5, filtercutoff=0.34),
    p("Glide Arp", portamentomode=GLIDE_LEGATO, portamentointensity=0.15),
    p("Gated Arp", vcamode=VCA_GATE, adsrsustain=0.0, filterenvelopevalue=0.4),
    p("Chorus Arp", chorus1enable=ON, chorus2enable=ON, volume=0.45),
    p("Sweep Arp", filtermodulationvalue=0.4, lforate=0.1,
      filterresonance=0.5),
    p("Acid Arp", vcamode=VCA_GATE, adsrsustain=0.0, filterresonance=0.78,
      filtercutoff=0.3, filterenvelopevalue=0.45, octavetranspose=OCTAVE_DOWN,
      arprange=ONE_OCTAVE, arpmode=ARP_UP_DOWN),
])

category("Effects", dict(
    maxpoly=voices(8), volume=0.45, adsrattack=0.3, adsrrelease=0.6,
    adsrsustain=0.9, filtercutoff=0.45, filterenvelopevalue=0.0,
), [
    p("Wind", dcosawenabled=OFF, dconoisevolume=1.0, filterresonance=0.7,
      filtermodulationvalue=0.5, lforate=0.2, lfowaveform=LFO_RANDOM,
      adsrattack=0.6, volume=0.4),
    p("Surf", dcosawenabled=OFF, dconoisevolume=1.0, filterresonance=0.3,
      filtermodulationvalue=0.6, lforate=0.12, adsrattack=0.5,
      filtercutoff=0.42, volume=0.4),
    p("Laser", filterresonance=0.9, filterenvelopevalue=0.7,
      filterenvelopemode=ON, adsrattack=0.0, adsrdecay=0.42, adsrsustain=0.1,
      filtercutoff=0.3, dcolfovalue=0.0),
    p("Siren", dcosawenabled=OFF, dcopulseenabled=ON, dcolfovalue=0.65,
      lfowaveform=LFO_TRIANGLE, lforate=0.35, maxpoly=voices(1)),
    p("UFO", dcolfovalue=0.35, lforate=0.65, filterresonance=0.6,
      chorus1enable=ON),
    p("Alarm", dcosawenabled=OFF, dcopulseenabled=ON, dcolfovalue=0.3,
      lfowaveform=LFO_SQUARE, lforate=0.5, maxpoly=voices(1)),
    p("Helicopter", dcosawenabled=OFF, dconoisevolume=0.9,
      dcosuboscenabled=ON, dcosuboscvolume=0.5, octavetranspose=OCTAVE_DOWN,
      filtermodulationvalue=0.6, lfowaveform=LFO_SQUARE, lforate=0.72,
      filtercutoff=0.35),
    p("Thunder", dcosawenabled=OFF, dconoisevolume=1.0, filtercutoff=0.25,
      filterresonance=0.3, filterenvelopevalue=0.25, adsrattack=0.15,
      adsrdecay=0.8, adsrsustain=0.3, adsrrelease=0.75, volume=0.5),
    p("Sample Hold Bleeps", filtermodulationvalue=0.6, filterresonance=0.8,
      lfowaveform=LFO_RANDOM, lforate=0.7, filtercutoff=0.42),
    p("Dive Bomb", portamentomode=GLIDE_ALWAYS, portamentointensity=0.9,
      maxpoly=voices(1), octavetranspose=OCTAVE_UP, dcopulseenabled=ON,
      filterresonance=0.4),
    p("Drone", dcopulseenabled=ON, dcosuboscenabled=ON, dcosuboscvolume=0.8,
      octavetranspose=OCTAVE_DOWN, filtermodulationvalue=0.35, lforate=0.08,
      filterresonance=0.5, chorus2enable=ON, adsrattack=0.7),
    p("Robot Talk", dcolfovalue=0.35, lfowaveform=LFO_RANDOM, lforate=0.62,
      filtermodulationvalue=0.45, filterresonance=0.65, maxpoly=voices(1),
      dcopulseenabled=ON),
    p("Sci-Fi Sweep", dcolfovalue=0.25, lfowaveform=LFO_SAW, lforate=0.45,
      filterresonance=0.7, filtermodulationvalue=0.4, chorus1enable=ON),
    p("Metal Scrape", dcopulseenabled=ON, dcopwmmode=PWM_LFO, dcopwmvalue=1.0,
      lfowaveform=LFO_RANDOM, lforate=0.8, filterresonance=0.85,
      hpfvalue=0.5, dconoisevolume=0.3, filtercutoff=0.55),
])


# ---------------------------------------------------------------- output

FORBIDDEN_IN_NAMES = set('\\/:*?"<>|')


def programs():
    """Every program in bank order: (category, name, {parameter: value})."""
    result = []
    for path, base, entries in CATEGORIES:
        for name, changes in entries:
            for key in list(base) + list(changes):
                assert key in BASE, "unknown parameter %s in %s" % (key, name)
            values = dict(BASE)
            values.update(base)
            values.update(changes)
            result.append((path, name, values))
    return result


def check(bank):
    assert len(bank) == 358, len(bank)
    seen_names, seen_values = set(), {}
    for path, name, values in bank:
        assert 0 < len(name) <= 33 and name.isascii() and name.isprintable(), name
        assert not FORBIDDEN_IN_NAMES & set(name), name
        assert name[-1] not in ". " and name[0] != " ", name
        # a file "default.hrlprog" would become the start-up program
        assert name.lower() != "default", name
        assert (path, name) not in seen_names, (path, name)
        seen_names.add((path, name))
        key = tuple(values[p] for p in PARAMETERS)
        assert key not in seen_values, (name, seen_values.get(key))
        seen_values[key] = name
        for p in PARAMETERS:
            v = values[p]
            assert 0.0 <= v <= 1.0 and round(v, 3) == v, (name, p, v)
        sounding = (values["dcosawenabled"] >= 0.5 or values["dcopulseenabled"] >= 0.5
                    or values["dcosuboscenabled"] >= 0.5 or values["dconoisevolume"] >= 0.3)
        assert sounding, name
        assert values["lfomanualtriggerenabled"] < 0.5, name   # would mute the LFO
        assert 0.35 <= values["volume"] <= 0.65, name
        for sync in ("hostsync", "midiclocksync", "miditriggerarp16sync"):
            assert values[sync] == 0.0, (name, sync)
    folders = {path for path, _, _ in bank}
    assert len(folders) == 26
    levels = [path.split("\\") for path in folders]
    assert sum(len(l) == 1 for l in levels) == 2
    assert sum(len(l) == 2 for l in levels) == 24
    assert len({l[0] for l in levels if len(l) == 2}) == 2


def number(value):
    """A normalised value as JUCE writes a double attribute."""
    return repr(float(value))     # shortest exact digits; "0.0", "1.0", "0.37"


def escape(text):
    out = []
    for c in text:
        if c.isalnum() or c in " .,;:-()_+=?!$#@[]/|*%~{}'\\":
            out.append(c)
        else:
            out.append({"&": "&amp;", '"': "&quot;", ">": "&gt;", "<": "&lt;"}
                       .get(c, "&#%d;" % ord(c)))
    return "".join(out)


def element(indent, tag, attributes):
    """One empty element, its attributes wrapped the way JUCE's writer does."""
    text = " " * indent + "<" + tag
    line_length = 0
    for name, value in attributes:
        if line_length > 60:
            text += NEWLINE + " " * (indent + len(tag) + 1)
            line_length = 0
        attribute = ' %s="%s"' % (name, escape(value))
        text += attribute
        line_length += len(attribute)
    return text + "/>"


def document(bank):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "",
             '<qel curprogram="0" version="1">', "  <programs>"]
    for path, name, values in bank:
        attributes = [("programname", name), ("category", path)]
        attributes += [(p, number(values[p])) for p in PARAMETERS]
        lines.append(element(4, "program", attributes))
    lines += ["  </programs>", "  <midimap>",
              element(4, "map", [("param", "10"), ("controllernumber", "20")]),
              "  </midimap>", "</qel>"]
    return (NEWLINE.join(lines) + NEWLINE).encode("utf-8")


def main(argv):
    assert len(PARAMETERS) == 47 and set(PARAMETERS) == set(BASE)
    bank = programs()
    check(bank)
    data = document(bank)
    if "--check" in argv:
        with open(OUTPUT, "rb") as f:
            if f.read() != data:
                print("FactoryBank.xml differs from the generator's output")
                return 1
        return 0
    with open(OUTPUT, "wb") as f:
        f.write(data)
    print("wrote %s: %d programs, %d bytes" % (OUTPUT, len(bank), len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
