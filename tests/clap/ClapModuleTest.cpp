// What a host sees when it scans Brak.clap: the entry, the factory, the
// descriptor, the ports and the fixed answers.
#include "ClapTestHost.h"

#include <dlfcn.h>

#include <cmath>
#include <memory>
#include <thread>

#include <juce_audio_processors/juce_audio_processors.h>

using namespace claptest;

TEST (ClapModule, EntryOffersOnlyThePluginFactoryAtVersion127)
{
    auto& module = ClapModule::get();
    ASSERT_NE (module.entry, nullptr);

    EXPECT_EQ (module.entry->clap_version.major, 1u);
    EXPECT_EQ (module.entry->clap_version.minor, 2u);
    EXPECT_EQ (module.entry->clap_version.revision, 7u);

    // The plug-in factory is found by its exact id, while the other ids, the empty one included,
    // must each give null.
    EXPECT_NE (module.entry->get_factory ("clap.plugin-factory"), nullptr);
    for (const char* other : { "clap.preset-discovery-factory/2", "clap.plugin-invalidation-factory/1", "" })
        EXPECT_EQ (module.entry->get_factory (other), nullptr) << other;

    // Only clap_entry leaves the module: JUCE and our wrapper stay hidden.
    EXPECT_EQ (dlsym (module.handle, "createPluginFilter"), nullptr);
    // The second name is the same function under the Itanium C++ mangling, so neither its plain C
    // name nor its C++ name may be found by dlsym in the loaded module.
    EXPECT_EQ (dlsym (module.handle, "_Z18createPluginFilterv"), nullptr);
}

TEST (ClapModule, DescriptorFieldByField)
{
    auto* factory = ClapModule::get().factory;
    ASSERT_NE (factory, nullptr);
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    // The factory reports a single plug-in, so index 1 is one past the end and must give null
    // rather than read beyond the list.
    EXPECT_EQ (factory->get_plugin_descriptor (factory, 1), nullptr);

    const auto* d = factory->get_plugin_descriptor (factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->clap_version.major, 1u);
    EXPECT_EQ (d->clap_version.minor, 2u);
    EXPECT_EQ (d->clap_version.revision, 7u);
    EXPECT_EQ (cString (d->id), "com.quenwick.brak");
    EXPECT_EQ (cString (d->name), "Brak");
    EXPECT_EQ (cString (d->vendor), "Quenwick");
    // The expected URL comes from a macro that the build defines, so this check follows the build
    // settings rather than a literal.
    EXPECT_EQ (cString (d->url), BRAK_EXPECTED_VENDOR_URL);
    EXPECT_EQ (cString (d->manual_url), "");
    EXPECT_EQ (cString (d->support_url), "");
    EXPECT_EQ (cString (d->version), "0.1.1");
    EXPECT_EQ (cString (d->description),
               "A blown speaker cone: it only rattles when it is loud, and hangs on after the note.");

    // The features array ends with a null pointer: exactly one feature, with the terminator at
    // index 1.
    ASSERT_NE (d->features, nullptr);
    EXPECT_EQ (cString (d->features[0]), "audio-effect");
    EXPECT_EQ (d->features[1], nullptr);
}

TEST (ClapModule, WrongIdCreatesNothingAndWarnsOnStandardOutput)
{
    auto* factory = ClapModule::get().factory;
    ASSERT_NE (factory, nullptr);
    TestHost host;

    // Each wrong id differs from the right one in only one way: a trailing character, the case of
    // a letter, or being empty. So the match must be exact and case-sensitive.
    for (const char* wrong : { "com.quenwick.brak2", "com.quenwick.Brak", "" })
    {
        // Standard output is captured separately for each attempt, so each printed line is
        // compared on its own against the warning that names both ids.
        testing::internal::CaptureStdout();
        const auto* plugin = factory->create_plugin (factory, &host.host, wrong);
        const auto printed = testing::internal::GetCapturedStdout();

        EXPECT_EQ (plugin, nullptr) << wrong;
        EXPECT_EQ (printed, std::string ("Warning: CLAP asked for plugin_id '") + wrong
                                + "' and JuceCLAPWrapper ID is 'com.quenwick.brak'\n");
    }

    // Creating the plug-in with the right id must print nothing. Its desc must be the very pointer
    // the factory returns for index 0, not an equal copy.
    testing::internal::CaptureStdout();
    Instance own (host);
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
    ASSERT_NE (own.plugin, nullptr);
    EXPECT_TRUE (own.initialised);
    EXPECT_EQ (own.plugin->desc, factory->get_plugin_descriptor (factory, 0));
}

