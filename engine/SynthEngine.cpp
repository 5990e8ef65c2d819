#include "engine/SynthEngine.h"

#include "engine/ChorusSteady.h"

#include <algorithm>
#include <cmath>

namespace harlune
{

namespace
{
    /** The chorus at rest with the LFO stepping in its loop. The same
        operations whatever the instruction set; with AVX they need fewer
        register copies, and with AVX-512's 32 registers the whole state
        stays in registers. */
    void processSteadyWithLfo (Chorus& chorus, LfoCore::Runner& lfo, float input, float* left, float* right,
                               int numSamples) noexcept
    {
        chorus.processSteady (input, left, right, numSamples, lfo);
    }

    [[gnu::target ("avx2")]] void processSteadyWithLfoAvx2 (Chorus& chorus, LfoCore::Runner& lfo, float input,
                                                            float* left, float* right, int numSamples) noexcept
    {
        chorus.processSteady (input, left, right, numSamples, lfo);
    }

    [[gnu::target ("avx512f,avx512vl")]] void processSteadyWithLfoAvx512 (Chorus& chorus, LfoCore::Runner& lfo,
                                                                          float input, float* left, float* right,
                                                                          int numSamples) noexcept
    {
        chorus.processSteady (input, left, right, numSamples, lfo);
    }

    bool on (float x) noexcept { return x >= 0.5f; }
    int near (float x) noexcept { return (int) std::floor (x + 0.5f); }
    int near2 (float x) noexcept { return (int) std::floor (2.0f * x + 0.5f); }

    /** Below 0.2 a square law, so the low end of a control gets finer. */
    float low (float x) noexcept
    {
        if (x < 0.2f)
        {
            const float f = 5.0f * x;
            return f * f * 0.2f;
        }
        return x;
    }

    float filterModulationCurve (float x) noexcept
    {
        const float y = x < 0.5f ? (std::exp (std::log (5.0f) * (2.0f * x)) - 1.0f) * 0.25f * 0.5f : x;
        return (std::pow (2.0f, y) - 1.0f) * 0.5f;
    }

    float oscillatorLfoCurve (float x) noexcept
    {
        const float a = low (x);
        const float b = a < 0.5f ? (std::pow (10.0f, 2.0f * a) - 1.0f) / 9.0f * 0.5f : a;
        return std::pow (2.0f, b) - 1.0f;
    }

    float attackCurve (float x) noexcept
    {
        const float a = low (x);
        return (std::pow (100.0f, a) - 1.0f) / 99.0f * 0.5f + std::pow (a, 4.0f) * 0.5f;
    }

    float filterEnvelopeCurve (float x) noexcept
    {
        const float a = low (x);
        float b = a;
        if (a < 0.33333334f)
        {
            const float t = 3.0f * a;
            b = t * t / 3.0f;
        }
        return std::pow (2.0f, 0.91f * b) - 1.0f;
    }

    /** (20^x - 1) / 19 with 20^x as exp (ln 20 x): 0 at 0, 1 at 1. */
    float twentyCurve (float x) noexcept
    {
        return (std::exp (std::log (20.0f) * x) - 1.0f) / 19.0f;
    }

    bool isSyncSource (int index) noexcept
    {
        return index == ParameterIndex::midiclocksync
               || index == ParameterIndex::miditriggerarp16sync
               || index == ParameterIndex::hostsync;
    }

