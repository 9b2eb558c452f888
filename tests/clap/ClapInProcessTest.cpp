// The wrapper linked straight into the test, where the processor behind the
// plug-in can be reached: edits made on the processor's parameters (what the
// editor does) must reach the host as CLAP events with their gestures.
#include "ClapTestHost.h"

#include "ClapPlugin.h"

using namespace claptest;

namespace
{
    struct ClapEditorEvents : ::testing::Test
    {
        juce::ScopedJuceInitialiser_GUI juce;
        TestHost host;
        const clap_plugin_t* plugin = brak::clap::createPlugin (&host.host);
        const clap_plugin_params_t* params = nullptr;
        juce::RangedAudioParameter* tear = nullptr;
        clap_id tearId = CLAP_INVALID_ID;

        void SetUp() override
        {
            ASSERT_NE (plugin, nullptr);
            ASSERT_TRUE (plugin->init (plugin));
            params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, "clap.params"));

            for (auto* p : brak::clap::ClapPlugin::from (plugin).getProcessor().getParameters())
                if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (p); r != nullptr && r->getParameterID() == "tear")
                    tear = r;

            ASSERT_NE (tear, nullptr);
            clap_param_info_t info {};
            ASSERT_TRUE (params->get_info (plugin, 0, &info));
            tearId = info.id;
        }

        void TearDown() override
        {
            if (plugin != nullptr)
                plugin->destroy (plugin);
        }

        void dragTear (std::initializer_list<float> percents)
        {
            tear->beginChangeGesture();
            for (const float v : percents)
                tear->setValueNotifyingHost (tear->convertTo0to1 (v));
            tear->endChangeGesture();
        }

        static void expectGesture (const EventsOut& out, clap_id id, std::initializer_list<double> values)
        {
            ASSERT_EQ (out.events.size(), values.size() + 2);
            EXPECT_EQ (out.header (0).type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
            EXPECT_EQ (reinterpret_cast<const clap_event_param_gesture_t&> (out.header (0)).param_id, id);

            size_t i = 1;
            for (const double v : values)
            {
                const auto& h = out.header (i++);
                ASSERT_EQ (h.type, CLAP_EVENT_PARAM_VALUE);
                ASSERT_EQ (h.size, sizeof (clap_event_param_value_t));
                const auto& e = reinterpret_cast<const clap_event_param_value_t&> (h);
                EXPECT_EQ (e.param_id, id);
                EXPECT_NEAR (e.value, v, 1e-4);
                EXPECT_EQ (e.note_id, -1);
            }

            EXPECT_EQ (out.header (i).type, CLAP_EVENT_PARAM_GESTURE_END);
            for (size_t k = 0; k < out.events.size(); ++k)
                EXPECT_EQ (out.header (k).space_id, CLAP_CORE_EVENT_SPACE_ID);
        }
    };
}

TEST_F (ClapEditorEvents, EditsAreFlushedToTheHostInOrder)
{
    dragTear ({ 50.0f, 61.5f });
    EXPECT_GE (host.requestFlushCount, 1) << "the host must be asked for a flush";

    EventsOut out;
    params->flush (plugin, nullptr, &out.list);
    expectGesture (out, tearId, { 50.0, 61.5 });

    EventsOut again;
    params->flush (plugin, nullptr, &again.list);
    EXPECT_TRUE (again.events.empty());
}

TEST_F (ClapEditorEvents, EditsGoOutWithTheNextBlockWhileActive)
{
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 128));
    ASSERT_TRUE (plugin->start_processing (plugin));
    dragTear ({ 20.0f });

    std::vector<float> l (128), r (128);
    float* ptrs[] = { l.data(), r.data() };
    clap_audio_buffer_t buf { ptrs, nullptr, 2, 0, 0 };
    EventsIn in;
    EventsOut out;
    clap_process_t p {};
    p.frames_count = 128;
    p.audio_inputs = &buf;
    p.audio_outputs = &buf;
    p.audio_inputs_count = p.audio_outputs_count = 1;
    p.in_events = &in.list;
    p.out_events = &out.list;
    ASSERT_EQ (plugin->process (plugin, &p), CLAP_PROCESS_CONTINUE);
    expectGesture (out, tearId, { 20.0 });
}