TEST (ClapModule, InstancesComeAndGoIndependently)
{
    // JUCE is started by the first instance and shut down with the last: a
    // second round must work as well as the first.
    for (int round = 0; round < 2; ++round)
    {
        TestHost hostA, hostB;
        // A is created first, so it is the one that registers JUCE's file descriptors with its
        // host, and B's host gets none while A lives.
        auto a = std::make_unique<Instance> (hostA);
        auto b = std::make_unique<Instance> (hostB);
        ASSERT_TRUE (a->initialised && b->initialised);
        EXPECT_NE (a->plugin, b->plugin);

        // JUCE's descriptors go to one host only, and move on when it goes.
        EXPECT_FALSE (hostA.fds.empty());
        EXPECT_TRUE (hostB.fds.empty());
        // When A is destroyed, its host must be left with no descriptors and they must reappear on
        // B's host. Once B goes too, neither host holds any.
        a.reset();
        EXPECT_TRUE (hostA.fds.empty());
        EXPECT_FALSE (hostB.fds.empty());
        b.reset();
        EXPECT_TRUE (hostB.fds.empty());
    }
}

TEST (ClapPorts, StereoMainPortsThatPairInPlace)
{
    TestHost host;
    Instance inst (host);
    const auto* ports = inst.ext<clap_plugin_audio_ports_t> ("clap.audio-ports");
    ASSERT_NE (ports, nullptr);

    // The boolean selects input ports when true and output ports when false, and each side must
    // report one port.
    ASSERT_EQ (ports->count (inst.plugin, true), 1u);
    ASSERT_EQ (ports->count (inst.plugin, false), 1u);

    for (const bool isInput : { true, false })
    {
        clap_audio_port_info_t info {};
        ASSERT_TRUE (ports->get (inst.plugin, 0, isInput, &info));
        EXPECT_EQ (std::string (info.name), isInput ? "Input" : "Output");
        EXPECT_EQ (info.flags, (uint32_t) CLAP_AUDIO_PORT_IS_MAIN);
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_EQ (cString (info.port_type), "stereo");
        // Each port names its own id as its in-place pair. This means the input and output ports
        // share one id and pair with each other.
        EXPECT_EQ (info.in_place_pair, info.id);
        // Index 1 lies past the single port on each side and must fail.
        EXPECT_FALSE (ports->get (inst.plugin, 1, isInput, &info));
    }

    // The note-ports extension is offered but reports no ports in either direction.
    const auto* notes = inst.ext<clap_plugin_note_ports_t> ("clap.note-ports");
    ASSERT_NE (notes, nullptr);
    EXPECT_EQ (notes->count (inst.plugin, true), 0u);
    EXPECT_EQ (notes->count (inst.plugin, false), 0u);
}

TEST (ClapPorts, ConfigurationsAreTheAcceptedLayouts)
{
    TestHost host;
    Instance inst (host);
    const auto* configs = inst.ext<clap_plugin_audio_ports_config_t> ("clap.audio-ports-config");
    const auto* ports = inst.ext<clap_plugin_audio_ports_t> ("clap.audio-ports");
    ASSERT_NE (configs, nullptr);

    // Stereo in to stereo out and mono in to mono out; nothing mixed.
    ASSERT_EQ (configs->count (inst.plugin), 2u);
    // As the checks below show, c[0] is the stereo layout and c[1] the mono one.
    clap_audio_ports_config_t c[2] {};
    for (uint32_t i = 0; i < 2; ++i)
    {
        ASSERT_TRUE (configs->get (inst.plugin, i, &c[i]));
        EXPECT_TRUE (c[i].has_main_input && c[i].has_main_output);
        EXPECT_EQ (c[i].input_port_count, 1u);
        EXPECT_EQ (c[i].output_port_count, 1u);
        EXPECT_EQ (c[i].main_input_channel_count, c[i].main_output_channel_count);
        EXPECT_EQ (cString (c[i].main_input_port_type), cString (c[i].main_output_port_type));
    }
    EXPECT_EQ (c[0].main_input_channel_count, 2u);
    EXPECT_EQ (c[1].main_input_channel_count, 1u);
    EXPECT_EQ (cString (c[1].main_input_port_type), "mono");
    EXPECT_NE (c[0].id, c[1].id);
    EXPECT_FALSE (configs->select (inst.plugin, 12345));

    // Selecting the mono layout changes what the audio-ports extension reports for the output
    // port.
    ASSERT_TRUE (configs->select (inst.plugin, c[1].id));
    clap_audio_port_info_t info {};
    ASSERT_TRUE (ports->get (inst.plugin, 0, false, &info));
    EXPECT_EQ (info.channel_count, 1u);
    EXPECT_EQ (cString (info.port_type), "mono");

    // Layouts change only while deactivated.
    ASSERT_TRUE (inst.plugin->activate (inst.plugin, 48000.0, 1, 256));
    // Selecting a layout while active must fail. After deactivating, the stereo layout is accepted
    // again and the input port is back to two channels.
    EXPECT_FALSE (configs->select (inst.plugin, c[0].id));
    inst.plugin->deactivate (inst.plugin);
    EXPECT_TRUE (configs->select (inst.plugin, c[0].id));
    ASSERT_TRUE (ports->get (inst.plugin, 0, true, &info));
    EXPECT_EQ (info.channel_count, 2u);
}