    /** The order in which a source switched on switches the others off;
        with none switched on yet, all three. */
    std::array<int, 3> syncSourcesToSwitchOff (int winner) noexcept
    {
        switch (winner)
        {
            case ParameterIndex::midiclocksync:
                return { ParameterIndex::miditriggerarp16sync, ParameterIndex::hostsync, winner };
            case ParameterIndex::miditriggerarp16sync:
                return { ParameterIndex::hostsync, ParameterIndex::midiclocksync, winner };
            case ParameterIndex::hostsync:
                return { ParameterIndex::miditriggerarp16sync, ParameterIndex::midiclocksync, winner };
            default:
                return { ParameterIndex::miditriggerarp16sync, ParameterIndex::midiclocksync, ParameterIndex::hostsync };
        }
    }
}

SynthEngine::SynthEngine (float newSampleRate, MidiOutBuffer* midiOut, ParameterStore* parameterStore,
                          const juce::CriticalSection& lock)
    : sampleRate (newSampleRate > 0.0f ? newSampleRate : 44100.0f),
      parameters (parameterStore),
      renderLock (lock)
{
    highPass = std::make_unique<DcBlocker>();
    highPass->coefficient = 0.9999f;
    params = std::make_unique<SynthParams> (sampleRate, midiOut);
    lfo = std::make_unique<Lfo> (sampleRate, params.get());
    voiceManager = std::make_unique<VoiceManager> (sampleRate, params.get());
    arpeggiator = std::make_unique<Arpeggiator> (sampleRate, params.get(), lfo.get());
    chorus = std::make_unique<Chorus> (sampleRate);
    volumeSmoother = std::make_unique<OnePoleSmoother> (sampleRate, 1000.0f);

    for (auto& value : pendingValues)
        value.store (0.0f, std::memory_order_relaxed);

    for (int index = ParameterIndex::miditriggerarp16sync; index <= ParameterIndex::hostsync; ++index)
        syncSourceParameters[(size_t) (index - ParameterIndex::miditriggerarp16sync)] = parameters->parametersByIndex[index];
    jassert (std::all_of (syncSourceParameters.begin(), syncSourceParameters.end(), [] (auto* p)
                          { return p != nullptr; }));

    const juce::ScopedLock sl (renderLock);
    setSampleRate (sampleRate);
    voiceCount = 7;
    updateVoiceCount();
    anyVoiceActive = 0.0f;
    addParameterListeners();
}

SynthEngine::~SynthEngine()
{
    for (juce::HashMap<juce::String, ParameterStore::Parameter*>::Iterator i (parameters->parametersById); i.next();)
        parameters->tree->removeParameterListener (i.getKey(), this);
}

void SynthEngine::addParameterListeners()
{
    // In the map's own order: each parameter is mapped once as it is added.
    for (juce::HashMap<juce::String, ParameterStore::Parameter*>::Iterator i (parameters->parametersById); i.next();)
    {
        parameters->tree->addParameterListener (i.getKey(), this);
        parameterChanged (i.getKey(), i.getValue()->get());
    }
}

//==============================================================================
void SynthEngine::setSampleRate (float newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0f ? newSampleRate : 44100.0f;

    params->cutoffSmoother->setSampleRate (sampleRate);
    lfo->setSampleRate (sampleRate);
    voiceManager->setSampleRate (sampleRate);
    arpeggiator->setSampleRate (sampleRate);

    // The arpeggiator's step length is counted in samples: work it out anew,
    // or a free-running arpeggiator would keep the old rate's tempo.
    setArpRate (params->arpRate);

    chorus->setSampleRate (sampleRate);
    volumeSmoother->setSampleRate (sampleRate);
    rest.settled = false;

    // A new rate clears the chorus; it comes back as its switches stand. This
    // is no parameter change of the user's, so MIDI learn does not see it.
    applyParameter (ParameterIndex::chorus1enable, on (currentValue (ParameterIds::chorus1enable)) ? 1.0f : 0.0f);
    applyParameter (ParameterIndex::chorus2enable, on (currentValue (ParameterIds::chorus2enable)) ? 1.0f : 0.0f);
}

void SynthEngine::setArpRate (float rawRate) noexcept
{
    params->arpRate = rawRate;
    auto& clock = arpeggiator->getClock();

    if (params->arpSync)
        clock.setSyncRate (rawRate, (double) params->bpm);
    else
        clock.setFreeRate ((double) twentyCurve (rawRate));
}

void SynthEngine::setHostPosition (const HostPosition& position) noexcept
{
    if (params->arpSync)
        arpeggiator->getClock().alignToHost (position);

    if (position.bpm != (double) params->bpm)
    {
        params->bpm = (float) position.bpm;
        lfo->updateRate();
    }
}

void SynthEngine::noteOn (int note, float velocity) noexcept
{
    voiceManager->noteOn (note, velocity);
    arpeggiator->addNote (note);
    lfo->retrigger (anyVoiceActive != 0.0f);
}

void SynthEngine::noteOff (int note) noexcept
{
    voiceManager->noteOff (note);
    arpeggiator->removeNote (note);
}

void SynthEngine::updateVoiceCount() noexcept
{
    // With portamento on, the arpeggiator always plays one voice and the
    // normal voices one unless portamento keeps polyphony.
    if (params->portamentoMode > 0.0f)
    {
        voiceManager->setVoiceCount (params->portamentoPoly ? voiceCount : 1);
        arpeggiator->setVoiceCount (1);
    }
    else
    {
        voiceManager->setVoiceCount (voiceCount);
        arpeggiator->setVoiceCount (voiceCount);
    }
}

void SynthEngine::renderSample (float* left, float* right) noexcept
{
    if (pendingMask.load (std::memory_order_acquire) != 0)
        applyPendingParameterChanges();

    *left = 0.0f;
    *right = 0.0f;

    const bool anyHeld = params->arpEnabled ? arpeggiator->render (*left, *right)
                                            : voiceManager->render (*left, *right);
    anyVoiceActive = anyHeld ? 1.0f : 0.0f;

    // The voices of this sample used the LFO values of the previous one.
    tickLfo();

    voicesSilent = *left == 0.0f;

    if (voicesSilent && ! params->referenceRendering && rest.holds (*this))
    {
        *left = rest.left;
        *right = rest.right;
        return;
    }

    renderAfterVoices (left, right);
}

void SynthEngine::renderAfterVoices (float* left, float* right) noexcept
{
    const float input = *left;
    const DcBlocker highPassBefore = *highPass;
    const float gainBefore = volumeSmoother->getValue();

    // Still mono here: filter, scale and chorus once.
    *left = highPass->process (*left);
    const float gain = volumeSmoother->process (params->masterVolume);
    *left = gain * *left;
    *right = *left;
    const float chorusInput = *left;

    chorus->process (left, right);

    rest.update (*this, input, highPassBefore, gainBefore, chorusInput, *left, *right);
}

void SynthEngine::renderSamples (float* left, float* right, int numSamples) noexcept
{
    MidiOutBuffer* midiOut = params->midiOutBuffer;

    for (int done = 0; done < numSamples;)
    {
        int count = renderQuiet (left + done, right + done, numSamples - done);

        if (count == 0)
        {
            renderSample (left + done, right + done);
            count = 1;
        }

        done += count;
        if (midiOut != nullptr)
            midiOut->samplePosition += count;
    }
}

int SynthEngine::renderQuiet (float* left, float* right, int numSamples) noexcept
{
    if (! voicesSilent || params->referenceRendering)
        return 0;

    int done = 0;

    // In pieces, so that a parameter change handed over meanwhile waits at
    // most one piece; it may wake the voices, so renderSample applies it.
    while (done < numSamples && pendingMask.load (std::memory_order_acquire) == 0)
    {
        const int piece = std::min (numSamples - done, maxQuietStretch);
        bool held = false;
        const int count = params->arpEnabled ? arpeggiator->skipQuietSamples (piece, held)
                                             : voiceManager->skipQuietSamples (piece, held);
        if (count == 0)
            break;

        anyVoiceActive = held ? 1.0f : 0.0f;
        renderQuietPiece (left + done, right + done, count);
        done += count;
    }

    return done;
}

void SynthEngine::renderQuietPiece (float* left, float* right, int numSamples) noexcept
{
    if (rest.chainHolds (*this))
    {
        const int running = chorus->getRunningLines();

        if (running == 0 && rest.chorusWasOff)
        {
            lfo->advance (numSamples);
            std::fill (left, left + numSamples, rest.left);
            std::fill (right, right + numSamples, rest.right);
            return;
        }

        if ((rest.steadyLines & running) != running)
            rest.steadyLines |= chorus->linesHoldingOnly (rest.chorusInput, running & ~rest.steadyLines);

        if (running != 0 && (rest.steadyLines & running) == running)
        {
            // The LFO steps in the chorus's loop: neither waits for the other.
            auto lfoRunner = lfo->startAdvance();
            switch (voiceManager->getLanes().getTarget())
            {
                case LaneTarget::avx512:
                    processSteadyWithLfoAvx512 (*chorus, lfoRunner, rest.chorusInput, left, right, numSamples);
                    break;
                case LaneTarget::avx2:
                    processSteadyWithLfoAvx2 (*chorus, lfoRunner, rest.chorusInput, left, right, numSamples);
                    break;
                default:
                    processSteadyWithLfo (*chorus, lfoRunner, rest.chorusInput, left, right, numSamples);
                    break;
            }
            lfo->finishAdvance (lfoRunner, numSamples);
            return;
        }
    }

    lfo->advance (numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = 0.0f;
        right[i] = 0.0f;
        renderAfterVoices (left + i, right + i);
    }
}

bool SynthEngine::Rest::chainHolds (const SynthEngine& engine) const noexcept
{
    const DcBlocker& h = *engine.highPass;

    return settled && engine.params->masterVolume == masterVolume && engine.volumeSmoother->getValue() == gain
           && h.coefficient == highPass.coefficient && h.state == highPass.state && h.previousInput == highPass.previousInput
           && h.output == highPass.output && h.antiDenormal == highPass.antiDenormal;
}

bool SynthEngine::Rest::holds (const SynthEngine& engine) const noexcept
{
    return settled && chorusWasOff && engine.chorus->getRunningLines() == 0 && chainHolds (engine);
}

void SynthEngine::Rest::update (const SynthEngine& engine, float input, const DcBlocker& highPassBefore, float gainBefore,
                                float chorusIn, float outLeft, float outRight) noexcept
{
    // Settled when a silent sample left the high-pass and the volume exactly
    // where they were: every further silent sample then gives the chorus the
    // same input, and with the chorus off the same output, until one of them
    // moves.
    const DcBlocker& h = *engine.highPass;

    settled = input == 0.0f && h.state == highPassBefore.state && h.previousInput == highPassBefore.previousInput
              && h.output == highPassBefore.output && engine.volumeSmoother->getValue() == gainBefore;

    // The chorus lines have just taken an input that may be another.
    steadyLines = 0;

    if (settled)
    {
        highPass = h;
        gain = gainBefore;
        masterVolume = engine.params->masterVolume;
        chorusInput = chorusIn;
        chorusWasOff = engine.chorus->getRunningLines() == 0;
        left = outLeft;
        right = outRight;
    }
}

void SynthEngine::tickLfo() noexcept
{
    lfo->tick();
}

juce::String SynthEngine::getLfoRateText()
{
    applyPendingParameterChanges();
    return lfo->getRateText();
}

juce::String SynthEngine::getArpRateText()
{
    applyPendingParameterChanges();
    return arpeggiator->getClock().getRateText();
}

//==============================================================================
void SynthEngine::parameterChanged (const juce::String& parameterID, float x)
{
    auto* parameter = parameters->parametersById[parameterID];
    if (parameter == nullptr)
    {
        lastChangedParameter.store (-1, std::memory_order_relaxed);
        return;
    }

    const int index = parameter->getParameterIndex();

    // A host may set a parameter to NaN, which passes the framework's
    // clamping; mapped, it would make a whole number of nothing (undefined)
    // and a signal of NaN. It counts as the start of the range, as the
    // value's text says.
    if (std::isnan (x))
        x = 0.0f;

    // Noted before the value is handed over, so that the mapping sees it.
    if (x > 0.0f && isSyncSource (index))
        syncSourceSwitchedOn.store (index);

    handOver (index, x);

    if (index != syncSourceSwitchingOff.load())
        lastChangedParameter.store (index, std::memory_order_relaxed);
}

void SynthEngine::handOver (int index, float x) noexcept
{
    // Released: whoever sees this value also sees the switch-on noted before it.
    pendingValues[(size_t) index].store (x, std::memory_order_release);
    pendingMask.fetch_or (std::uint64_t { 1 } << index, std::memory_order_release);

    if (renderLock.tryEnter())
    {
        applyPendingParameterChanges();
        renderLock.exit();
    }
}

void SynthEngine::applyPendingParameterChanges() noexcept
{
    auto mask = pendingMask.exchange (0, std::memory_order_acquire);

    while (mask != 0)
    {
        const int index = __builtin_ctzll (mask);
        mask &= mask - 1;
        applyParameter (index, pendingValues[(size_t) index].load (std::memory_order_relaxed));
    }
}

void SynthEngine::switchOffOtherSyncSources()
{
    const int winner = syncSourceSwitchedOn.load();

    for (const int other : syncSourcesToSwitchOff (winner))
    {
        auto& parameter = syncSourceParameter (other);
        const float value = parameter.get();
        if (value <= 0.0f)
            continue;

        // The framework stores a value before it tells its listeners. A value
        // the engine has not been handed was set this moment on another
        // thread (or its notice was lost): the newest switch-on, not one to
        // switch off. It takes over here, unless yet another source has been
        // switched on since this look began.
        if (value != pendingValues[(size_t) other].load (std::memory_order_acquire))
        {
            int expected = winner;
            if (syncSourceSwitchedOn.compare_exchange_strong (expected, other))
                handOver (other, value);
            continue;
        }

        // A source switched on meanwhile (on another thread) is the one that
        // stays; a later call switches off the one that stood before it.
        if (other == syncSourceSwitchedOn.load())
            continue;

        syncSourceSwitchingOff.store (other);
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (0.0f);
        parameter.endChangeGesture();
        syncSourceSwitchingOff.store (-1);

        // The framework can drop its notice of a change when another thread
        // sets the same parameter at the same moment; the engine looks again.
        handOver (other, parameter.get());
    }
}

void SynthEngine::updateSyncSources() noexcept
{
    auto& p = *params;
    const int winner = syncSourceSwitchedOn.load();

    // Only the source switched on last plays (and only while it stays on);
    // the others stop at once, and switchOffOtherSyncSources brings their
    // parameters after. The values are read as they stand, not as the
    // framework passed them on, since two threads setting one parameter
    // at the same moment can have them passed on in either order. A value
    // above 0 and below 0.5 switches the others off but not its own source.
    const auto flag = [this, winner] (int index)
    {
        return index == winner && on (syncSourceParameter (index).get());
    };

    p.midiTriggerArp16 = flag (ParameterIndex::miditriggerarp16sync);
    p.midiClockSync = flag (ParameterIndex::midiclocksync);
    p.hostSync = flag (ParameterIndex::hostsync);
    arpeggiator->getClock().setExternalSync (p.midiClockSync || p.midiTriggerArp16);
}

juce::String SynthEngine::getLastChangedParameterId() const
{
    if (auto* parameter = parameters->parametersByIndex[getLastChangedParameterIndex()])
        return parameter->getParameterID();
    return {};
}

float SynthEngine::currentValue (const juce::String& identifier) const
{
    auto* parameter = parameters->parametersById[identifier];
    return parameter != nullptr ? parameter->get() : 0.0f;
}

void SynthEngine::applyParameter (int index, float x) noexcept
{
    auto& p = *params;

    switch (index)
    {
        case ParameterIndex::volume:
            p.masterVolume = (std::pow (20.0f, x) - 1.0f) * 4.0f / 20.0f;
            break;

        case ParameterIndex::filtercutoff: p.cutoff = x; break;
        case ParameterIndex::filterresonance: p.resonance = std::pow (2.0f, x) - 1.0f; break;
        case ParameterIndex::filtermodulationvalue: p.filterLfoDepth = filterModulationCurve (x); break;
        case ParameterIndex::filterenvelopevalue: p.filterEnvelopeDepth = filterEnvelopeCurve (x); break;
        case ParameterIndex::dcolfovalue: p.dcoLfoDepth = oscillatorLfoCurve (x); break;
        case ParameterIndex::adsrattack: p.attack = attackCurve (x); break;

        case ParameterIndex::adsrdecay:
            p.decay = 0.7f * std::pow (x, 5.0f) + 0.3f * std::pow (x, 3.0f);
            break;

        case ParameterIndex::adsrsustain:
            p.sustain = 1.0f - (std::pow (1.5f, 1.0f - low (x)) - 1.0f) * 2.0f;
            break;

        case ParameterIndex::adsrrelease:
            p.release = 0.8f * std::pow (x, 5.0f) + 0.2f * std::pow (x, 3.0f);
            break;

        case ParameterIndex::chorus1enable: chorus->setChorus1Enabled (on (x)); break;
        case ParameterIndex::chorus2enable: chorus->setChorus2Enabled (on (x)); break;

        case ParameterIndex::arprange:
            p.arpRange = near2 (x);
            arpeggiator->rebuildPattern (true);
            break;

        case ParameterIndex::arpmode:
            p.arpMode = near2 (x);
            arpeggiator->rebuildPattern (true);
            break;

        case ParameterIndex::arprate:
            setArpRate (x);
            break;

        case ParameterIndex::arpsyncenabled:
            p.arpSync = on (x);
            setArpRate (currentValue (ParameterIds::arprate));
            break;

        case ParameterIndex::arpenabled:
            voiceManager->allNotesOff();
            arpeggiator->reset();
            p.arpEnabled = on (x);
            break;

        case ParameterIndex::arpsyncmode:
        {
            auto& clock = arpeggiator->getClock();
            switch (near (x))
            {
                case 0: clock.setTempoFactor (1.0); break;
                case 1: clock.setTempoFactor ((double) 0.6666667f); break;
                case 2: clock.setTempoFactor (0.75); break;
                default: break;
            }
            setArpRate (currentValue (ParameterIds::arprate));
            break;
        }

        case ParameterIndex::arpspecialmode:
            arpeggiator->setSpecialMode (near (x));
            arpeggiator->rebuildPattern (true);
            break;

        case ParameterIndex::lforate:
            p.lfoRate = x;
            lfo->updateRate();
            break;

        case ParameterIndex::lfotriggermode:
            p.lfoTriggerMode = near2 (x);
            lfo->updateRate();
            break;

        case ParameterIndex::lfomanualtriggerenabled: p.lfoManualTriggerEnabled = on (x); break;
        case ParameterIndex::lfomanualtriggeractive: p.lfoManualTriggerActive = on (x); break;

        case ParameterIndex::lfodelaytime:
            p.lfoDelayTime = x;
            p.lfoDelay = (std::exp (std::log (10.0f) * x) - 1.0f) / 9.0f;
            break;

        case ParameterIndex::lfoinverted: lfo->setInverted (on (x)); break;
        case ParameterIndex::lfowaveform: lfo->setWaveform (near (x)); break;

        case ParameterIndex::dcosawenabled: p.sawEnabled = on (x); break;
        case ParameterIndex::dcopulseenabled: p.pulseEnabled = on (x); break;
        case ParameterIndex::dcosuboscenabled: p.subEnabled = on (x); break;
        case ParameterIndex::dcopwmmode: p.pwmMode = near2 (x); break;

        case ParameterIndex::dcopwmvalue:
        {
            const float f = 4.0f * x;
            p.pwmAmount = x < 0.25f ? f * f * 0.25f : x;
            break;
        }

        case ParameterIndex::dcosuboscvolume: p.subVolume = x; break;
        case ParameterIndex::dconoisevolume: p.noiseLevel = twentyCurve (x); break;

        case ParameterIndex::hpfvalue:
            highPass->coefficient = 0.9999f - twentyCurve (x) * 0.999f * 0.4f;
            break;

        case ParameterIndex::filterenvelopemode: p.filterEnvelopePositive = on (x); break;

        case ParameterIndex::filterkeyboardvalue:
            p.keyboardFollow = std::min (1.0f, (std::pow (4.0f, 1.1f * x) - 1.0f) / 3.0f);
            break;

        case ParameterIndex::controlvelocityenvelope: p.velocityToEnvelope = x; break;
        case ParameterIndex::controlvelocityvolume: p.velocityToVolume = x; break;
        case ParameterIndex::controlbenderfilter: p.bendToFilter = x; break;
        case ParameterIndex::controlbenderdco: p.bendRange = std::floor (12.0f * x + 0.01f); break;

        case ParameterIndex::portamentopoly:
            p.portamentoPoly = on (x);
            updateVoiceCount();
            break;

        case ParameterIndex::portamentomode:
            p.portamentoMode = (float) near2 (x);
            updateVoiceCount();
            break;

        case ParameterIndex::portamentointensity: p.portamentoIntensity = x; break;
        case ParameterIndex::vcamode: p.vcaEnvelope = on (x); break;

        case ParameterIndex::panic:
            voiceManager->allNotesOff();
            arpeggiator->reset();
            break;

        case ParameterIndex::octavetranspose:
            switch ((int) (2.0f * x + 0.5f))
            {
                case 0: p.octaveTranspose = -12.0f; break;
                case 1: p.octaveTranspose = 0.0f; break;
                case 2: p.octaveTranspose = 12.0f; break;
                default: break;
            }
            break;

        case ParameterIndex::masterfinetune: p.fineTune = x - 0.5f; break;

        case ParameterIndex::voicehold:
            p.voiceHold = on (x);
            arpeggiator->setHold (p.voiceHold);
            break;

        case ParameterIndex::midiclocksync:
        case ParameterIndex::miditriggerarp16sync:
        case ParameterIndex::hostsync:
            updateSyncSources();
            break;

        case ParameterIndex::keytranspose: p.keyTranspose = (int) (x - 12.0f); break;

        case ParameterIndex::maxpoly:
            voiceCount = near (x) + 1;
            updateVoiceCount();
            break;

        case ParameterIndex::midilearn: p.midiLearn = on (x); break;

        // The engine does not use these: modulation has no destination, and
        // the arpeggiator lock matters only when a program loads.
        case ParameterIndex::modulation:
        case ParameterIndex::arpnotloadsettings:
        default:
            break;
    }
}

} // namespace harlune
