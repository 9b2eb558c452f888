#pragma once

#include "ClapAbi.h"
#include "ClapJuceRuntime.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace brak::clap
{
    class EditorView;

    // One CLAP plug-in instance around one juce::AudioProcessor.
    //
    // The processor is driven only through juce::AudioProcessor's virtual
    // interface. Threads, as the CLAP interface assigns them:
    //  - main thread: init, destroy, activate, deactivate, on_main_thread,
    //    the queries of every extension, state, the editor, timers and
    //    descriptors; also params.flush while the plug-in is not active.
    //    The host's timers and descriptors are registered and unregistered
    //    only outside its on_timer and on_fd (see startGuiTimer), and an
    //    on_main_thread made inside another host call, or on another
    //    thread, does no work but leaves it to be asked for again (see
    //    askForMainThread);
    //  - audio thread: start/stop processing, reset, process, and
    //    params.flush while active. These take no lock of ours, allocate
    //    nothing and look nothing up by name. processBlock is called
    //    directly, without the processor's callback lock.
    //
    // Editor changes reach the host through a FIFO of parameter events: the
    // parameter listener (message thread) pushes under a spin lock that only
    // producers take, and process or flush pops without any lock.
    class ClapPlugin final : private juce::AudioProcessorParameter::Listener
    {
    public:
        // Takes ownership of the processor; keeps the JUCE runtime alive.
        ClapPlugin (const clap_host_t* host, std::unique_ptr<juce::AudioProcessor> processor,
                    std::shared_ptr<JuceRuntime> runtime);
        ~ClapPlugin() override;

        const clap_plugin_t* clapPlugin() const { return &plugin; }
        juce::AudioProcessor& getProcessor() { return *processor; }

        static ClapPlugin& from (const clap_plugin_t* p) { return *static_cast<ClapPlugin*> (p->plugin_data); }

        // Plug-in functions.
        bool init();
        bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
        void deactivate();
        bool startProcessing();
        void stopProcessing();
        void reset();
        clap_process_status process (const clap_process_t& process);
        const void* getExtension (const char* id);

        // audio-ports and audio-ports-config
        uint32_t audioPortCount (bool isInput) const;
        bool audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const;
        uint32_t audioConfigCount() const;
        bool audioConfig (uint32_t index, clap_audio_ports_config_t& config) const;
        bool selectAudioConfig (clap_id configId);

        // params
        uint32_t paramCount() const { return (uint32_t) params.size(); }
        bool paramInfo (uint32_t index, clap_param_info_t& info) const;
        bool paramValue (clap_id id, double& value) const;
        bool paramValueToText (clap_id id, double value, char* buffer, uint32_t capacity) const;
        bool paramTextToValue (clap_id id, const char* text, double& value) const;
        void paramsFlush (const clap_input_events_t* in, const clap_output_events_t* out);

        // state
        bool saveState (const clap_ostream_t& stream);
        bool loadState (const clap_istream_t& stream);

        // latency and tail
        uint32_t latency() const;
        uint32_t tail() const;

        // gui
        bool guiApiSupported (const char* api, bool isFloating) const;
        bool guiPreferredApi (const char*& api, bool& isFloating) const;
        bool guiCreate (const char* api, bool isFloating);
        void guiDestroy();
        bool guiSetScale (double scale);
        bool guiGetSize (uint32_t& width, uint32_t& height);
        bool guiCanResize();
        bool guiResizeHints (clap_gui_resize_hints_t& hints);
        bool guiAdjustSize (uint32_t& width, uint32_t& height);
        bool guiSetSize (uint32_t width, uint32_t height);
        bool guiSetParent (const clap_window_t& window);
        bool guiShow();
        bool guiHide();

        // timer-support and posix-fd-support
        void onTimer (clap_id timerId);
        void onFd (int fd, clap_posix_fd_flags_t flags);

        // The host's answer to request_callback.
        void onMainThreadTurn();

    private:
        struct Param
        {
            juce::AudioProcessorParameter* parameter = nullptr;
            juce::RangedAudioParameter* ranged = nullptr; // null: plain 0..1
            clap_id id = CLAP_INVALID_ID;

            double toPlain (float normalised) const;
            float toNormalised (double plain) const;
        };

        // One editor event on its way to the host.
        struct OutgoingEvent
        {
            uint16_t type = 0; // CLAP_EVENT_PARAM_VALUE / _GESTURE_BEGIN / _GESTURE_END
            uint32_t paramIndex = 0;
            double value = 0.0;
        };

        const Param* findParam (clap_id id) const;
        void applyInputEvents (const clap_input_events_t* in);
        void pushOutgoing (const OutgoingEvent& event);
        void emitOutgoing (const clap_output_events_t* out);

        bool onMainThread() const;
        bool onMessageThread() const;
        bool onAudioThread() const;
        template <typename Ext> const Ext* hostExtension (const char* id) const;

        void parameterValueChanged (int parameterIndex, float newValue) override;
        void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
        void markDirtyForEdit();

        void editorResizedItself (uint32_t width, uint32_t height);
        bool canRunEventLoop() const;
        void startGuiTimer();
        void stopGuiTimer();
        bool guiTimerNeedsRetune() const;
        void settleGuiTimer();
        bool mainThreadWorkWaiting() const;
        bool editorLeftUnwoken() const;
        void askForMainThread();

        clap_plugin_t plugin {};
        const clap_host_t* const host;
        std::shared_ptr<JuceRuntime> runtime;
        std::unique_ptr<juce::AudioProcessor> processor;

        // Host extensions, looked up in init.
        const clap_host_params_t* hostParams = nullptr;
        const clap_host_gui_t* hostGui = nullptr;
        const clap_host_timer_support_t* hostTimers = nullptr;
        const clap_host_thread_check_t* hostThreadCheck = nullptr;
        const clap_host_state_t* hostState = nullptr;
        JuceRuntime::HostLoop hostLoop;

        std::vector<Param> params;

        // Audio layouts the processor accepts, offered as configurations.
        struct Config
        {
            clap_id id;
            const char* name;
            int channels;
        };
        std::vector<Config> configs;

        bool active = false;
        double sampleRate = 0.0;
        uint32_t maxFrames = 0;
        int activeIns = 0, activeOuts = 0;   // the processor's channel counts, set in activate

        // Preallocated in activate: copies of the inputs when host buffers
        // overlap in a way a plain copy would clobber, and room for output
        // channels the host does not hand over.
        juce::AudioBuffer<float> inputCopy;
        juce::AudioBuffer<float> spareOutputs;
        juce::AudioBuffer<float> hostView; // refers to the host's buffers
        juce::MidiBuffer midi;             // stays empty: no MIDI in or out

        // The thread currently applying host-side values to the processor
        // (state load or inactive flush on the main thread; process or
        // active flush on the audio thread): the parameter listener must not
        // echo those values back to the host.
        std::atomic<std::thread::id> mainApplyingHostValues {};
        std::atomic<std::thread::id> audioApplyingHostValues {};

        static constexpr int fifoSize = 1024;
        juce::AbstractFifo outgoingFifo { fifoSize };
        std::array<OutgoingEvent, (size_t) fifoSize> outgoing {};
        juce::SpinLock producerLock;

        std::unique_ptr<EditorView> editorView;
        clap_id guiTimer = CLAP_INVALID_ID;
        uint32_t guiTimerPeriod = 0;

        // request_callback has gone to the host and no on_main_thread has
        // come since, on whatever thread (one request is enough). Set on the
        // main thread, cleared by every on_main_thread.
        std::atomic<bool> mainThreadTurnAsked { false };

        // Main thread only: the outermost host call inside which the host
        // last answered request_callback at once. Asked again inside that
        // same call, such a host would answer inside it again, and again
        // from that answer: the next request waits for a call of its own.
        bool answeredInsideACall = false;
        uint64_t answeredInsideCall = 0;

        // Main thread only: this instance's own turn is doing its work; what
        // it asks for meanwhile that turn does itself.
        bool inMainThreadTurn = false;

        // Main thread only: the editor's gestures under way, and whether the
        // host has been told of an edit in them (once a gesture is enough).
        int editGestures = 0;
        bool editMarkedDirty = false;

        JUCE_DECLARE_NON_COPYABLE (ClapPlugin)
    };

    // The factory's path for our own id: creates the processor with
    // createPluginFilter and wraps it. Returns null when the host is unusable.
    const clap_plugin_t* createPlugin (const clap_host_t* host);
}
