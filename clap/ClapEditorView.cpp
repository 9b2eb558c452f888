/*
 * Wraps the processor's editor in a top-level component that embeds into the host's X11 window,
 * converting between its logical sizes and the host's physical pixels through the global desktop
 * scale. Size flows both ways: when the editor resizes itself, childBoundsChanged makes the view
 * follow and reports the physical size through the callback; when the host sets a size,
 * setPhysicalSize constrains it with adjustPhysicalSize, and resized pushes it down to the editor.
 * The flags settingOwnSize and settingEditorBounds stop each path from triggering the other.
 * Window changes end with a display flush so they reach the X server at once.
 */
#include "ClapEditorView.h"

#include "ClapJuceRuntime.h"

#include <cmath>
#include <numeric>

namespace brak::clap
{
    namespace
    {
        float desktopScale() { return juce::Desktop::getInstance().getGlobalScaleFactor(); }

        uint32_t toPhysical (int logical)
        {
            // Rounds and clamps at 0: at scale 1.5, logical 401 gives 601.5, which becomes 602.
            return (uint32_t) std::max (0, juce::roundToInt ((float) logical * desktopScale()));
        }

        int toLogical (uint32_t physical)
        {
            // Never below 1, so a zero physical size still leaves a non-empty component; 602 at
            // scale 1.5 gives 401.33, which becomes 401.
            return std::max (1, juce::roundToInt ((float) physical / desktopScale()));
        }
    }

    EditorView::EditorView (juce::AudioProcessor& processor, std::function<void (uint32_t, uint32_t)> onEditorResized)
        : editorResized (std::move (onEditorResized))
    {
        setOpaque (true);

        // One editor per processor: an editor that already exists belongs to
        // someone else, and is never taken over.
        if (processor.getActiveEditor() == nullptr)
            editor.reset (processor.createEditorIfNeeded());

        if (editor != nullptr)
        {
            addAndMakeVisible (*editor);
            followEditorSize();
        }
    }

    EditorView::~EditorView()
    {
        if (editor != nullptr)
        {
            // The processor forgets its active editor before the editor goes.
            editor->processor.editorBeingDeleted (editor.get());
            // The processor is told first, so it drops its active-editor pointer before the editor
            // is destroyed.
            removeChildComponent (editor.get());
            editor.reset();
        }

        removeFromDesktop();
    }

    juce::Rectangle<int> EditorView::editorAreaInView() const
    {
        // Includes the editor's scale transform: a 400x300 editor with scale factor 1.5 covers
        // 600x450 in the view.
        return editor != nullptr ? getLocalArea (editor.get(), editor->getLocalBounds()) : juce::Rectangle<int>();
    }

    void EditorView::followEditorSize()
    {
        const auto area = editorAreaInView();
        // Stops resized() from pushing this size straight back into the editor.
        const juce::ScopedValueSetter<bool> guard (settingOwnSize, true);
        setSize (area.getWidth(), area.getHeight());
    }

    void EditorView::childBoundsChanged (juce::Component* child)
    {
        // Ignores bounds that resized() set itself, so sizes the host chose are never reported
        // back to it.
        if (child != editor.get() || settingEditorBounds)
            return;

        const auto before = getLocalBounds();
        followEditorSize();

        // Only a real size change is reported.
        if (getLocalBounds() != before && editorResized != nullptr)
            editorResized (toPhysical (getWidth()), toPhysical (getHeight()));
    }

    void EditorView::resized()
    {
        if (editor == nullptr || settingOwnSize)
            return;

        const juce::ScopedValueSetter<bool> guard (settingEditorBounds, true);
        // The view's area in the editor's unscaled coordinates, so the editor's size is the view's
        // size divided by its scale.
        editor->setBounds (editor->getLocalArea (this, getLocalBounds()).withPosition (0, 0));
    }

    void EditorView::paint (juce::Graphics& g)
    {
        g.fillAll (juce::Colours::black);
    }

    void EditorView::setHostScale (double scale)
    {
        // Also rejects NaN, for which the comparison is false.
        if (editor == nullptr || ! (scale > 0.0))
            return;

        editor->setScaleFactor ((float) scale);
        followEditorSize();
    }

    void EditorView::getPhysicalSize (uint32_t& width, uint32_t& height) const
    {
        width = toPhysical (getWidth());
        height = toPhysical (getHeight());
    }

    bool EditorView::isResizable() const
    {
        return editor != nullptr && editor->isResizable();
    }

    bool EditorView::getFixedAspectRatio (uint32_t& ratioWidth, uint32_t& ratioHeight) const
    {
        auto* constrainer = editor != nullptr ? editor->getConstrainer() : nullptr;
        const double ratio = constrainer != nullptr ? constrainer->getFixedAspectRatio() : 0.0;

        if (! (ratio > 0.0))
            return false;

        // As a fraction over 10000, reduced.
        const auto den = (uint32_t) 10000;
        // A ratio of 1.5 gives 15000; the gcd with 10000 is 5000, so the result is 3:2. The floor
        // of 1 keeps a tiny ratio from giving a zero width.
        const auto num = (uint32_t) std::max (1.0, std::round (ratio * den));
        const auto g = std::gcd (num, den);
        ratioWidth = num / g;
        ratioHeight = den / g;
        return true;
    }

    bool EditorView::adjustPhysicalSize (uint32_t& width, uint32_t& height) const
    {
        if (! isResizable())
            return false;

        // Into the editor's own (unscaled) coordinates, where its
        // constrainer's limits and aspect ratio are expressed.
        auto wanted = editor->getLocalArea (this, juce::Rectangle<int> (toLogical (width), toLogical (height)));

        if (auto* constrainer = editor->getConstrainer())
            constrainer->checkBounds (wanted, editor->getLocalBounds(), {}, false, false, true, true);

        const auto inView = getLocalArea (editor.get(), wanted.withPosition (0, 0));
        width = toPhysical (inView.getWidth());
        height = toPhysical (inView.getHeight());
        return true;
    }

    bool EditorView::setPhysicalSize (uint32_t width, uint32_t height)
    {
        if (editor == nullptr)
            return false;

        uint32_t currentWidth = 0, currentHeight = 0;
        getPhysicalSize (currentWidth, currentHeight);

        // Returns true even for a fixed-size editor, so a host can confirm the current size.
        if (width == currentWidth && height == currentHeight)
            return true;

        if (! isResizable())
            return false;

        uint32_t w = width, h = height;
        // Its result is ignored because isResizable was checked just above.
        adjustPhysicalSize (w, h);
        setSize (toLogical (w), toLogical (h));

        // Makes the native window follow the component's new size.
        if (auto* peer = getPeer())
            peer->updateBounds();

        JuceRuntime::flushDisplay();
        return true;
    }

    void EditorView::embedInto (unsigned long x11Window)
    {
        // The host's window handle is passed as the native parent.
        addToDesktop (0, (void*) x11Window);
        setVisible (true);
        JuceRuntime::flushDisplay();
    }

    void EditorView::setShown (bool shouldBeShown)
    {
        // The peer is mapped or unmapped after the visibility callbacks, so
        // the flush comes here rather than in visibilityChanged.
        setVisible (shouldBeShown);
        JuceRuntime::flushDisplay();
    }
}
