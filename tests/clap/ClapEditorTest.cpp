// The gui extension: the editor embedded in a host's X11 window, with JUCE's
// message loop running on the host's timers and descriptors.
#include "ClapTestHost.h"
#include "X11ErrorCount.h"
#include "X11Parent.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

using namespace claptest;
using x11test::X11Parent;

namespace
{
    bool haveDisplay() { return std::getenv ("DISPLAY") != nullptr; }

    const clap_plugin_gui_t* guiOf (const Instance& inst)
    {
        return inst.ext<clap_plugin_gui_t> ("clap.gui");
    }

    // Opens, checks and closes the editor once.
    void openAndClose (TestHost& host)
    {
        const x11test::XErrorCount xErrors;
        Instance inst (host);
        ASSERT_TRUE (inst.initialised);
        const auto* gui = guiOf (inst);
        ASSERT_NE (gui, nullptr);

        ASSERT_TRUE (gui->create (inst.plugin, "x11", false));
        EXPECT_FALSE (gui->create (inst.plugin, "x11", false)) << "one editor at a time";
        EXPECT_TRUE (gui->set_scale (inst.plugin, 1.0));

        // The face editor opens at its design size.
        uint32_t w = 0, h = 0;
        ASSERT_TRUE (gui->get_size (inst.plugin, &w, &h));
        EXPECT_EQ (w, 520u);
        EXPECT_EQ (h, 520u);

        X11Parent parent ((int) w, (int) h);
        ASSERT_TRUE (parent.isOpen());
        clap_window_t window {};
        window.api = "x11";
        window.x11 = parent.window();
        ASSERT_TRUE (gui->set_parent (inst.plugin, &window));
        ASSERT_TRUE (gui->show (inst.plugin));
        host.pump (inst.plugin, 300);

        EXPECT_EQ (parent.childCount(), 1);
        EXPECT_TRUE (parent.anyChildMapped());
        int cw = 0, ch = 0;
        ASSERT_TRUE (parent.childSize (cw, ch));
        EXPECT_EQ ((uint32_t) cw, w);
        EXPECT_EQ ((uint32_t) ch, h);

        clap_gui_resize_hints_t hints {};
        ASSERT_TRUE (gui->get_resize_hints (inst.plugin, &hints));

        // It is resizable from there up to 6000 x 6000, with no aspect ratio
        // imposed, so a size in between is taken as it is.
        EXPECT_TRUE (gui->can_resize (inst.plugin));
        EXPECT_FALSE (hints.preserve_aspect_ratio);

        struct SizeCase { uint32_t w, h, expectedW, expectedH; };
        for (const auto& c : { SizeCase { 1, 1, 520, 520 }, SizeCase { 100000, 100000, 6000, 6000 },
                               SizeCase { 700, 530, 700, 530 }, SizeCase { 300, 2000, 520, 2000 } })
        {
            uint32_t aw = c.w, ah = c.h;
            ASSERT_TRUE (gui->adjust_size (inst.plugin, &aw, &ah));
            EXPECT_EQ (aw, c.expectedW) << c.w << " x " << c.h;
            EXPECT_EQ (ah, c.expectedH) << c.w << " x " << c.h;
        }

        if (gui->can_resize (inst.plugin))
        {
            EXPECT_TRUE (hints.can_resize_horizontally || hints.can_resize_vertically);

            uint32_t aw = w + 101, ah = h + 37;
            ASSERT_TRUE (gui->adjust_size (inst.plugin, &aw, &ah));
            EXPECT_GT (aw, 0u);
            EXPECT_GT (ah, 0u);

            if (hints.preserve_aspect_ratio)
            {
                EXPECT_NEAR ((double) aw / ah, (double) hints.aspect_ratio_width / hints.aspect_ratio_height, 0.02);
            }

            // An adjusted size is accepted as it is.
            uint32_t again_w = aw, again_h = ah;
            ASSERT_TRUE (gui->adjust_size (inst.plugin, &again_w, &again_h));
            EXPECT_EQ (again_w, aw);
            EXPECT_EQ (again_h, ah);

            ASSERT_TRUE (gui->set_size (inst.plugin, aw, ah));
            uint32_t nw = 0, nh = 0;
            ASSERT_TRUE (gui->get_size (inst.plugin, &nw, &nh));
            EXPECT_EQ (nw, aw);
            EXPECT_EQ (nh, ah);
            host.pump (inst.plugin, 200);
            ASSERT_TRUE (parent.childSize (cw, ch));
            EXPECT_EQ ((uint32_t) cw, aw);
            EXPECT_EQ ((uint32_t) ch, ah);
            EXPECT_TRUE (host.resizeRequests.empty()) << "a host-made size is not asked for again";

            // Far too small or far too large lands inside the editor's limits.
            for (const uint32_t extreme : { 1u, 100000u })
            {
                uint32_t ew = extreme, eh = extreme;
                ASSERT_TRUE (gui->adjust_size (inst.plugin, &ew, &eh));
                uint32_t ew2 = ew, eh2 = eh;
                gui->adjust_size (inst.plugin, &ew2, &eh2);
                EXPECT_EQ (ew2, ew);
                EXPECT_EQ (eh2, eh);
            }
        }
        else
        {
            EXPECT_FALSE (hints.can_resize_horizontally || hints.can_resize_vertically);
            uint32_t aw = w + 10, ah = h;
            EXPECT_FALSE (gui->adjust_size (inst.plugin, &aw, &ah));
            EXPECT_FALSE (gui->set_size (inst.plugin, w + 10, h));
        }

        ASSERT_TRUE (gui->hide (inst.plugin));
        host.pump (inst.plugin, 100);
        EXPECT_FALSE (parent.anyChildMapped());
        ASSERT_TRUE (gui->show (inst.plugin));
        host.pump (inst.plugin, 100);
        EXPECT_TRUE (parent.anyChildMapped());

        gui->destroy (inst.plugin);
        host.pump (inst.plugin, 100);
        EXPECT_EQ (parent.childCount(), 0);
        EXPECT_TRUE (host.timers.empty()) << "the editor's timer goes with it";
        // The plug-in's X connection is its module's own (loaded RTLD_LOCAL,
        // with a framework of its own), out of reach for a round trip from here:
        // errors of its last requests reach the counter only once the module
        // reads that connection again or closes it.
        EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
        if (xErrors.frameworkAtomErrors() > 0)
            std::cout << xErrors.describe();
    }
}

