#include "ClapPlugin.h"

#include "ClapDescriptor.h"
#include "ClapEditorView.h"
#include "StateXml.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace brak::clap
{
    namespace
    {
        constexpr int maxHostChannels = 32;

        // A parameter's CLAP id: a 32-bit FNV-1a hash of its JUCE parameter
        // ID, so ids survive reordering and additions of parameters.
        clap_id stableIdFor (const juce::AudioProcessorParameter& p, int index)
        {
            const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&p);

            if (hosted == nullptr)
                return (clap_id) index;

            uint32_t hash = 2166136261u;

            for (const char c : hosted->getParameterID().toStdString())
            {
                hash ^= (uint8_t) c;
                hash *= 16777619u;
            }

            return hash == CLAP_INVALID_ID ? hash - 1 : hash;
        }

        void copyName (char* dest, size_t capacity, const juce::String& text)
        {
            std::memset (dest, 0, capacity);
            text.copyToUTF8 (dest, capacity);
        }

        // Marks the calling thread as applying host values, for one scope.
        struct ApplyingScope
        {
            explicit ApplyingScope (std::atomic<std::thread::id>& m) : marker (m)
            {
                marker.store (std::this_thread::get_id());
            }

            ~ApplyingScope() { marker.store (std::thread::id()); }

            std::atomic<std::thread::id>& marker;
        };

        //======================================================================
        // Trampolines from the C interface into the instance.

        ClapPlugin& self (const clap_plugin_t* p) { return ClapPlugin::from (p); }

        const clap_plugin_audio_ports_t audioPortsExt {
            [] (const clap_plugin_t* p, bool isInput) { return self (p).audioPortCount (isInput); },
            [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
            { return info != nullptr && self (p).audioPortInfo (index, isInput, *info); }
        };

        const clap_plugin_audio_ports_config_t audioPortsConfigExt {
            [] (const clap_plugin_t* p) { return self (p).audioConfigCount(); },
            [] (const clap_plugin_t* p, uint32_t index, clap_audio_ports_config_t* config)
            { return config != nullptr && self (p).audioConfig (index, *config); },
            [] (const clap_plugin_t* p, clap_id configId) { return self (p).selectAudioConfig (configId); }
        };

        const clap_plugin_note_ports_t notePortsExt {
            [] (const clap_plugin_t*, bool) -> uint32_t { return 0; },
            [] (const clap_plugin_t*, uint32_t, bool, clap_note_port_info_t*) { return false; }
        };

        const clap_plugin_params_t paramsExt {
            [] (const clap_plugin_t* p) { return self (p).paramCount(); },
            [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
            { return info != nullptr && self (p).paramInfo (index, *info); },
            [] (const clap_plugin_t* p, clap_id id, double* value)
            { return value != nullptr && self (p).paramValue (id, *value); },
            [] (const clap_plugin_t* p, clap_id id, double value, char* buffer, uint32_t capacity)
            { return self (p).paramValueToText (id, value, buffer, capacity); },
            [] (const clap_plugin_t* p, clap_id id, const char* text, double* value)
            { return value != nullptr && self (p).paramTextToValue (id, text, *value); },
            [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
            { self (p).paramsFlush (in, out); }
        };

        const clap_plugin_state_t stateExt {
            [] (const clap_plugin_t* p, const clap_ostream_t* s) { return s != nullptr && self (p).saveState (*s); },
            [] (const clap_plugin_t* p, const clap_istream_t* s) { return s != nullptr && self (p).loadState (*s); }
        };

        const clap_plugin_latency_t latencyExt {
            [] (const clap_plugin_t* p) { return self (p).latency(); }
        };

        const clap_plugin_tail_t tailExt {
            [] (const clap_plugin_t* p) { return self (p).tail(); }
        };

        const clap_plugin_gui_t guiExt {
            [] (const clap_plugin_t* p, const char* api, bool floating) { return self (p).guiApiSupported (api, floating); },
            [] (const clap_plugin_t* p, const char** api, bool* floating)
            { return api != nullptr && floating != nullptr && self (p).guiPreferredApi (*api, *floating); },
            [] (const clap_plugin_t* p, const char* api, bool floating) { return self (p).guiCreate (api, floating); },
            [] (const clap_plugin_t* p) { self (p).guiDestroy(); },
            [] (const clap_plugin_t* p, double scale) { return self (p).guiSetScale (scale); },
            [] (const clap_plugin_t* p, uint32_t* w, uint32_t* h)
            { return w != nullptr && h != nullptr && self (p).guiGetSize (*w, *h); },
            [] (const clap_plugin_t* p) { return self (p).guiCanResize(); },
            [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
            { return hints != nullptr && self (p).guiResizeHints (*hints); },
            [] (const clap_plugin_t* p, uint32_t* w, uint32_t* h)
            { return w != nullptr && h != nullptr && self (p).guiAdjustSize (*w, *h); },
            [] (const clap_plugin_t* p, uint32_t w, uint32_t h) { return self (p).guiSetSize (w, h); },
            [] (const clap_plugin_t* p, const clap_window_t* window)
            { return window != nullptr && self (p).guiSetParent (*window); },
            [] (const clap_plugin_t*, const clap_window_t*) { return false; }, // embedded only: no transient windows
            [] (const clap_plugin_t*, const char*) {},                         // embedded only: no title of our own
            [] (const clap_plugin_t* p) { return self (p).guiShow(); },
            [] (const clap_plugin_t* p) { return self (p).guiHide(); }
        };

        const clap_plugin_timer_support_t timerExt {
            [] (const clap_plugin_t* p, clap_id id) { self (p).onTimer (id); }
        };

        const clap_plugin_posix_fd_support_t fdExt {
            [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t flags) { self (p).onFd (fd, flags); }
        };
    }

    //==========================================================================
    double ClapPlugin::Param::toPlain (float normalised) const
    {
        return ranged != nullptr ? (double) ranged->convertFrom0to1 (normalised) : (double) normalised;
    }

    float ClapPlugin::Param::toNormalised (double plain) const
    {
        if (ranged == nullptr)
            return juce::jlimit (0.0f, 1.0f, (float) plain);

        const auto& range = ranged->getNormalisableRange();
        return ranged->convertTo0to1 (juce::jlimit (range.start, range.end, (float) plain));
    }

    //==========================================================================
    ClapPlugin::ClapPlugin (const clap_host_t* h, std::unique_ptr<juce::AudioProcessor> p,
                            std::shared_ptr<JuceRuntime> r)
        : host (h), runtime (std::move (r)), processor (std::move (p))
    {
        plugin.desc = &descriptor();
        plugin.plugin_data = this;
        plugin.init = [] (const clap_plugin_t* pl) { return self (pl).init(); };
        plugin.destroy = [] (const clap_plugin_t* pl) { delete &self (pl); };
        plugin.activate = [] (const clap_plugin_t* pl, double rate, uint32_t minFrames, uint32_t maxF)
        { return self (pl).activate (rate, minFrames, maxF); };
        plugin.deactivate = [] (const clap_plugin_t* pl) { self (pl).deactivate(); };
        plugin.start_processing = [] (const clap_plugin_t* pl) { return self (pl).startProcessing(); };
        plugin.stop_processing = [] (const clap_plugin_t* pl) { self (pl).stopProcessing(); };
        plugin.reset = [] (const clap_plugin_t* pl) { self (pl).reset(); };
        plugin.process = [] (const clap_plugin_t* pl, const clap_process_t* pr)
        { return pr != nullptr ? self (pl).process (*pr) : CLAP_PROCESS_ERROR; };
        plugin.get_extension = [] (const clap_plugin_t* pl, const char* id) { return self (pl).getExtension (id); };
        plugin.on_main_thread = [] (const clap_plugin_t* pl) { self (pl).onMainThreadTurn(); };

        const auto& all = processor->getParameters();

        for (int i = 0; i < all.size(); ++i)
        {
            Param param;
            param.parameter = all[i];
            param.ranged = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
            param.id = stableIdFor (*all[i], i);

            // Two IDs hashing alike would make one parameter unreachable.
            while (param.id == CLAP_INVALID_ID || findParam (param.id) != nullptr)
                ++param.id;

            params.push_back (param);
            all[i]->addListener (this);
        }

        // The layouts the processor's own rule accepts, main input equal to
        // main output, offered to the host as configurations.
        if (processor->getBusCount (true) == 1 && processor->getBusCount (false) == 1)
        {
            const Config candidates[] = { { 0, "Stereo", 2 }, { 1, "Mono", 1 } };

            for (const auto& candidate : candidates)
            {
                const auto set = juce::AudioChannelSet::canonicalChannelSet (candidate.channels);
                juce::AudioProcessor::BusesLayout layout;
                layout.inputBuses.add (set);
                layout.outputBuses.add (set);

                if (processor->checkBusesLayoutSupported (layout))
                    configs.push_back (candidate);
            }
        }
    }

    ClapPlugin::~ClapPlugin()
    {
        {
            const JuceRuntime::HostCall call (*runtime);
            guiDestroy();

            if (active)
                deactivate();

            for (auto& param : params)
                param.parameter->removeListener (this);

            runtime->detach (hostLoop);
            processor.reset();
        }

        runtime.reset();
    }

    template <typename Ext>
    const Ext* ClapPlugin::hostExtension (const char* id) const
    {
        if (host == nullptr || host->get_extension == nullptr)
            return nullptr;

        return static_cast<const Ext*> (host->get_extension (host, id));
    }

    bool ClapPlugin::onMainThread() const
    {
        return hostThreadCheck == nullptr || hostThreadCheck->is_main_thread == nullptr
            || hostThreadCheck->is_main_thread (host);
    }

    // The thread JUCE runs its messages on, which init made the host's main
    // thread: a host without thread-check that calls on_main_thread from
    // another thread is told apart by it.
    bool ClapPlugin::onMessageThread() const
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        return mm != nullptr && mm->isThisTheMessageThread();
    }

    bool ClapPlugin::onAudioThread() const
    {
        return hostThreadCheck != nullptr && hostThreadCheck->is_audio_thread != nullptr
            && hostThreadCheck->is_audio_thread (host);
    }

    //==========================================================================
    bool ClapPlugin::init()
    {
        hostParams = hostExtension<clap_host_params_t> (BRAK_CLAP_EXT_PARAMS);
        hostGui = hostExtension<clap_host_gui_t> (BRAK_CLAP_EXT_GUI);
        hostThreadCheck = hostExtension<clap_host_thread_check_t> (BRAK_CLAP_EXT_THREAD_CHECK);

        if (auto* state = hostExtension<clap_host_state_t> (BRAK_CLAP_EXT_STATE))
            if (state->mark_dirty != nullptr)
                hostState = state;

        if (auto* timers = hostExtension<clap_host_timer_support_t> (BRAK_CLAP_EXT_TIMER_SUPPORT))
            if (timers->register_timer != nullptr && timers->unregister_timer != nullptr)
                hostTimers = timers;

        if (! onMainThread())
            return false;

        const JuceRuntime::HostCall call (*runtime);
        JuceRuntime::adoptCallingThreadAsMessageThread();

        hostLoop.host = host;
        hostLoop.askForMainThread = [this] { askForMainThread(); };

        if (auto* fds = hostExtension<clap_host_posix_fd_support_t> (BRAK_CLAP_EXT_POSIX_FD_SUPPORT))
            if (fds->register_fd != nullptr && fds->unregister_fd != nullptr)
                hostLoop.fdSupport = fds;

        runtime->attach (hostLoop);
        return true;
    }

    bool ClapPlugin::activate (double rate, uint32_t, uint32_t maxFramesCount)
    {
        if (active || ! onMainThread() || ! (rate > 0.0) || maxFramesCount == 0 || maxFramesCount > (uint32_t) INT_MAX)
            return false;

        processor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
        processor->setNonRealtime (false);
        processor->setRateAndBufferSizeDetails (rate, (int) maxFramesCount);
        processor->prepareToPlay (rate, (int) maxFramesCount);

        // The layout cannot change while active (configurations are only
        // selected while inactive), so the channel counts are read once here.
        activeIns = std::min (processor->getTotalNumInputChannels(), maxHostChannels);
        activeOuts = std::min (processor->getTotalNumOutputChannels(), maxHostChannels);

        inputCopy.setSize (std::max (1, processor->getTotalNumInputChannels()), (int) maxFramesCount);
        spareOutputs.setSize (std::max (1, processor->getTotalNumOutputChannels()), (int) maxFramesCount);

        sampleRate = rate;
        maxFrames = maxFramesCount;
        active = true;
        return true;
    }

    void ClapPlugin::deactivate()
    {
        if (! active)
            return;

        jassert (onMainThread());
        processor->releaseResources();
        active = false;
    }

    bool ClapPlugin::startProcessing() { return active; }

    void ClapPlugin::stopProcessing() {}

    void ClapPlugin::reset() { processor->reset(); }

    //==========================================================================
    clap_process_status ClapPlugin::process (const clap_process_t& p)
    {
        if (! active || p.frames_count > maxFrames)
            return CLAP_PROCESS_ERROR;

        // The processor reads its parameters once per block, so every value
        // event of the block is applied before it.
        applyInputEvents (p.in_events);

        const int numSamples = (int) p.frames_count;
        const int numIns = activeIns;
        const int numOuts = activeOuts;

        // Only the first numIns / numOuts entries are used.
        const float* ins[maxHostChannels];
        float* outs[maxHostChannels];

        const bool hasInput = p.audio_inputs_count > 0 && p.audio_inputs != nullptr && p.audio_inputs[0].data32 != nullptr;
        const int hostIns = hasInput ? std::min (numIns, (int) p.audio_inputs[0].channel_count) : 0;

        for (int ch = 0; ch < numIns; ++ch)
            ins[ch] = ch < hostIns ? p.audio_inputs[0].data32[ch] : nullptr;

        const bool hasOutput = p.audio_outputs_count > 0 && p.audio_outputs != nullptr && p.audio_outputs[0].data32 != nullptr;
        const int hostOuts = hasOutput ? (int) p.audio_outputs[0].channel_count : 0;

        for (int ch = 0; ch < numOuts; ++ch)
            outs[ch] = ch < hostOuts ? p.audio_outputs[0].data32[ch] : nullptr;

        if (hasOutput)
        {
            auto& port = p.audio_outputs[0];
            port.constant_mask = 0;

            for (int ch = numOuts; ch < hostOuts; ++ch)
                if (port.data32[ch] != nullptr) // more channels than the layout: silence
                    std::fill (port.data32[ch], port.data32[ch] + numSamples, 0.0f);
        }

        // Channels the host did not hand over are processed in spare memory.
        // In place (every output is its own input) needs no copy at all.
        bool inPlace = numIns == numOuts;

        for (int ch = 0; ch < numOuts; ++ch)
        {
            if (outs[ch] == nullptr)
                outs[ch] = spareOutputs.getWritePointer (ch);

            inPlace = inPlace && ins[ch] == outs[ch];
        }

        if (! inPlace)
        {
            // An input that is some other channel's output buffer would be
            // overwritten before it is read: take copies of the inputs first.
            bool crossed = false;

            for (int i = 0; i < numIns && ! crossed; ++i)
                for (int o = 0; o < numOuts; ++o)
                    if (ins[i] != nullptr && o != i && ins[i] == outs[o])
                        crossed = true;

            if (crossed)
            {
                for (int i = 0; i < numIns; ++i)
                {
                    if (ins[i] != nullptr)
                    {
                        std::memcpy (inputCopy.getWritePointer (i), ins[i], sizeof (float) * (size_t) numSamples);
                        ins[i] = inputCopy.getReadPointer (i);
                    }
                }
            }

            // Out of place: the input goes to the output, which is then
            // processed in place.
            for (int ch = 0; ch < numOuts; ++ch)
            {
                if (ch < numIns && ins[ch] != nullptr)
                {
                    if (ins[ch] != outs[ch])
                        std::memmove (outs[ch], ins[ch], sizeof (float) * (size_t) numSamples);
                }
                else
                {
                    std::fill (outs[ch], outs[ch] + numSamples, 0.0f);
                }
            }
        }

        hostView.setDataToReferTo (outs, numOuts, numSamples);
        processor->processBlock (hostView, midi);

        emitOutgoing (p.out_events);
        return CLAP_PROCESS_CONTINUE;
    }

    //==========================================================================
    const ClapPlugin::Param* ClapPlugin::findParam (clap_id id) const
    {
        for (const auto& param : params)
            if (param.id == id)
                return &param;

        return nullptr;
    }

    void ClapPlugin::applyInputEvents (const clap_input_events_t* in)
    {
        if (in == nullptr || in->size == nullptr || in->get == nullptr)
            return;

        const uint32_t count = in->size (in);

        // Most blocks carry no events: they need not mark the thread.
        if (count == 0)
            return;

        auto& marker = active ? audioApplyingHostValues : mainApplyingHostValues;
        const ApplyingScope applying (marker);

        for (uint32_t i = 0; i < count; ++i)
        {
            const auto* header = in->get (in, i);

            if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID
                || header->type != CLAP_EVENT_PARAM_VALUE || header->size < sizeof (clap_event_param_value_t))
                continue;

            const auto& event = *reinterpret_cast<const clap_event_param_value_t*> (header);

            // A value that is not a finite number is no value: a NaN would
            // otherwise reach the processor, its saved state and the host.
            if (! std::isfinite (event.value))
                continue;

            if (const auto* param = findParam (event.param_id))
            {
                const float normalised = param->toNormalised (event.value);

                // The processor sees its values through the parameters'
                // listeners (its parameter tree keeps the raw values), so the
                // change is announced as well as stored. Announcing takes
                // JUCE's listener lock of this one parameter: uncontended
                // unless a listener is being added or removed on the message
                // thread at that moment. Blocks without value changes take no
                // lock at all.
                if (param->parameter->getValue() != normalised)
                {
                    param->parameter->setValue (normalised);
                    param->parameter->sendValueChangedMessageToListeners (normalised);
                }
            }
        }
    }

    void ClapPlugin::pushOutgoing (const OutgoingEvent& event)
    {
        {
            const juce::SpinLock::ScopedLockType lock (producerLock);
            const auto scope = outgoingFifo.write (1);

            if (scope.blockSize1 > 0)
                outgoing[(size_t) scope.startIndex1] = event;
            else if (scope.blockSize2 > 0)
                outgoing[(size_t) scope.startIndex2] = event;
        }

        // The host answers with process or flush, where the queue is emptied.
        if (hostParams != nullptr && hostParams->request_flush != nullptr && ! onAudioThread())
            hostParams->request_flush (host);
    }

    void ClapPlugin::emitOutgoing (const clap_output_events_t* out)
    {
        if (out == nullptr || out->try_push == nullptr)
            return;

        const int ready = outgoingFifo.getNumReady();
        int sent = 0;

        for (; sent < ready; ++sent)
        {
            int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
            outgoingFifo.prepareToRead (1, start1, size1, start2, size2);
            const auto& item = outgoing[(size_t) (size1 > 0 ? start1 : start2)];
            const auto& param = params[(size_t) item.paramIndex];

            bool pushed = false;

            if (item.type == CLAP_EVENT_PARAM_VALUE)
            {
                clap_event_param_value_t event {};
                event.header = { (uint32_t) sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, item.type, 0 };
                event.param_id = param.id;
                event.cookie = nullptr;
                event.note_id = -1;
                event.port_index = -1;
                event.channel = -1;
                event.key = -1;
                event.value = item.value;
                pushed = out->try_push (out, &event.header);
            }
            else
            {
                clap_event_param_gesture_t event {};
                event.header = { (uint32_t) sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, item.type, 0 };
                event.param_id = param.id;
                pushed = out->try_push (out, &event.header);
            }

            if (! pushed)
                break; // the rest waits for the next block or flush

            outgoingFifo.finishedRead (1);
        }
    }

    void ClapPlugin::parameterValueChanged (int index, float newValue)
    {
        const auto me = std::this_thread::get_id();

        if (mainApplyingHostValues.load() == me || audioApplyingHostValues.load() == me
            || ! juce::isPositiveAndBelow (index, (int) params.size()))
            return;

        pushOutgoing ({ CLAP_EVENT_PARAM_VALUE, (uint32_t) index, params[(size_t) index].toPlain (newValue) });
        markDirtyForEdit();
    }

    void ClapPlugin::parameterGestureChanged (int index, bool starting)
    {
        if (! juce::isPositiveAndBelow (index, (int) params.size()))
            return;

        if (onMainThread() && ! onAudioThread())
        {
            editGestures = std::max (0, editGestures + (starting ? 1 : -1));
            editMarkedDirty = false;
        }

        pushOutgoing ({ starting ? (uint16_t) CLAP_EVENT_PARAM_GESTURE_BEGIN : (uint16_t) CLAP_EVENT_PARAM_GESTURE_END,
                        (uint32_t) index, 0.0 });
    }

    // The host's own flag for unsaved changes: a host that saves only what it
    // knows to be changed (or asks before closing only then) must hear of an
    // edit made in the editor at once, not when it next processes and reads
    // the value events. Values the host sets and states it loads are its own
    // and never get here.
    void ClapPlugin::markDirtyForEdit()
    {
        if (hostState == nullptr || ! onMainThread() || onAudioThread() || editMarkedDirty)
            return;

        // Within a gesture the first value tells; outside one, every edit.
        editMarkedDirty = editGestures > 0;
        hostState->mark_dirty (host);
    }

    //==========================================================================
    const void* ClapPlugin::getExtension (const char* id)
    {
        if (id == nullptr)
            return nullptr;

        const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };

        if (is (BRAK_CLAP_EXT_AUDIO_PORTS))         return &audioPortsExt;
        if (is (BRAK_CLAP_EXT_AUDIO_PORTS_CONFIG))  return &audioPortsConfigExt;
        if (is (BRAK_CLAP_EXT_NOTE_PORTS))          return &notePortsExt;
        if (is (BRAK_CLAP_EXT_PARAMS))              return &paramsExt;
        if (is (BRAK_CLAP_EXT_STATE))               return &stateExt;
        if (is (BRAK_CLAP_EXT_LATENCY))             return &latencyExt;
        if (is (BRAK_CLAP_EXT_TAIL))                return &tailExt;
        if (is (BRAK_CLAP_EXT_GUI))                 return processor->hasEditor() ? &guiExt : nullptr;
        if (is (BRAK_CLAP_EXT_TIMER_SUPPORT))       return &timerExt;
        if (is (BRAK_CLAP_EXT_POSIX_FD_SUPPORT))    return &fdExt;

        return nullptr;
    }

    //==========================================================================
    uint32_t ClapPlugin::audioPortCount (bool isInput) const
    {
        return (uint32_t) processor->getBusCount (isInput);
    }

    bool ClapPlugin::audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const
    {
        const auto* bus = processor->getBus (isInput, (int) index);

        if (bus == nullptr)
            return false;

        const int channels = bus->getNumberOfChannels();
        const auto* opposite = processor->getBus (! isInput, (int) index);

        info.id = index;
        copyName (info.name, sizeof (info.name), bus->getName());
        info.flags = index == 0 ? CLAP_AUDIO_PORT_IS_MAIN : 0u;
        info.channel_count = (uint32_t) channels;
        info.port_type = channels == 1 ? BRAK_CLAP_PORT_MONO : channels == 2 ? BRAK_CLAP_PORT_STEREO : nullptr;
        info.in_place_pair = index == 0 && opposite != nullptr && opposite->getNumberOfChannels() == channels
                               ? index : CLAP_INVALID_ID;
        return true;
    }

    uint32_t ClapPlugin::audioConfigCount() const { return (uint32_t) configs.size(); }

    bool ClapPlugin::audioConfig (uint32_t index, clap_audio_ports_config_t& config) const
    {
        if (index >= configs.size())
            return false;

        const auto& c = configs[index];
        const char* type = c.channels == 1 ? BRAK_CLAP_PORT_MONO : BRAK_CLAP_PORT_STEREO;

        config.id = c.id;
        copyName (config.name, sizeof (config.name), c.name);
        config.input_port_count = 1;
        config.output_port_count = 1;
        config.has_main_input = true;
        config.main_input_channel_count = (uint32_t) c.channels;
        config.main_input_port_type = type;
        config.has_main_output = true;
        config.main_output_channel_count = (uint32_t) c.channels;
        config.main_output_port_type = type;
        return true;
    }

    bool ClapPlugin::selectAudioConfig (clap_id configId)
    {
        if (active || ! onMainThread())
            return false;

        for (const auto& c : configs)
        {
            if (c.id != configId)
                continue;

            const auto set = juce::AudioChannelSet::canonicalChannelSet (c.channels);
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            return processor->setBusesLayout (layout);
        }

        return false;
    }

    //==========================================================================
    bool ClapPlugin::paramInfo (uint32_t index, clap_param_info_t& info) const
    {
        if (index >= params.size())
            return false;

        const auto& param = params[index];
        const auto& p = *param.parameter;

        info.id = param.id;
        info.flags = (p.isAutomatable() ? CLAP_PARAM_IS_AUTOMATABLE : 0u)
                   | (p.isDiscrete() ? CLAP_PARAM_IS_STEPPED : 0u);
        info.cookie = nullptr;
        copyName (info.name, sizeof (info.name), p.getName ((int) sizeof (info.name) - 1));
        copyName (info.module, sizeof (info.module), {});
        info.min_value = param.ranged != nullptr ? (double) param.ranged->getNormalisableRange().start : 0.0;
        info.max_value = param.ranged != nullptr ? (double) param.ranged->getNormalisableRange().end : 1.0;
        info.default_value = param.toPlain (p.getDefaultValue());
        return true;
    }

    bool ClapPlugin::paramValue (clap_id id, double& value) const
    {
        const auto* param = findParam (id);

        if (param == nullptr)
            return false;

        value = param->toPlain (param->parameter->getValue());
        return true;
    }

    bool ClapPlugin::paramValueToText (clap_id id, double value, char* buffer, uint32_t capacity) const
    {
        const auto* param = findParam (id);

        if (param == nullptr || buffer == nullptr || capacity == 0 || ! std::isfinite (value))
            return false;

        auto text = param->parameter->getText (param->toNormalised (value), (int) std::min (capacity, 1024u));
        const auto label = param->parameter->getLabel();

        if (label.isNotEmpty())
            text << " " << label;

        copyName (buffer, capacity, text);
        return true;
    }

    bool ClapPlugin::paramTextToValue (clap_id id, const char* text, double& value) const
    {
        const auto* param = findParam (id);

        if (param == nullptr || text == nullptr)
            return false;

        // JUCE's number reader takes "nan" for a number, and a parameter would
        // hand it on (asserting on the way): such text is refused, and so is
        // any other text the parameter turns into something not finite.
        const auto asText = juce::String::fromUTF8 (text);

        if (std::isnan (asText.getDoubleValue()))
            return false;

        const double converted = param->toPlain (param->parameter->getValueForText (asText));

        if (! std::isfinite (converted))
            return false;

        value = converted;
        return true;
    }

    void ClapPlugin::paramsFlush (const clap_input_events_t* in, const clap_output_events_t* out)
    {
        // Audio thread while active (never at the same time as process),
        // main thread otherwise.
        applyInputEvents (in);
        emitOutgoing (out);
    }

    //==========================================================================
    bool ClapPlugin::saveState (const clap_ostream_t& stream)
    {
        if (! onMainThread() || stream.write == nullptr)
            return false;

        juce::MemoryBlock data;
        processor->getStateInformation (data);

        const auto* bytes = static_cast<const char*> (data.getData());
        uint64_t written = 0;

        // A stream may take fewer bytes than offered: keep writing the rest.
        while (written < data.getSize())
        {
            const int64_t n = stream.write (&stream, bytes + written, data.getSize() - written);

            if (n <= 0)
                return false;

            written += (uint64_t) n;
        }

        return true;
    }

    bool ClapPlugin::loadState (const clap_istream_t& stream)
    {
        if (! onMainThread() || stream.read == nullptr)
            return false;

        juce::MemoryBlock data;
        char chunk[4096];

        for (;;)
        {
            const int64_t n = stream.read (&stream, chunk, sizeof (chunk));

            // A read error, or a stream claiming more bytes than it was
            // offered room for (taking it at its word would read past chunk).
            if (n < 0 || n > (int64_t) sizeof (chunk))
                return false;

            if (n == 0)
                break;

            if (data.getSize() + (size_t) n > (size_t) INT_MAX)
                return false;

            data.append (chunk, (size_t) n);
        }

        if (data.isEmpty())
            return false;

        // Whether the blob is the processor's own kind of state: binary XML
        // under the same tag as the state it writes itself. A processor whose
        // state is not XML gets the benefit of the doubt.
        const bool recognised = [&]
        {
            juce::MemoryBlock own;
            processor->getStateInformation (own);
            const auto ownXml = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());

            if (ownXml == nullptr)
                return true;

            // Read with the processor's own careful reader: the blob is the
            // host's, so anything may be in it.
            const auto xml = brak::xmlFromSavedState (data.getData(), (int) data.getSize());
            return xml != nullptr && xml->getTagName() == ownXml->getTagName();
        }();

        {
            // The host knows the new values already: no events back to it.
            const ApplyingScope applying (mainApplyingHostValues);
            processor->setStateInformation (data.getData(), (int) data.getSize());
        }

        if (recognised && hostParams != nullptr && hostParams->rescan != nullptr)
            hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);

        return recognised;
    }

    //==========================================================================
    uint32_t ClapPlugin::latency() const
    {
        return (uint32_t) std::max (0, processor->getLatencySamples());
    }

    uint32_t ClapPlugin::tail() const
    {
        const double seconds = processor->getTailLengthSeconds();

        if (std::isinf (seconds))
            return UINT32_MAX;

        if (! (seconds > 0.0) || ! (sampleRate > 0.0))
            return 0;

        const double samples = std::round (seconds * sampleRate);
        return samples >= (double) UINT32_MAX ? UINT32_MAX : (uint32_t) samples;
    }

    //==========================================================================
    bool ClapPlugin::canRunEventLoop() const
    {
        return hostLoop.fdSupport != nullptr || hostTimers != nullptr;
    }

    // What the plug-in can show, whatever this host offers: hosts ask once,
    // often from a scanning instance whose host offers no extensions at all,
    // and keep the answer for every later instance. A host that can't run the
    // editor's loop is refused at create instead.
    bool ClapPlugin::guiApiSupported (const char* api, bool isFloating) const
    {
        return api != nullptr && std::strcmp (api, BRAK_CLAP_WINDOW_API_X11) == 0 && ! isFloating
            && processor->hasEditor();
    }

    bool ClapPlugin::guiPreferredApi (const char*& api, bool& isFloating) const
    {
        if (! processor->hasEditor())
            return false;

        api = BRAK_CLAP_WINDOW_API_X11;
        isFloating = false;
        return true;
    }

    bool ClapPlugin::guiCreate (const char* api, bool isFloating)
    {
        // Without the host's timers or descriptors nothing would run JUCE's
        // message loop, and the editor would never paint.
        if (! onMainThread() || editorView != nullptr || ! guiApiSupported (api, isFloating) || ! canRunEventLoop())
            return false;

        const JuceRuntime::HostCall call (*runtime);
        JuceRuntime::adoptCallingThreadAsMessageThread();

        editorView = std::make_unique<EditorView> (*processor, [this] (uint32_t w, uint32_t h)
        {
            editorResizedItself (w, h);
        });

        if (! editorView->hasEditor())
        {
            editorView.reset();
            return false;
        }

        startGuiTimer();
        return true;
    }

    void ClapPlugin::guiDestroy()
    {
        if (editorView == nullptr)
            return;

        jassert (onMainThread());
        const JuceRuntime::HostCall call (*runtime);
        stopGuiTimer();
        editorView.reset();
    }

    bool ClapPlugin::guiSetScale (double scale)
    {
        if (editorView == nullptr || ! onMainThread() || ! (scale > 0.0))
            return false;

        const JuceRuntime::HostCall call (*runtime);
        editorView->setHostScale (scale);
        return true;
    }

    bool ClapPlugin::guiGetSize (uint32_t& width, uint32_t& height)
    {
        if (editorView == nullptr || ! onMainThread())
            return false;

        editorView->getPhysicalSize (width, height);
        return true;
    }

    bool ClapPlugin::guiCanResize()
    {
        return editorView != nullptr && onMainThread() && editorView->isResizable();
    }

    bool ClapPlugin::guiResizeHints (clap_gui_resize_hints_t& hints)
    {
        if (editorView == nullptr || ! onMainThread())
            return false;

        const bool resizable = editorView->isResizable();
        hints.can_resize_horizontally = resizable;
        hints.can_resize_vertically = resizable;
        hints.aspect_ratio_width = 1;
        hints.aspect_ratio_height = 1;
        hints.preserve_aspect_ratio = resizable
                                   && editorView->getFixedAspectRatio (hints.aspect_ratio_width, hints.aspect_ratio_height);
        return true;
    }

    bool ClapPlugin::guiAdjustSize (uint32_t& width, uint32_t& height)
    {
        return editorView != nullptr && onMainThread() && editorView->adjustPhysicalSize (width, height);
    }

    bool ClapPlugin::guiSetSize (uint32_t width, uint32_t height)
    {
        if (editorView == nullptr || ! onMainThread())
            return false;

        const JuceRuntime::HostCall call (*runtime);
        return editorView->setPhysicalSize (width, height);
    }

    bool ClapPlugin::guiSetParent (const clap_window_t& window)
    {
        if (editorView == nullptr || ! onMainThread() || window.api == nullptr
            || std::strcmp (window.api, BRAK_CLAP_WINDOW_API_X11) != 0 || window.x11 == 0)
            return false;

        const JuceRuntime::HostCall call (*runtime);
        editorView->embedInto (window.x11);
        return true;
    }

    bool ClapPlugin::guiShow()
    {
        if (editorView == nullptr || ! onMainThread())
            return false;

        const JuceRuntime::HostCall call (*runtime);
        editorView->setShown (true);
        return true;
    }

    bool ClapPlugin::guiHide()
    {
        if (editorView == nullptr || ! onMainThread())
            return false;

        const JuceRuntime::HostCall call (*runtime);
        editorView->setShown (false);
        return true;
    }

    void ClapPlugin::editorResizedItself (uint32_t width, uint32_t height)
    {
        if (hostGui != nullptr && hostGui->request_resize != nullptr)
            hostGui->request_resize (host, width, height);
    }

    // The host's timer runs the framework's loop only where no host watches
    // its descriptors: where one does, the message queue's descriptor
    // already wakes it for every message, the timer thread's included. It
    // runs as often as the framework's shortest timer needs: 60 times a
    // second while the editor paints or watches the engine, a few times
    // while the editor is hidden.
    //
    // A host may walk its live table of timers while it calls on_timer, and
    // an entry changed under it can crash it: the timer is registered when
    // the editor is made and unregistered when it goes, and any change in
    // between (another period, or the descriptors moving to or away from a
    // host) is made in on_main_thread, after request_callback. A host that
    // never calls on_main_thread keeps the timer the editor started with.
    void ClapPlugin::startGuiTimer()
    {
        if (hostTimers == nullptr || runtime->descriptorsWakeAHost() || guiTimer != CLAP_INVALID_ID)
            return;

        guiTimerPeriod = JuceRuntime::loopPeriodMs();

        if (! hostTimers->register_timer (host, guiTimerPeriod, &guiTimer))
            guiTimer = CLAP_INVALID_ID;
    }

    void ClapPlugin::stopGuiTimer()
    {
        if (hostTimers != nullptr && guiTimer != CLAP_INVALID_ID)
            hostTimers->unregister_timer (host, guiTimer);

        guiTimer = CLAP_INVALID_ID;
    }

    // Registered again when the loop must run sooner, or when it may run at
    // half the rate or less: a timer whose period creeps up step by step
    // (the parameter tree's, after a change) moves it only a few times.
    bool ClapPlugin::guiTimerNeedsRetune() const
    {
        if (guiTimer == CLAP_INVALID_ID)
            return false;

        const auto needed = JuceRuntime::loopPeriodMs();
        return needed < guiTimerPeriod || needed >= 2 * guiTimerPeriod;
    }

    // The timer this instance should have now: one while its editor is
    // open and no host watches the framework's descriptors, at the period
    // the framework's timers need.
    void ClapPlugin::settleGuiTimer()
    {
        if (editorView == nullptr || runtime->descriptorsWakeAHost())
        {
            stopGuiTimer();
            return;
        }

        if (guiTimerNeedsRetune())
            stopGuiTimer();

        startGuiTimer();
    }

    // What a turn on the main thread would change: descriptors the
    // framework changed inside a host's call, or this instance's timer.
    bool ClapPlugin::mainThreadWorkWaiting() const
    {
        if (runtime->settleWaiting())
            return true;

        if (editorView == nullptr || hostTimers == nullptr || runtime->descriptorsWakeAHost())
            return guiTimer != CLAP_INVALID_ID;

        return guiTimer == CLAP_INVALID_ID || guiTimerNeedsRetune();
    }

    bool ClapPlugin::editorLeftUnwoken() const
    {
        return editorView != nullptr && hostTimers != nullptr && guiTimer == CLAP_INVALID_ID
            && ! runtime->descriptorsWakeAHost();
    }

    // A turn on the main thread outside the host's other calls, for what
    // must not change inside them. One request until the host answers. A
    // host that answers inside another of its calls to us (at once, from
    // inside request_callback) or on another thread gives no turn to work
    // in: what is still waiting is asked for again from the next on_timer
    // or on_fd. Such a host is asked at most once in each of its calls and
    // never from inside its answer; one that always answers so is asked
    // once a call while something waits, and never gets a turn, like a host
    // that never answers: the editor keeps the timer it has.
    void ClapPlugin::askForMainThread()
    {
        if (inMainThreadTurn)
            return;

        if (host->request_callback == nullptr
            || (answeredInsideACall && answeredInsideCall == runtime->outermostHostCall())
            || mainThreadTurnAsked.exchange (true))
            return;

        host->request_callback (host);
    }

    void ClapPlugin::onMainThreadTurn()
    {
        // Answered, whatever the thread and wherever the host calls from:
        // what still waits after this is asked for again.
        mainThreadTurnAsked = false;

        if (! onMainThread() || ! onMessageThread())
            return;

        const JuceRuntime::HostCall call (*runtime);

        // Inside another host call, perhaps the host's on_timer or on_fd
        // walking the very table a change would touch: nothing is done
        // here. Except for an editor that nothing would wake any more (no
        // timer of its own, no host watching the descriptors: another
        // instance's destroy took them away), which no later call could ask
        // for again: outside on_timer and on_fd it takes its timer here, as
        // it does in gui.create.
        if (call.insideAnother() && (runtime->insideLoopCall() || ! editorLeftUnwoken()))
        {
            answeredInsideACall = true;
            answeredInsideCall = runtime->outermostHostCall();
            return;
        }

        // The runtime's own change first: what it asks of this instance
        // meanwhile, this turn does next.
        const juce::ScopedValueSetter<bool> turn (inMainThreadTurn, true);
        runtime->settle();
        settleGuiTimer();
    }

    void ClapPlugin::onTimer (clap_id)
    {
        if (! onMainThread())
            return;

        const JuceRuntime::HostCall call (*runtime);
        runtime->pump();

        if (mainThreadWorkWaiting())
            askForMainThread();
    }

    void ClapPlugin::onFd (int fd, clap_posix_fd_flags_t)
    {
        if (! onMainThread())
            return;

        const JuceRuntime::HostCall call (*runtime);
        runtime->onFd (fd);

        if (mainThreadWorkWaiting())
            askForMainThread();
    }

    //==========================================================================
    const clap_plugin_t* createPlugin (const clap_host_t* host)
    {
        if (host == nullptr)
            return nullptr;

        // JUCE must be up before the processor exists: its parameter tree
        // starts a timer on construction.
        auto runtime = JuceRuntime::acquire();
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;

        // The shared code's plug-in entry function: one new processor per call.
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

        if (processor == nullptr)
            return nullptr;

        auto* instance = new ClapPlugin (host, std::move (processor), std::move (runtime));
        return instance->clapPlugin();
    }
}
