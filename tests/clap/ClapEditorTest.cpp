// The gui extension: the editor embedded in a host's X11 window, with JUCE's
// message loop running on the host's timers and descriptors.
#include "ClapTestHost.h"
#include "X11ErrorCount.h"
#include "X11Parent.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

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

TEST (ClapGui, EmbeddedX11OnlyAndOnlyWithAHostLoop)
{
    TestHost host;
    Instance inst (host);
    const auto* gui = guiOf (inst);
    ASSERT_NE (gui, nullptr);

    EXPECT_TRUE (gui->is_api_supported (inst.plugin, "x11", false));
    EXPECT_FALSE (gui->is_api_supported (inst.plugin, "x11", true));
    EXPECT_FALSE (gui->is_api_supported (inst.plugin, "win32", false));
    EXPECT_FALSE (gui->is_api_supported (inst.plugin, "wayland", false));

    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (inst.plugin, &api, &floating));
    EXPECT_EQ (cString (api), "x11");
    EXPECT_FALSE (floating);

    // Calls before create have nothing to act on.
    uint32_t w = 0, h = 0;
    EXPECT_FALSE (gui->get_size (inst.plugin, &w, &h));
    EXPECT_FALSE (gui->show (inst.plugin));

    // A host that offers neither timers nor descriptors cannot run JUCE's
    // loop, so no editor is offered there.
    TestHost bare;
    bare.offerFdSupport = false;
    bare.offerTimers = false;
    Instance loopless (bare);
    EXPECT_FALSE (guiOf (loopless)->is_api_supported (loopless.plugin, "x11", false));
    EXPECT_FALSE (guiOf (loopless)->create (loopless.plugin, "x11", false));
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

TEST (ClapEditor, OpensTwiceInARowAndWithTwoInstances)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display (the ClapEditorUnderXvfb entry runs this under xvfb-run)";

    TestHost first, second;
    Instance keepsJuceAlive (second);
    openAndClose (first);
    openAndClose (first);
}
