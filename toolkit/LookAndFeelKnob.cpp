#include "LookAndFeel.h"

namespace qw
{

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                    float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                    juce::Slider& slider)
{
    juce::LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos,
                                            rotaryStartAngle, rotaryEndAngle, slider);
}

} // namespace qw
