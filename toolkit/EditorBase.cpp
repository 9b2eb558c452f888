#include "EditorBase.h"
#include "HostFocus.h"

#include <algorithm>

namespace qw
{

namespace
{
    // Sizes in design pixels of the fallback places: the title bar's height,
    // the margin around the content and the logo badge's square.
    constexpr int titleBarHeight = 30;
    constexpr int margin = 12;
    constexpr int badgeSize = 24;
    constexpr int badgeTop = 3;

    constexpr int largestWindowSide = 6000;
}

EditorBase::EditorBase (juce::AudioProcessor& owner, const ArtSource& source, int width, int height)
    : juce::AudioProcessorEditor (owner),
      artCache (ArtStoreCache::getShared()),
      kit (artCache->getStore (source)->makeKit()),
      designWidth (width),
      designHeight (height)
{
    lookAndFeel.kit = &kit;
    setLookAndFeel (&lookAndFeel);

    logoBadge.kit = &kit;
    logoBadge.setTitle ("Quenwick");
    logoBadge.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoBadge.onClick = [this] { showAboutPanel(); };

    // Hidden until resized finds a "logo" image to show.
    addChildComponent (logoBadge);

    // The face wants no keys: a click on it gives the keyboard focus to
    // nothing (the framework would otherwise hand it to the first child that
    // wants it, the badge, and take the X input focus from the host).
    setMouseClickGrabsKeyboardFocus (false);

    setOpaque (true);
}

EditorBase::EditorBase (juce::AudioProcessor& owner, int width, int height)
    : EditorBase (owner, ArtSource {}, width, height)
{
}

EditorBase::~EditorBase()
{
    // No component may still refer to the look-and-feel when the member goes.
    // The members then go in reverse order: the kit before the cache
    // reference that keeps its store alive.
    setLookAndFeel (nullptr);
}

void EditorBase::layoutContent (juce::Rectangle<int>)
{
}

void EditorBase::timerCallback()
{
    stopTimer();
}

void EditorBase::initialiseSize()
{
    setResizable (true, true);
    setResizeLimits (designWidth, designHeight, largestWindowSide, largestWindowSide);

    // The resizer in the corner wants no keys either.
    if (resizableCorner != nullptr)
        resizableCorner->setMouseClickGrabsKeyboardFocus (false);

    setSize (designWidth, designHeight);
}

bool EditorBase::hasPanelArt() const
{
    return kit.panel != nullptr && kit.panel->maxScale > 0;
}

juce::Rectangle<int> EditorBase::getDesignBounds() const
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (designWidth <= 0 || designHeight <= 0)
        return getLocalBounds();

    const auto f = std::min ((float) w / (float) designWidth, (float) h / (float) designHeight);
    const auto fittedWidth = juce::roundToInt (f * (float) designWidth);
    const auto fittedHeight = juce::roundToInt (f * (float) designHeight);

    return { w / 2 - fittedWidth / 2, h / 2 - fittedHeight / 2, fittedWidth, fittedHeight };
}

float EditorBase::getDesignScale() const
{
    if (designWidth < 1)
        return 1.0f;

    return (float) getDesignBounds().getWidth() / (float) designWidth;
}

juce::Rectangle<int> EditorBase::getLayoutBounds (const juce::String& name, juce::Rectangle<float> fallback) const
{
    const auto r = kit.documents.getLayoutRect (name, fallback);
    const auto d = getDesignBounds();
    const auto s = getDesignScale();

    // Width and height round on their own, not from rounded edges.
    return { d.getX() + juce::roundToInt (r.getX() * s),
             d.getY() + juce::roundToInt (r.getY() * s),
             juce::roundToInt (r.getWidth() * s),
             juce::roundToInt (r.getHeight() * s) };
}

juce::Rectangle<int> EditorBase::getContentBounds() const
{
    if (hasPanelArt() || kit.documents.hasLayoutRect ("content"))
        return getLayoutBounds ("content", { (float) margin, (float) titleBarHeight,
                                             (float) (designWidth - 2 * margin),
                                             (float) (designHeight - titleBarHeight - margin) });

    // Below the title bar, with a margin all round.
    const auto s = getDesignScale();
    auto area = getDesignBounds();
    area.removeFromTop (juce::roundToInt ((float) titleBarHeight * s));
    const auto inset = juce::roundToInt ((float) margin * s);
    return area.reduced (inset);
}

juce::Rectangle<int> EditorBase::getLogoBounds() const
{
    if (hasPanelArt() && kit.documents.hasLayoutRect ("logo"))
        return getLayoutBounds ("logo", {});

    // Top right of the design, in the title bar.
    const auto d = getDesignBounds();
    const auto s = getDesignScale();
    const auto side = juce::roundToInt (s * (float) badgeSize);

    return { d.getX() + juce::roundToInt (s * (float) (designWidth - margin - badgeSize)),
             d.getY() + juce::roundToInt (s * (float) badgeTop),
             side, side };
}

void EditorBase::resized()
{
    kit.scale = getDesignScale();

    if (aboutPanel != nullptr)
        aboutPanel->setBounds (getLocalBounds());

    if (const auto* logo = kit.findImage ("logo"); logo != nullptr && logo->maxScale > 0)
    {
        logoBadge.setVisible (true);
        logoBadge.setBounds (getLogoBounds());
    }
    else
    {
        logoBadge.setVisible (false);
    }

    layoutContent (getContentBounds());
}

void EditorBase::showAboutPanel()
{
    if (aboutPanel == nullptr)
    {
        aboutPanel = std::make_unique<AboutPanel>();
        aboutPanel->onClose = [this]
        {
            HostFocus::giveBack (*this, aboutPanel->closeButton.isClickFromPointer() ? HostFocus::Press::pointer
                                                                                      : HostFocus::Press::other);
        };
        addChildComponent (*aboutPanel);
    }

    aboutPanel->setBounds (getLocalBounds());
    aboutPanel->setVisible (true);
    aboutPanel->toFront (true);

    // The release that presses its Close comes later: its time is noted.
    HostFocus::noteInputTimes (*this);
}

} // namespace qw