TEST (ClapModule, LatencyZeroAndTailInSamplesAtTheActiveRate)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // A processor built directly from the JUCE factory function supplies the tail in seconds,
    // which the wrapper must turn into samples.
    const std::unique_ptr<juce::AudioProcessor> reference (createPluginFilter());

    TestHost host;
    Instance inst (host);
    const auto* latency = inst.ext<clap_plugin_latency_t> ("clap.latency");
    const auto* tail = inst.ext<clap_plugin_tail_t> ("clap.tail");
    ASSERT_NE (latency, nullptr);
    ASSERT_NE (tail, nullptr);

    for (const double rate : { 44100.0, 48000.0, 96000.0, 22050.0 })
    {
        // Each rate gets its own activate and deactivate pair, so every activation starts from an
        // inactive instance.
        ASSERT_TRUE (inst.plugin->activate (inst.plugin, rate, 1, 1024));
        EXPECT_EQ (latency->get (inst.plugin), 0u);
        // The tail in samples is the seconds times the rate, rounded to the nearest sample. For
        // example, 0.6 s at 44100 Hz gives 26460.
        EXPECT_EQ (tail->get (inst.plugin), (uint32_t) std::llround (reference->getTailLengthSeconds() * rate)) << rate;
        inst.plugin->deactivate (inst.plugin);
    }

    // The tail is 0.6 s: at 48 kHz that is 28800 samples.
    ASSERT_TRUE (inst.plugin->activate (inst.plugin, 48000.0, 1, 1024));
    EXPECT_EQ (tail->get (inst.plugin), 28800u);
}

TEST (ClapModule, MainThreadCallsRefusedWhenTheHostSaysOtherwise)
{
    TestHost host;
    Instance inst (host);
    ASSERT_TRUE (inst.initialised);
    // From here on the host reports that the caller is not on its main thread, and activate, state
    // save and GUI creation must each refuse.
    host.isMainThreadAnswer = false;

    EXPECT_FALSE (inst.plugin->activate (inst.plugin, 48000.0, 1, 256));

    const auto* state = inst.ext<clap_plugin_state_t> ("clap.state");
    OutStream out;
    EXPECT_FALSE (state->save (inst.plugin, &out.stream));

    const auto* gui = inst.ext<clap_plugin_gui_t> ("clap.gui");
    ASSERT_NE (gui, nullptr);
    EXPECT_FALSE (gui->create (inst.plugin, "x11", false));

    // Once the answer is true again, activation succeeds, showing that the earlier refusals came
    // from the thread check alone.
    host.isMainThreadAnswer = true;
    EXPECT_TRUE (inst.plugin->activate (inst.plugin, 48000.0, 1, 256));
}

TEST (ClapModule, CreatedOnAnotherThreadThenInitialisedOnTheMainThread)
{
    // The factory may be called from any thread; JUCE's message thread must
    // still end up on the main thread, where init runs.
    auto* factory = ClapModule::get().factory;
    TestHost host;
    const clap_plugin_t* plugin = nullptr;
    // The plug-in is created on a worker thread that is joined before init, so init runs on the
    // test's main thread.
    std::thread creator ([&] { plugin = factory->create_plugin (factory, &host.host, "com.quenwick.brak"); });
    creator.join();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->init (plugin));
    // After init the host must hold descriptors, meaning the message loop was set up through this
    // host on the main thread.
    EXPECT_FALSE (host.fds.empty());

    // The instance works as usual from the main thread on.
    const auto* state = static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, "clap.state"));
    OutStream saved;
    EXPECT_TRUE (state->save (plugin, &saved.stream));
    EXPECT_FALSE (saved.bytes.empty());
    // The host is pumped for 50 ms so the message loop runs its pending work before the instance
    // is destroyed.
    host.pump (plugin, 50);

    plugin->destroy (plugin);
    // Destroying the only instance must leave this host with no descriptors.
    EXPECT_TRUE (host.fds.empty());
}