TEST (ClapGui, EmbeddedX11IsOfferedToAHostWithNoExtensionsWhichIsRefusedAtCreate)
{
    // The host a scanner creates plug-ins with: get_extension answers
    // nothing. The scanner asks once what the plug-in can show and keeps the
    // answer for the instances it makes later, on hosts that do offer a loop.
    TestHost bare;
    bare.offerExtensions = false;
    Instance inst (bare);
    ASSERT_TRUE (inst.initialised);
    const auto* gui = guiOf (inst);
    ASSERT_NE (gui, nullptr);

    struct Api { const char* api; bool floating; bool supported; };
    for (const auto& c : { Api { "x11", false, true }, Api { "x11", true, false }, Api { "win32", false, false },
                           Api { "cocoa", false, false }, Api { "wayland", false, false }, Api { nullptr, false, false } })
        EXPECT_EQ (gui->is_api_supported (inst.plugin, c.api, c.floating), c.supported)
            << cString (c.api) << (c.floating ? " floating" : " embedded");

    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (inst.plugin, &api, &floating));
    EXPECT_EQ (cString (api), "x11");
    EXPECT_FALSE (floating);

    // Nothing would run the editor's message loop here: create says no and
    // leaves nothing behind, so every later gui call has nothing to act on.
    EXPECT_FALSE (gui->create (inst.plugin, "x11", false));
    EXPECT_FALSE (gui->create (inst.plugin, "x11", false));
    uint32_t w = 0, h = 0;
    EXPECT_FALSE (gui->get_size (inst.plugin, &w, &h));
    EXPECT_FALSE (gui->show (inst.plugin));
    clap_window_t window {};
    window.api = "x11";
    window.x11 = 1;
    EXPECT_FALSE (gui->set_parent (inst.plugin, &window));
    gui->destroy (inst.plugin);

    // The instance itself is whole. A Tear value from the host is taken...
    const auto* params = inst.ext<clap_plugin_params_t> ("clap.params");
    ASSERT_NE (params, nullptr);
    clap_param_info_t tear {};
    ASSERT_TRUE (params->get_info (inst.plugin, 0, &tear));
    ASSERT_EQ (cString (tear.name), "Tear");
    EventsIn in;
    EventsOut out;
    in.addValue (tear.id, 80.0);
    params->flush (inst.plugin, &in.list, &out.list);
    double value = 0.0;
    ASSERT_TRUE (params->get_value (inst.plugin, tear.id, &value));
    EXPECT_EQ (value, 80.0);

    // ...audio goes through as on a host with every extension: the same
    // loud block, through an instance on such a host with Tear at 80 too,
    // comes out the same to the bit...
    TestHost full;
    Instance twin (full);
    ASSERT_TRUE (twin.initialised);
    twin.ext<clap_plugin_params_t> ("clap.params")->flush (twin.plugin, &in.list, &out.list);

    const auto processLoudBlock = [] (const clap_plugin_t* plugin)
    {
        constexpr uint32_t frames = 512;
        std::vector<float> left (frames), right (frames);
        for (uint32_t i = 0; i < frames; ++i)
        {
            left[i] = 0.9f * std::sin (0.05f * (float) i);
            right[i] = -0.7f * std::sin (0.031f * (float) i);
        }

        float* channels[] = { left.data(), right.data() };
        clap_audio_buffer_t buffers { channels, nullptr, 2, 0, 0 };
        EventsIn none;
        EventsOut events;
        clap_process_t p {};
        p.frames_count = frames;
        p.audio_inputs = p.audio_outputs = &buffers;
        p.audio_inputs_count = p.audio_outputs_count = 1;
        p.in_events = &none.list;
        p.out_events = &events.list;

        EXPECT_TRUE (plugin->activate (plugin, 48000.0, 1, frames));
        EXPECT_TRUE (plugin->start_processing (plugin));
        EXPECT_EQ (plugin->process (plugin, &p), CLAP_PROCESS_CONTINUE);
        plugin->stop_processing (plugin);
        plugin->deactivate (plugin);
        left.insert (left.end(), right.begin(), right.end());
        return left;
    };

    const auto viaBare = processLoudBlock (inst.plugin);
    const auto viaFull = processLoudBlock (twin.plugin);
    ASSERT_EQ (viaBare.size(), viaFull.size());
    EXPECT_EQ (std::memcmp (viaBare.data(), viaFull.data(), viaBare.size() * sizeof (float)), 0);

    // ...and its state saves, and loads into another instance.
    OutStream saved;
    ASSERT_TRUE (inst.ext<clap_plugin_state_t> ("clap.state")->save (inst.plugin, &saved.stream));
    TestHost other;
    Instance restored (other);
    InStream load (saved.bytes);
    ASSERT_TRUE (restored.ext<clap_plugin_state_t> ("clap.state")->load (restored.plugin, &load.stream));
    ASSERT_TRUE (restored.ext<clap_plugin_params_t> ("clap.params")->get_value (restored.plugin, tear.id, &value));
    EXPECT_EQ (value, 80.0);
}

