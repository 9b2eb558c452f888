#include "LookAndFeel.h"
#include "Palette.h"

namespace qw
{

namespace
{
    // Rotary sliders name their art through this component property; without
    // it they look for "knob".
    const char* const knobArtProperty = "qwKnobArt";
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                    float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                    juce::Slider& slider)
{
    // The rotary area less 6 px on every side.
    const float left = (float) x + 6.0f;
    const float top = (float) y + 6.0f;
    const float w = juce::jmax ((float) width - 12.0f, 0.0f);
    const float h = juce::jmax ((float) height - 12.0f, 0.0f);
    const juce::Rectangle<float> knobArea (left, top, w, h);

    const float cx = left + w * 0.5f;
    const float cy = top + h * 0.5f;
    const float radius = juce::jmin (w, h) * 0.5f;
    const float angle = (rotaryEndAngle - rotaryStartAngle) * sliderPos + rotaryStartAngle;

    if (kit != nullptr)
    {
        const auto artName = slider.getProperties().getWithDefault (knobArtProperty, "knob").toString();

        if (auto* image = kit->findImage (artName))
        {
            const float displayScale = kit->getDisplayScale (g);
            const auto frames = kit->documents.find ("frames." + artName);
            const int numFrames = frames.isVoid() ? 1 : juce::jmax (1, (int) frames);

            bool drawn = false;
            juce::Rectangle<float> drawnArea;

            if (numFrames > 1)
            {
                // A strip: one frame per position, halfway values to the even frame.
                const int frame = juce::roundToInt ((float) (numFrames - 1) * sliderPos);
                drawn = image->drawFrame (g, knobArea, displayScale, frame, numFrames);
                drawnArea = knobArea;
            }
            else
            {
                // One picture turned with the value, its width across the
                // largest square centred in the knob area.
                const float d = 2.0f * radius;
                drawnArea = { left + (w - d) * 0.5f, top + (h - d) * 0.5f, d, d };
                drawn = d > 0.0f && image->drawRotated (g, drawnArea, displayScale, angle);
            }

            if (drawn)
            {
                if (! slider.isEnabled())
                {
                    g.setColour (Palette::background.withAlpha (0.55f));
                    g.fillRect (drawnArea);
                }

                return;
            }
        }
    }

    // The vector knob: palette colours only, never the slider's colour ids.
    const bool enabled = slider.isEnabled();
    const float thickness = juce::jmax (0.14f * radius, 3.0f);
    const float arcRadius = radius - thickness * 0.5f;
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // A knob smaller than its minimum stroke has no room for its arcs or its
    // body; negative radii would draw them turned inside out, so those parts
    // are left out.
    if (arcRadius > 0.0f)
    {
        juce::Path track;
        track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
        g.setColour (enabled ? Palette::accentDark : Palette::outline);
        g.strokePath (track, stroke);

        if (sliderPos > 0.0f)
        {
            juce::Path value;
            value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, angle, true);
            g.setColour (enabled ? Palette::accent : Palette::textDim);
            g.strokePath (value, stroke);
        }
    }

    const float bodyRadius = arcRadius - 1.4f * thickness;

    if (bodyRadius <= 0.0f)
        return;

    g.setColour (Palette::surface);
    g.fillEllipse (cx - bodyRadius, cy - bodyRadius, 2.0f * bodyRadius, 2.0f * bodyRadius);
    g.setColour (Palette::outline);
    g.drawEllipse (cx - bodyRadius, cy - bodyRadius, 2.0f * bodyRadius, 2.0f * bodyRadius, 1.5f);

    // The pointer, built pointing up from 4 px inside the body's top edge,
    // then turned to the value's angle about the centre.
    const float pointerWidth = juce::jmax (0.12f * bodyRadius, 3.0f);
    juce::Path pointer;
    pointer.addRoundedRectangle (-pointerWidth * 0.5f, 4.0f - bodyRadius, pointerWidth, 0.45f * bodyRadius,
                                 pointerWidth * 0.5f);
    g.setColour (Palette::text);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));
}

} // namespace qw
