#include "processor/QelCore.h"

#include "engine/NumberText.h"
#include "processor/OutsideFile.h"
#include "processor/OutsideText.h"
#include "processor/PresetFolder.h"
#include "processor/StateXml.h"
#include "processor/TuningFile.h"
#include "processor/UnpackFolder.h"
#include "processor/XmlGuard.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    // The first four bytes of a host chunk, as AudioProcessor::copyXmlToBinary
    // writes them.
    constexpr juce::uint32 stateChunkMagic = 0x21324356;

    /** Whether a tempo the host reports is one a host offers: every host's
        tempo field lies within 1 to 1000 BPM. Anything else (0, negative,
        not a number, infinite, absurdly large or small) counts as no tempo
        at all: an infinite one would make the arpeggiator step on every
        sample and flood MIDI out. */
    bool isHostTempo (double bpm) noexcept
    {
        return bpm >= 1.0 && bpm <= 1000.0; // false for NaN
    }

    /** Whether a song position in quarter notes is one a host's timeline
        reaches: a billion quarter notes last almost two years at 1000 BPM.
        Past that (1e308, infinite, not a number) the arpeggiator's phase
        would be no number, and it would step on every sample. Negative
        positions are real: a count-in before the song's start. */
    bool isHostSongPosition (double ppq) noexcept
    {
        return std::abs (ppq) <= 1.0e9; // false for NaN
    }

    /** Whether a time signature is one a host offers; the engine aligns to
        none that is not. */
    bool isHostTimeSignature (const juce::AudioPlayHead::TimeSignature& signature) noexcept
    {
        constexpr int largest = 1024; // far past any host's
        return signature.numerator >= 1 && signature.numerator <= largest && signature.denominator >= 1
               && signature.denominator <= largest;
    }
}

QelCore::QelCore()
    // The framework's default buses, stereo each way, but both on from the
    // start where the framework leaves them off. An output left off gives an
    // instrument no sound in a host that goes by VST3's "active by default"
    // flag, and none in the standalone application. An input left off makes
    // the LV2 wrapper declare its ports optional and then read from them
    // unconnected (a crash in a host that leaves them so); hosts and saved
    // projects also know the instrument with both buses on. The instrument
    // never reads its input: every block overwrites the buffer.
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // settings is a member and already open here.
    parameters = std::make_unique<ParameterStore> (*this);
    engineSampleRate = getSampleRate() > 0.0 ? (float) getSampleRate() : 44100.0f;
    midiOut = std::make_unique<MidiOutBuffer>();
    engine = std::make_unique<SynthEngine> (engineSampleRate, midiOut.get(), parameters.get(), getCallbackLock());
    syncSourceWatch = std::make_unique<SyncSourceWatch> (*engine);

    // An unpack cut short (a plug-in scan that timed out, a crash) leaves its
    // folder beside the preset folder, also when another instance has filled
    // the preset folder since.
    const auto presetFolder = getPresetFolder();
    removeAbandonedUnpackFolders (juce::File (presetFolder));

    // The bank is parsed only to fill a preset folder that is not there yet:
    // on every other start that would be most of what construction costs.
    if (! juce::File (presetFolder).exists())
        if (auto bank = parseFactoryBank())
            settings.unpackBankToFolder (*bank);

    // MIDI learn never survives a restart; the host is not told.
    if (juce::AudioProcessorParameter* learn = parameters->parametersById[ParameterIds::midilearn])
        learn->setValue (0.0f);

    if (const auto defaultProgram = findDefaultProgramFile (presetFolder); defaultProgram != juce::File())
        loadPresetFile (defaultProgram);

    lastBpm = -1.0f;

    // The default program does not count as a loaded preset file.
    setCurrentProgramPath ({});
}

QelCore::~QelCore() = default;

