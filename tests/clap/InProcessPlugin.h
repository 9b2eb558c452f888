#pragma once

// One instance of the wrapper linked into the test (not loaded from the
// module), so that the editor and the framework's threads are this
// process's: active, its Tear and Hang ids known, its editor (when asked)
// in a host window of its own at the given place on the 1280-wide screen.
#include "ClapTestHost.h"

#include "ClapPlugin.h"

#include <BrakEditor.h>
#include <X11Parent.h>

#include <cmath>
#include <memory>

namespace claptest
{
    struct InProcessPlugin
    {
        InProcessPlugin()
        {
            plugin = brak::clap::createPlugin (&host.host);

            if (plugin == nullptr || ! plugin->init (plugin) || ! plugin->activate (plugin, 48000.0, 1, 256))
                return;

            params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, "clap.params"));
            clap_param_info_t info {};

            if (params != nullptr && params->get_info (plugin, 0, &info))
                tearId = info.id;

            if (params != nullptr && params->get_info (plugin, 1, &info))
                hangId = info.id;
        }

        ~InProcessPlugin()
        {
            if (plugin == nullptr)
                return;

            if (gui != nullptr)
                gui->destroy (plugin);

            host.pump (plugin, 50);
            plugin->deactivate (plugin);
            plugin->destroy (plugin);
        }

        InProcessPlugin (const InProcessPlugin&) = delete;
        InProcessPlugin& operator= (const InProcessPlugin&) = delete;

        BrakEditor* openEditor (int x)
        {
            gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, "clap.gui"));

            if (gui == nullptr || ! gui->create (plugin, "x11", false) || ! gui->set_scale (plugin, 1.0))
                return nullptr;

            window = std::make_unique<x11test::X11Parent> (520, 520);
            window->moveTo (x, 0);
            clap_window_t parent {};
            parent.api = "x11";
            parent.x11 = window->window();

            if (! gui->set_parent (plugin, &parent) || ! gui->show (plugin))
                return nullptr;

            pump (300);
            return dynamic_cast<BrakEditor*> (brak::clap::ClapPlugin::from (plugin).getProcessor().getActiveEditor());
        }

        void pump (int milliseconds) { host.pump (plugin, milliseconds); }

        // Sets a value as a host does outside processing (params.flush).
        void setValue (clap_id id, double value)
        {
            EventsIn values;
            values.addValue (id, value);
            EventsOut out;
            params->flush (plugin, &values.list, &out.list);
        }

        // The plain value the host reads back, NaN when it cannot.
        double value (clap_id id) const
        {
            double v = 0.0;
            return params != nullptr && params->get_value (plugin, id, &v) ? v : std::nan ("");
        }

        TestHost host;
        const clap_plugin_t* plugin = nullptr;
        const clap_plugin_params_t* params = nullptr;
        const clap_plugin_gui_t* gui = nullptr;
        clap_id tearId = CLAP_INVALID_ID;
        clap_id hangId = CLAP_INVALID_ID;
        std::unique_ptr<x11test::X11Parent> window;
    };
}