TEST (ClapEditor, OpensAndClosesWithDescriptorsAndTimers)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display (the ClapEditorUnderXvfb entry runs this under xvfb-run)";

    TestHost host;
    openAndClose (host);
    EXPECT_TRUE (host.fds.empty()) << "every descriptor is taken back when the plug-in goes";
}

TEST (ClapEditor, OpensAndClosesWithTimersOnly)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display (the ClapEditorUnderXvfb entry runs this under xvfb-run)";

    TestHost host;
    host.offerFdSupport = false;
    openAndClose (host);
}

TEST (ClapEditor, OpensAfterAScanOnAHostWithNoExtensions)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display (the ClapEditorUnderXvfb entry runs this under xvfb-run)";

    // A scan as hosts make it: create and init on a host that offers
    // nothing, ask the gui extension, destroy without activating.
    {
        TestHost scanner;
        scanner.offerExtensions = false;
        Instance scanned (scanner);
        ASSERT_TRUE (scanned.initialised);
        const auto* gui = guiOf (scanned);
        ASSERT_NE (gui, nullptr);
        EXPECT_TRUE (gui->is_api_supported (scanned.plugin, "x11", false));
    }

    // Then the real instance, on a host with timers and descriptors.
    TestHost host;
    openAndClose (host);
    EXPECT_TRUE (host.fds.empty()) << "every descriptor is taken back when the plug-in goes";
}

TEST (ClapEditor, OpensTwiceInARowAndWithTwoInstances)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display (the ClapEditorUnderXvfb entry runs this under xvfb-run)";

    TestHost first, second;
    Instance keepsJuceAlive (second);
    openAndClose (first);
    openAndClose (first);
}