//==============================================================================
void QelCore::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();

    const int numSamples = buffer.getNumSamples();
    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        if (channel < buffer.getNumChannels())
            buffer.clear (channel, 0, numSamples);

    const juce::ScopedLock sl (getCallbackLock());

    if (getSampleRate() != (double) engineSampleRate)
    {
        engineSampleRate = (float) getSampleRate();
        engine->setSampleRate (engineSampleRate);
    }

    followHost();

    if (getTotalNumOutputChannels() == 2 && buffer.getNumChannels() >= 2)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        auto next = midi.cbegin();
        const auto end = midi.cend();

        // Each event applies before the sample at its position; the engine
        // renders the stretches between them.
        for (int sample = 0; sample < numSamples;)
        {
            handleMidiEvents (next, end, sample);
            const int stretchEnd = next != end ? std::min (numSamples, (*next).samplePosition) : numSamples;
            engine->renderSamples (left + sample, right + sample, stretchEnd - sample);
            sample = stretchEnd;
        }
    }

    // Incoming MIDI never passes through; while MIDI output is switched off
    // the arpeggiator's notes of this block are dropped, not sent later.
    midi.clear();
    if (! settings.isMidiOutputDisabledForAudio())
        midi.addEvents (midiOut->events, 0, midiOut->samplePosition, 0);

    midiOut->events.clear();
    midiOut->samplePosition = 0;
}

void QelCore::followHost() noexcept
{
    auto* head = getPlayHead();
    if (head == nullptr)
        return;

    const auto position = head->getPosition();
    if (! position.hasValue())
        return;

    positionInfo = *position;
    const auto bpm = positionInfo.getBpm();
    if (! bpm.hasValue() || ! isHostTempo (*bpm))
        return;

    auto& params = engine->getParams();

    if (params.hostSync && positionInfo.getIsPlaying())
    {
        // A host that reports no time signature or position, or one no host
        // gives, gives the clock nothing to align to; the engine then takes
        // only the tempo. The engine uses nothing else of the position.
        HostPosition host;
        host.bpm = *bpm;
        host.isPlaying = true;
        const auto signature = positionInfo.getTimeSignature();
        const auto ppq = positionInfo.getPpqPosition();
        if (signature.hasValue() && isHostTimeSignature (*signature) && ppq.hasValue() && isHostSongPosition (*ppq))
        {
            host.timeSigNumerator = signature->numerator;
            host.timeSigDenominator = signature->denominator;
            host.ppqPosition = *ppq;
        }

        engine->setHostPosition (host);
    }
    else if (*bpm != (double) lastBpm)
    {
        lastBpm = (float) *bpm;
        params.bpm = lastBpm;
        engine->setArpRate (params.arpRate);
        engine->getLfo().updateRate();
    }
}

void QelCore::handleMidiEvents (juce::MidiBufferIterator& next, juce::MidiBufferIterator end, int sampleIndex)
{
    while (next != end && (*next).samplePosition <= sampleIndex)
    {
        const auto event = *next;
        ++next;
        handleMidiEvent (event);
    }
}

void QelCore::handleMidiEvent (const juce::MidiMessageMetadata& event)
{
    if (event.numBytes < 1)
        return;

    const int status = event.data[0];
    const int type = status & 0xF0;
    const int channel = (status & 0x0F) + 1;
    const int d1 = event.numBytes > 1 ? event.data[1] : 0;
    const int d2 = event.numBytes > 2 ? event.data[2] : 0;

    auto& params = engine->getParams();
    auto& arpeggiator = engine->getArpeggiator();
    auto& clock = arpeggiator.getClock();
    const bool channel16Triggers = params.midiTriggerArp16 && params.arpEnabled && params.arpSync && channel == 16;

    if ((type == 0xB0 && (d1 == 123 || d1 == 120)) || status == 0xFC)
    {
        engine->getVoiceManager().allNotesOff();
        arpeggiator.reset();
    }
    else if (status == 0xFA || status == 0xFB)
    {
        if (params.midiClockSync)
            clock.restartMidiClockCount();
    }
    else if (status == 0xF8)
    {
        if (params.midiClockSync)
            clock.midiClockTick();
    }
    else if (type == 0xB0 && d1 == 64)
    {
        const bool pedalDown = d2 >= 64;

        if (params.arpEnabled)
            arpeggiator.setHold (pedalDown || params.voiceHold);
        else
            engine->getVoiceManager().setSustainPedal (pedalDown);
    }
    else if (type == 0x90 && d2 > 0)
    {
        const float velocity = (float) d2 * (1.0f / 127.0f);

        if (channel16Triggers)
            arpeggiator.triggerStep (velocity);
        else
            engine->noteOn (d1, velocity);
    }
    else if (type == 0x80 || type == 0x90)
    {
        if (! channel16Triggers)
            engine->noteOff (d1);
    }
    else if (type == 0xE0)
    {
        // The divisor 8191.5 maps the 14-bit range onto -1.000061..0.999939.
        params.pitchBend = (float) ((d2 * 128 + d1) - 8192) / 8191.5f;
    }
    else if (type == 0xC0)
    {
        midiProgramNumber = d1;
        postMessage (new juce::Message());
    }

    if (type == 0xB0)
        handleController (d1, d2);
}

