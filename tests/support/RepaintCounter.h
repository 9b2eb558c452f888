#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace testsupport
{

/** Counts the repaints a component asks for, with no display: the framework
    tells a component's cached image about every repaint of a visible
    component. Painting through the component draws nothing while it is on. */
class RepaintCounter
{
public:
    explicit RepaintCounter (juce::Component& c) : component (c)
    {
        component.setVisible (true);
        component.setCachedComponentImage (image = new Image());
        take();   // setting the image repaints once
    }

    ~RepaintCounter()          { component.setCachedComponentImage (nullptr); }

    /** Repaints since the last call. */
    int take()                 { return std::exchange (image->count, 0); }

private:
    struct Image : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override                          { ++count; return false; }
        bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
        void releaseResources() override {}

        int count = 0;
    };

    juce::Component& component;
    Image* image = nullptr;   // owned by the component
};

} // namespace testsupport
