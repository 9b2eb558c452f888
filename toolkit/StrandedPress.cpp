#include "StrandedPress.h"

#include <optional>

namespace qw
{

namespace
{
    // The pointer whose press is under way in that window, if any.
    std::optional<juce::MouseInputSource> pressIn (juce::Component& window)
    {
        for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        {
            if (! source.isMouse() || ! source.isDragging())
                continue;

            auto* pressed = source.getComponentUnderMouse();

            if (pressed != nullptr && (pressed == &window || window.isParentOf (pressed)))
                return source;
        }

        return {};
    }
}

void StrandedPress::windowHidden (juce::Component& window)
{
    noted = noted || pressIn (window).has_value();
}

void StrandedPress::check (juce::Component& window)
{
    if (! noted)
        return;

    const auto source = pressIn (window);
    auto* peer = window.getPeer();

    if (! source.has_value() || peer == nullptr)
    {
        noted = false;
        return;
    }

    // The server's own state of the buttons, not the framework's, which
    // waits for a release that may never come.
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();

    if (mods.isAnyMouseButtonDown())
        return;

    noted = false;
    peer->handleMouseEvent (source->getType(), peer->globalToLocal (source->getScreenPosition()),
                            mods.withoutMouseButtons(), juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
}

} // namespace qw