void QelCore::handleController (int controller, int value)
{
    auto& map = parameters->controllerMap;

    // MIDI learn: the controller takes over the parameter changed last, and
    // that parameter keeps only this controller.
    if (engine->getParams().midiLearn)
    {
        const int learned = engine->getLastChangedParameterIndex();
        if (parameters->parametersByIndex[learned] != nullptr)
        {
            for (auto& entry : map)
                if (entry.load (std::memory_order_relaxed) == learned)
                    entry.store (0, std::memory_order_relaxed);

            map[(size_t) controller].store (learned, std::memory_order_relaxed);
        }
    }

    const int bound = map[(size_t) controller].load (std::memory_order_relaxed);
    if (bound >= 1)
    {
        if (juce::AudioProcessorParameter* parameter = parameters->parametersByIndex[bound])
        {
            const float normalised = (float) value / 127.0f;
            parameter->setValue (normalised);
            parameter->sendValueChangedMessageToListeners (normalised);
        }
    }
}

void QelCore::handleMessage (const juce::Message&)
{
    if (! settings.midiProgramChangeDisabled)
        loadPresetByIndex (*this, midiProgramNumber.load());
}

//==============================================================================
void QelCore::changeProgramName (int, const juce::String& name)
{
    parameters->setProgramName (name);
}

bool QelCore::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The engine renders a stereo pair and nothing else: a host given any
    // other output would play silence, or the pair summed into one channel.
    const auto& input = layouts.getMainInputChannelSet();
    return layouts.inputBuses.size() == 1 && layouts.outputBuses.size() == 1
           && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && (input == juce::AudioChannelSet::stereo() || input.isDisabled());
}

juce::int32 QelCore::getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet&, const juce::AudioChannelSet&,
                                                     bool idForAudioSuite) const
{
    return (juce::int32) juce::ByteOrder::bigEndianInt (idForAudioSuite ? "jyaa" : "jcaa");
}

juce::String QelCore::getArpRateText()
{
    const juce::ScopedLock sl (getCallbackLock());
    return engine->getArpRateText();
}

juce::String QelCore::getLfoRateText()
{
    const juce::ScopedLock sl (getCallbackLock());
    return engine->getLfoRateText();
}

//==============================================================================
std::unique_ptr<juce::XmlElement> QelCore::createStateXml (const juce::String& name)
{
    auto root = std::make_unique<juce::XmlElement> ("qel");
    root->setAttribute ("curprogram", 0);
    root->setAttribute ("version", 1.1);

    if (name.isNotEmpty())
        changeProgramName (0, name);

    auto* program = new juce::XmlElement ("program");
    writeProgram (*program, *parameters);
    {
        const juce::ScopedLock sl (getCallbackLock());
        auto& params = engine->getParams();
        program->addChildElement (params.writeTuningTableXml().release());
        program->addChildElement (params.voiceTunings->writeXml().release());
    }

    root->createNewChildElement ("programs")->addChildElement (program);
    writeMidiMapXml (*root, *parameters);
    return root;
}

