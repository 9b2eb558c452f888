#pragma once

// An instance's editor made at scale 1 and shown in a host window of the
// size it asks for: where the editor tests that read the screen start.
#include "ClapTestHost.h"
#include "X11Parent.h"

#include <memory>

namespace claptest
{
    struct EditorInWindow
    {
        const clap_plugin_gui_t* gui = nullptr;
        uint32_t width = 0, height = 0;
        std::unique_ptr<x11test::X11Parent> window;
    };

    // Activates the instance, makes its editor and shows it in a window of
    // the host's made here; says which step failed.
    inline ::testing::AssertionResult showEditorInAWindow (Instance& instance, EditorInWindow& shown)
    {
        const auto* plugin = instance.plugin;
        shown.gui = instance.ext<clap_plugin_gui_t> ("clap.gui");

        if (shown.gui == nullptr)
            return ::testing::AssertionFailure() << "no clap.gui";

        if (! plugin->activate (plugin, 48000.0, 1, 256))
            return ::testing::AssertionFailure() << "activate failed";

        if (! shown.gui->create (plugin, "x11", false))
            return ::testing::AssertionFailure() << "gui.create failed";

        shown.gui->set_scale (plugin, 1.0);

        if (! shown.gui->get_size (plugin, &shown.width, &shown.height))
            return ::testing::AssertionFailure() << "gui.get_size failed";

        shown.window = std::make_unique<x11test::X11Parent> ((int) shown.width, (int) shown.height);

        if (! shown.window->isOpen())
            return ::testing::AssertionFailure() << "no host window";

        clap_window_t parent {};
        parent.api = "x11";
        parent.x11 = shown.window->window();

        if (! shown.gui->set_parent (plugin, &parent))
            return ::testing::AssertionFailure() << "gui.set_parent failed";

        if (! shown.gui->show (plugin))
            return ::testing::AssertionFailure() << "gui.show failed";

        return ::testing::AssertionSuccess();
    }
}
