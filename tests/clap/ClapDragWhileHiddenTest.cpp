// A drag on the Tear knob of Brak.clap's editor while the host hides its
// window and shows it again, with real pointer input: whatever the window
// does meanwhile, the host hears every gesture begun end, and the value it
// heard last is the parameter's. The wrapper is linked straight into the
// test, so that the processor's parameter can be asked. Needs an X server:
// runs under ClapEditorUnderXvfb.
#include "ClapTestHost.h"

#include "ClapPlugin.h"

#include <BrakEditor.h>
#include <DragWhileHidden.h>
#include <FrameworkDisplay.h>
#include <X11ErrorCount.h>
#include <X11FocusHost.h>

#include <cstdlib>
#include <iostream>

using namespace claptest;

namespace
{
    // Brak.clap's editor in a host's window, opened as a CLAP host opens it;
    // what the host heard of Tear, gathered by flushing after every step of
    // its loop.
    class HostedFace : public dragwhilehidden::Face
    {
    public:
        HostedFace() = default;

        ~HostedFace() override
        {
            if (guiCreated)
                gui->destroy (plugin);

            if (plugin != nullptr)
            {
                pump (100);
                plugin->deactivate (plugin);
                plugin->destroy (plugin);
            }

            if (auto* display = x11test::frameworkDisplay())
                xErrors.roundTrip (display);

            EXPECT_EQ (xErrors.errors(), 0) << xErrors.describe();
        }

        // Call under ASSERT_NO_FATAL_FAILURE.
        void open()
        {
            ASSERT_TRUE (hostWindow.isOpen()) << "an X server with the XTEST extension";

            plugin = brak::clap::createPlugin (&host.host);
            ASSERT_NE (plugin, nullptr);
            ASSERT_TRUE (plugin->init (plugin));
            ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 256));

            params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, "clap.params"));
            ASSERT_NE (params, nullptr);

            for (auto* p : brak::clap::ClapPlugin::from (plugin).getProcessor().getParameters())
                if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (p); r != nullptr && r->getParameterID() == "tear")
                    tear = r;

            ASSERT_NE (tear, nullptr);
            clap_param_info_t info {};
            ASSERT_TRUE (params->get_info (plugin, 0, &info));
            ASSERT_EQ (juce::String (info.name), "Tear");
            tearId = info.id;

            gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, "clap.gui"));
            ASSERT_NE (gui, nullptr);
            ASSERT_TRUE (gui->create (plugin, "x11", false));
            guiCreated = true;
            ASSERT_TRUE (gui->set_scale (plugin, 1.0));
            clap_window_t window {};
            window.api = "x11";
            window.x11 = hostWindow.area();
            ASSERT_TRUE (gui->set_parent (plugin, &window));
            ASSERT_TRUE (gui->show (plugin));
            pump (300);

            editor = dynamic_cast<BrakEditor*> (brak::clap::ClapPlugin::from (plugin).getProcessor().getActiveEditor());
            ASSERT_NE (editor, nullptr);
            ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 520, 520)) << "the table's points are the view's";
        }

        x11test::FocusHost& window() override { return hostWindow; }

        void pump (int milliseconds) override
        {
            host.pump (plugin, milliseconds);
            hostWindow.answerWindowManager();

            EventsOut out;
            params->flush (plugin, nullptr, &out.list);

            for (size_t i = 0; i < out.events.size(); ++i)
            {
                const auto& header = out.header (i);

                if (header.type == CLAP_EVENT_PARAM_VALUE)
                {
                    const auto& e = reinterpret_cast<const clap_event_param_value_t&> (header);
                    if (e.param_id == tearId)
                        heard.lastValue = tear->convertTo0to1 ((float) e.value), ++heard.values;
                }
                else if (header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header.type == CLAP_EVENT_PARAM_GESTURE_END)
                {
                    const auto& e = reinterpret_cast<const clap_event_param_gesture_t&> (header);
                    if (e.param_id == tearId)
                        ++(header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? heard.begun : heard.ended);
                }
            }
        }

        std::optional<bool> editorFoundHidden() override { return editor->animatorSlowed; }
        float parameterValue() override { return tear->getValue(); }

        const x11test::XErrorCount xErrors;
        const juce::ScopedJuceInitialiser_GUI juce;
        x11test::FocusHost hostWindow { 520, 520 };
        TestHost host;
        const clap_plugin_t* plugin = nullptr;
        const clap_plugin_params_t* params = nullptr;
        const clap_plugin_gui_t* gui = nullptr;
        juce::RangedAudioParameter* tear = nullptr;
        clap_id tearId = CLAP_INVALID_ID;
        bool guiCreated = false;
        BrakEditor* editor = nullptr;
    };
}

TEST (ClapEditor, ADragOnAKnobReachesTheHostWholeWhileTheWindowIsHiddenAndShown)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (the ClapEditorUnderXvfb entry runs it)";

    for (const auto& row : dragwhilehidden::rows)
    {
        SCOPED_TRACE (row.what);
        HostedFace face;
        ASSERT_NO_FATAL_FAILURE (face.open());
        dragwhilehidden::perform (face, row);
    }
}
