#pragma once

#include "ArtKit.h"
#include "ArtSource.h"
#include "ArtStoreCache.h"
#include "LookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qw
{

/** The base of a plug-in editor window built on the toolkit.

    A product's editor derives from it, hands it its art (a resource table),
    its design size in design pixels and the processor, places its own
    controls in layoutContent and calls initialiseSize as the last step of its
    constructor. In return the base holds the shared art and the editor's kit,
    installs the toolkit's look-and-feel for the whole window, fits the design
    into a resizable window with one uniform scale, maps layout entries onto
    the window, paints the background (the panel art, or a title bar when
    there is none) and runs the maker's logo badge and the about panel it
    opens.

    Everything here runs on the message thread. The base reads no state of
    the processor.
*/
class EditorBase : public juce::AudioProcessorEditor,
                   public juce::Timer
{
public:
    /** The maker's logo as a round button. It draws the "logo" art (a little
        smaller while pressed), a faint tint under the mouse and a ring while
        it has the keyboard focus; its text is never drawn. */
    struct LogoBadge : public juce::Button
    {
        LogoBadge();
        ~LogoBadge() override;

        void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;

        /** The editor base's kit, not owned; null draws nothing. */
        const ArtKit* kit = nullptr;
    };

    /** The panel the logo badge opens: the product's name and version, a line
        about the maker, a button to the maker's web site and "Close", in a
        centred column over the whole editor. Its texts are fixed. */
    class AboutPanel : public juce::Component
    {
    public:
        /** "Close", which tells whether the click it is making came from the
            pointer: then the button release it handles is the X event whose
            time the keys go back with. A key or an accessibility press
            clicks it later, from a message of its own. */
        class CloseButton : public juce::TextButton
        {
        public:
            using juce::TextButton::TextButton;

            void mouseUp (const juce::MouseEvent& e) override;

            bool isClickFromPointer() const { return clickFromPointer; }

        private:
            bool clickFromPointer = false;
        };

        AboutPanel();
        ~AboutPanel() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::Label nameLabel;
        juce::Label versionLabel;
        juce::Label creditLabel;
        juce::TextButton siteButton;
        CloseButton closeButton;

        /** What the site button does with the maker's address: opens it in
            the default browser, ignoring a failure. Tests put a recorder
            here so that no browser starts. */
        std::function<void (const juce::URL&)> openAddress;

        /** Called after "Close" has hidden the panel. */
        std::function<void()> onClose;

    private:
        JUCE_DECLARE_NON_COPYABLE (AboutPanel)
    };

    EditorBase (juce::AudioProcessor& processor, const ArtSource& source, int designWidth, int designHeight);

    /** An editor without art: every fallback drawing applies. */
    EditorBase (juce::AudioProcessor& processor, int designWidth, int designHeight);

    ~EditorBase() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Where the derived editor places its own controls; called once at the
        end of every resize with getContentBounds. */
    virtual void layoutContent (juce::Rectangle<int> contentArea);

    /** Nothing here starts this timer; a callback only stops it. */
    void timerCallback() override;

    /** Makes the window resizable from the design size up to 6000 x 6000 and
        gives it the design size. The derived editor calls it last in its
        constructor, once its children exist: the resize lays them out. */
    void initialiseSize();

    /** The design rectangle fitted into the local bounds with one uniform
        scale and centred; the local bounds for a design size of 0 or less. */
    juce::Rectangle<int> getDesignBounds() const;

    /** Component pixels per design pixel (1 without a positive design width). */
    float getDesignScale() const;

    /** The art documents' "layout." + name rectangle (else the fallback), in
        design pixels, mapped onto the window. */
    juce::Rectangle<int> getLayoutBounds (const juce::String& name, juce::Rectangle<float> fallback) const;

    /** The area handed to layoutContent. */
    juce::Rectangle<int> getContentBounds() const;

    /** Where resized puts the logo badge. */
    juce::Rectangle<int> getLogoBounds() const;

    /** The tiled "backdrop" and the vignette around the fitted design. */
    void paintBackdrop (juce::Graphics& g);

    /** Lays the about panel over the whole editor, in front and with the
        keyboard focus; made on first use and kept. Closing it hands the X
        input focus back to the host (HostFocus), when the editor's window
        still holds it. */
    void showAboutPanel();

    std::unique_ptr<AboutPanel> aboutPanel;
    std::shared_ptr<ArtStoreCache> artCache;
    ArtKit kit;
    LogoBadge logoBadge;
    qw::LookAndFeel lookAndFeel;
    int designWidth = 0;
    int designHeight = 0;

private:
    bool hasPanelArt() const;

    JUCE_DECLARE_NON_COPYABLE (EditorBase)
};

} // namespace qw
