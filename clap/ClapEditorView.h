#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace brak::clap
{
    // The processor's editor as a CLAP host sees it: a top-level component
    // that holds whatever createEditor returns and embeds into the host's X11
    // window.
    //
    // Sizes handed to and from the host are in physical pixels: the view's
    // size times JUCE's global desktop scale. The host's own scale (set_scale)
    // is applied to the editor with setScaleFactor, so the view always has
    // the size of the scaled editor.
    //
    // Threads: message thread (the host's main thread) only.
    class EditorView final : public juce::Component
    {
    public:
        // onEditorResized is called with the new physical size whenever the
        // editor changes its own size (not when the host sets it).
        EditorView (juce::AudioProcessor& processor, std::function<void (uint32_t, uint32_t)> onEditorResized);
        ~EditorView() override;

        bool hasEditor() const { return editor != nullptr; }

        void setHostScale (double scale);
        void getPhysicalSize (uint32_t& width, uint32_t& height) const;
        bool isResizable() const;

        // Aspect ratio to keep (width and height), or false when free.
        bool getFixedAspectRatio (uint32_t& ratioWidth, uint32_t& ratioHeight) const;

        // Moves a physical size to the nearest one the editor accepts.
        bool adjustPhysicalSize (uint32_t& width, uint32_t& height) const;
        bool setPhysicalSize (uint32_t width, uint32_t height);

        void embedInto (unsigned long x11Window);
        void setShown (bool shouldBeShown);

        void paint (juce::Graphics&) override;
        void resized() override;
        void childBoundsChanged (juce::Component*) override;

    private:
        juce::Rectangle<int> editorAreaInView() const;
        void followEditorSize();

        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::function<void (uint32_t, uint32_t)> editorResized;
        bool settingEditorBounds = false;
        bool settingOwnSize = false;

        JUCE_DECLARE_NON_COPYABLE (EditorView)
    };
}
