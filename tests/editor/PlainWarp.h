#pragma once

// The warp of one layer's rip region read straight from its description:
// every pixel's displacement from ripShift, a forward table per column, the
// forward walk of the inverse map and the packed tween. The tests compare the
// editor's warp with it; the benchmark times it as the plain cost.
#include "BrakEditor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace editortest
{

inline juce::Image plainWarp (const BrakEditor& editor, const juce::Image& source, float amount)
{
    const float d = (float) source.getWidth() / 520.0f;
    const auto& R = editor.ripArea;
    const int x0 = (int) std::floor (d * R.getX()), y0 = (int) std::floor (d * R.getY());
    const int x1 = std::min (source.getWidth(), (int) std::ceil ((R.getX() + R.getWidth()) * d));
    const int y1 = std::min (source.getHeight(), (int) std::ceil ((R.getY() + R.getHeight()) * d));
    const int rows = y1 - y0;

    juce::Image result (juce::Image::ARGB, x1 - x0, rows, false, juce::SoftwareImageType());
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    std::vector<float> table ((size_t) rows);

    for (int c = x0; c < x1; ++c)
    {
        const float X = ((float) c + 0.5f) / d;

        for (int j = 0; j < rows; ++j)
        {
            const float yc = (float) (y0 + j) + 0.5f;
            table[(size_t) j] = yc + d * editor.ripShift (amount, X, yc / d);
        }

        int k = 0;

        for (int r = y0; r < y1; ++r)
        {
            const float M = (float) r + 0.5f;
            float s = (float) r;

            if (table[0] < M && M < table[(size_t) rows - 1])
            {
                while (M >= table[(size_t) k + 1])
                    ++k;

                const float frac = table[(size_t) k + 1] > table[(size_t) k]
                                       ? (M - table[(size_t) k]) / (table[(size_t) k + 1] - table[(size_t) k]) : 0.0f;
                s = ((float) (y0 + k) + 0.5f + frac) - 0.5f;
            }

            s = juce::jlimit ((float) y0, (float) (y1 - 1), s);
            const int r0 = (int) s;
            const int r1 = std::min (r0 + 1, y1 - 1);
            auto pixel = *reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (c, r0));
            pixel.tween (*reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (c, r1)),
                         (juce::uint32) juce::roundToInt ((s - (float) r0) * 255.0f));
            *reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (c - x0, r - y0)) = pixel;
        }
    }

    return result;
}

} // namespace editortest