void QelCore::restoreStateFromXml (const juce::XmlElement* xml, const juce::String& name)
{
    auto& params = engine->getParams();
    {
        const juce::ScopedLock sl (getCallbackLock());
        params.voiceTunings->resetAll();
    }

    if (xml != nullptr && xml->hasTagName ("qel"))
    {
        const auto version = (float) numberAttribute (*xml, "version", 1.0);

        if (const auto* programs = xml->getChildByName ("programs"))
        {
            const int numPrograms = programs->getNumChildElements();
            if (numPrograms == 0)
                return;

            const int index = integerAttribute (*xml, "curprogram", 0);
            const auto* program = programs->getChildElement (index >= 1 && index < numPrograms ? index : 0);

            restoreProgram (*program, *parameters, version);

            if (name.isNotEmpty())
                changeProgramName (0, name);

            const juce::ScopedLock sl (getCallbackLock());
            params.readTuningTableXml (*program);
            params.voiceTunings->readXml (*program);
        }

        if (! keepMidiMapping)
            readMidiMapXml (*xml, *parameters);
    }

    // A restored sync source switches the other two off before the host
    // reads the parameters back.
    engine->switchOffOtherSyncSources();

    sendChangeMessage();
}

void QelCore::getStateInformation (juce::MemoryBlock& destData)
{
    // The chunk AudioProcessor::getXmlFromBinary reads: a magic number, the
    // text's length, the state on one line and a terminating zero. Written
    // here rather than by copyXmlToBinary, which puts an XML declaration in
    // front of the state that the chunk has never carried.
    const auto state = createStateXml ({});
    const auto text = state->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto length = text.getNumBytesAsUTF8();

    juce::MemoryOutputStream out (destData, false);
    out.writeInt ((int) stateChunkMagic);
    out.writeInt ((int) length);
    out.write (text.toRawUTF8(), length);
    out.writeByte (0);
}

void QelCore::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    getStateInformation (destData);
}

void QelCore::setStateInformation (const void* data, int sizeInBytes)
{
    // AudioProcessor::getXmlFromBinary, with the text checked before the
    // parser sees it. The text ends at the length the chunk gives or at its
    // terminating zero, and is read as the framework read it: UTF-8, as
    // every state this instrument writes is, or else UTF-16 after its
    // byte-order mark or Windows-1252.
    std::unique_ptr<juce::XmlElement> state;
    if (sizeInBytes > 8 && juce::ByteOrder::littleEndianInt (data) == stateChunkMagic)
    {
        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        if (length > 0)
            state = parseOutsideXml (textFromOutside (static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, length)));
    }

    restoreStateFromXml (state.get(), {});
}

void QelCore::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    setStateInformation (data, sizeInBytes);
}

//==============================================================================
void QelCore::setPresetFolder (const juce::File& folder)
{
    if (auto bank = parseFactoryBank())
        settings.setPresetFolder (folder, *bank);
}

void QelCore::loadPresetFile (const juce::File& file)
{
    const auto text = readOutsideTextFile (file, maxPresetFileBytes);
    const auto xml = text.has_value() ? parseOutsideXml (*text) : nullptr;
    setCurrentProgramPath (file.getFullPathName());

    if (xml != nullptr)
        restoreStateFromXml (xml.get(), file.getFileNameWithoutExtension());
}

void QelCore::loadTuningFile (const juce::File& file)
{
    loadTunFile (file, &engine->getParams(), getCallbackLock());
}

juce::Array<juce::File> listPresetFiles (QelCore& processor)
{
    return listPresetFiles (processor.getPresetFolder());
}

void loadPresetByIndex (QelCore& processor, int index)
{
    const auto files = listPresetFiles (processor);
    if (index >= 0 && index < files.size())
        processor.loadPresetFile (files.getReference (index));
}

} // namespace harlune

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new harlune::QelCore();
}
