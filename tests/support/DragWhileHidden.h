#pragma once

// A drag on the face editor's Tear knob, with real pointer input, while the
// host hides its window and shows it again: one table for every plug-in
// format. The host must hear every gesture begun end, and the value it heard
// last must be the parameter's. Needs an X server; the host's window is an
// x11test::FocusHost.
#include "X11FocusHost.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <vector>

namespace dragwhilehidden
{
    // What the host heard of Tear: gestures begun and ended, value changes
    // and the last value (0..1).
    struct Heard
    {
        int begun = 0, ended = 0, values = 0;
        float lastValue = -1.0f;
    };

    // One plug-in format's hosted face.
    class Face
    {
    public:
        virtual ~Face() = default;

        virtual x11test::FocusHost& window() = 0;

        // The host's loop for about that long, and what the host heard
        // meanwhile added to `heard`.
        virtual void pump (int milliseconds) = 0;

        // Whether the editor has found its window hidden, where the test
        // can reach it (not through a module).
        virtual std::optional<bool> editorFoundHidden() { return {}; }

        // Tear's value (0..1) as the plug-in's parameter has it.
        virtual float parameterValue() = 0;

        Heard heard;
    };

    enum class Step
    {
        up,      // the pointer 10 pixels up, as a hand moves
        hide,    // the host hides its window (the button still down)
        show,    // and shows it again
        release  // the button goes up where the pointer is
    };

    struct Row
    {
        const char* what;
        std::vector<Step> steps;
    };

    inline const Row rows[] = {
        { "hidden mid-drag, the drag ending hidden",
          { Step::up, Step::up, Step::hide, Step::up, Step::up, Step::release } },
        { "hidden and shown again mid-drag",
          { Step::up, Step::up, Step::hide, Step::up, Step::show, Step::up, Step::up, Step::release } },
        { "shown, hidden, shown and hidden again, the drag ending hidden",
          { Step::up, Step::hide, Step::show, Step::up, Step::hide, Step::up, Step::release } },
    };

    // The Tear knob's centre in the editor at its design size, 520 x 520 at
    // scale 1, worked from the face's layout (art/art.json): its square
    // (388, 210.7, 101.6, 101.6) has its centre at (439, 261).
    inline constexpr int pressX = 439, pressY = 261;

    // Runs the loop until the editor, where it can be reached, has heard
    // that its window is hidden (or shown), for up to three seconds; where
    // it cannot, for half a second, some thirty of its ticks.
    inline void waitForTheEditor (Face& face, bool hidden)
    {
        if (! face.editorFoundHidden().has_value())
        {
            face.pump (500);
            return;
        }

        const auto start = juce::Time::getMillisecondCounterHiRes();

        while (*face.editorFoundHidden() != hidden && juce::Time::getMillisecondCounterHiRes() - start < 3000)
            face.pump (5);

        const auto took = juce::Time::getMillisecondCounterHiRes() - start;
        EXPECT_EQ (*face.editorFoundHidden(), hidden) << "after " << took << " ms";
        std::cout << "  the editor heard the window " << (hidden ? "hidden" : "shown") << " in " << (int) took << " ms\n";
    }

    inline void perform (Face& face, const Row& row)
    {
        auto& window = face.window();
        int y = pressY;
        bool hidden = false;

        window.takeFocus();
        face.pump (50);
        window.movePointer (pressX, y);
        face.pump (100);
        window.leftButton (true);
        face.pump (100);

        for (const auto step : row.steps)
        {
            switch (step)
            {
                case Step::up:
                    y -= 10;
                    window.movePointer (pressX, y);
                    face.pump (30);
                    break;

                case Step::hide:
                    window.hide();
                    hidden = true;
                    waitForTheEditor (face, true);
                    break;

                case Step::show:
                    window.show();
                    hidden = false;
                    waitForTheEditor (face, false);
                    break;

                case Step::release:
                    window.leftButton (false);
                    face.pump (200);
                    break;
            }
        }

        if (hidden)
        {
            window.show();
            waitForTheEditor (face, false);
        }

        face.pump (300);

        const auto& heard = face.heard;
        EXPECT_GE (heard.begun, 1) << "the drag began a gesture";
        EXPECT_EQ (heard.ended, heard.begun) << "every gesture begun ended";
        EXPECT_GE (heard.values, 1) << "the drag moved Tear";
        // Tear moves in steps of 0.1 %, 0.001 of its range: a value within
        // a hundredth of a step is that step (the plug-in's may come
        // through its saved state's text).
        EXPECT_NEAR (heard.lastValue, face.parameterValue(), 1.0e-5) << "the host's last value is the parameter's";
    }
}