TEST_F (ClapEditorEvents, AFullHostQueueKeepsTheRestForLater)
{
    dragTear ({ 10.0f, 11.0f, 12.0f });

    EventsOut first;
    first.capacity = 2;
    params->flush (plugin, nullptr, &first.list);
    ASSERT_EQ (first.events.size(), 2u);

    EventsOut rest;
    params->flush (plugin, nullptr, &rest.list);
    ASSERT_EQ (rest.events.size(), 3u);
    EXPECT_EQ (rest.header (2).type, CLAP_EVENT_PARAM_GESTURE_END);
}

// A host that saves only sessions it knows to be changed must hear of an edit
// made in the editor at once, on its main thread, even while the plug-in is
// active but not processing (a host that reads the value events only when it
// next processes would otherwise lose the edit on closing). What the host
// does itself, setting values or loading a state, is no news to it.
TEST_F (ClapEditorEvents, AnEditMarksTheHostsStateDirtyAndTheHostsOwnChangesDoNot)
{
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 128));
    dragTear ({ 30.0f, 42.0f, 55.0f });
    EXPECT_GE (host.markDirtyCount, 1) << "a drag on Tear";
    EXPECT_EQ (host.markDirtyOffMainThread, 0);

    // A reset to the default is an edit too, in a gesture of its own.
    const auto before = host.markDirtyCount;
    dragTear ({ 0.0f });
    EXPECT_GT (host.markDirtyCount, before) << "Tear set back";

    // The host's own values, by flush and by a processed block.
    host.markDirtyCount = 0;
    ASSERT_TRUE (plugin->start_processing (plugin));
    EventsIn byFlush;
    byFlush.addValue (tearId, 70.0);
    EventsOut ignored;
    params->flush (plugin, &byFlush.list, &ignored.list);

    std::vector<float> l (128), r (128);
    float* ptrs[] = { l.data(), r.data() };
    clap_audio_buffer_t buf { ptrs, nullptr, 2, 0, 0 };
    EventsIn byBlock;
    byBlock.addValue (tearId, 20.0);
    EventsOut out;
    clap_process_t p {};
    p.frames_count = 128;
    p.audio_inputs = &buf;
    p.audio_outputs = &buf;
    p.audio_inputs_count = p.audio_outputs_count = 1;
    p.in_events = &byBlock.list;
    p.out_events = &out.list;
    ASSERT_EQ (plugin->process (plugin, &p), CLAP_PROCESS_CONTINUE);
    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);

    byFlush.values.clear();
    byFlush.addValue (tearId, 35.0);
    params->flush (plugin, &byFlush.list, &ignored.list);
    EXPECT_EQ (host.markDirtyCount, 0) << "values the host set";

    // A state the host loads: the processor's own blob with other values.
    auto& processor = brak::clap::ClapPlugin::from (plugin).getProcessor();
    tear->setValueNotifyingHost (tear->convertTo0to1 (88.0f));
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    tear->setValueNotifyingHost (tear->convertTo0to1 (10.0f));
    params->flush (plugin, nullptr, &ignored.list);
    host.markDirtyCount = 0;

    const auto* state = static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, "clap.state"));
    ASSERT_NE (state, nullptr);
    const auto* bytes = static_cast<const char*> (blob.getData());
    InStream in (std::vector<char> (bytes, bytes + blob.getSize()));
    EXPECT_TRUE (state->load (plugin, &in.stream));
    double loaded = -1.0;
    EXPECT_TRUE (params->get_value (plugin, tearId, &loaded));
    EXPECT_EQ (loaded, 88.0) << "the load changed Tear back";
    EXPECT_EQ (host.markDirtyCount, 0) << "a state the host loaded";
}
