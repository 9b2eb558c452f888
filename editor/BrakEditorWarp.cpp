// The mouth rip: the displacement law and the warp of the panel and cone
// layers about the mouth's centre line. Message thread only, called by paint.
#include "BrakEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    float smoothstep (float v) { return v * v * (3.0f - 2.0f * v); }

    float clampUnit (float v) { return juce::jlimit (0.0f, 1.0f, v); }

    /** v (already floored or ceiled) as an int within lo..hi; a value that is
        not a number, or lies beyond int's range, lands on a limit instead of
        being converted out of range. */
    int toIntWithin (float v, int lo, int hi)
    {
        if (! (v > (float) lo))
            return lo;

        if (v >= (float) hi)
            return hi;

        return (int) v;
    }

    // 1.3 - 1 in single precision (0x3E999998), the span of amounts over
    // which the teeth stop stretching.
    constexpr float teethBlendSpan = 1.3f - 1.0f;
    constexpr float halfPi = 1.5707964f;
}

BrakEditor::RipColumn BrakEditor::ripColumnAt (float x) const
{
    RipColumn column;
    const auto& first = mouthPoints.front();
    const auto& last = mouthPoints.back();

    // One point is the mouth at every x, whatever x is: the span search below
    // needs two.
    if (mouthPoints.size() == 1 || x >= last.x)
    {
        column.centreY = last.centreY;
        column.halfHeight = last.halfHeight;
    }
    else if (x <= first.x)
    {
        column.centreY = first.centreY;
        column.halfHeight = first.halfHeight;
    }
    else
    {
        // The first point beyond x is not the first; the one before it lies
        // at or before x, so the span is positive even for points out of
        // order. The search ends at the last point whatever it finds: an x
        // that is not a number (a layout value read from text) compares with
        // nothing and would otherwise walk off the list.
        size_t i = 1;

        while (i + 1 < mouthPoints.size() && ! (mouthPoints[i].x > x))
            ++i;

        const auto& a = mouthPoints[i - 1];
        const auto& b = mouthPoints[i];
        const float t = (x - a.x) / (b.x - a.x);
        column.centreY = a.centreY + (b.centreY - a.centreY) * t;
        column.halfHeight = a.halfHeight + (b.halfHeight - a.halfHeight) * t;
    }

    const float wa = clampUnit ((x - ripFade[0]) / (ripFade[1] - ripFade[0]));
    const float wb = clampUnit ((x - ripFade[2]) / (ripFade[3] - ripFade[2]));
    column.fade = (1.0f - smoothstep (wb)) * smoothstep (wa);
    return column;
}

float BrakEditor::ripShiftInColumn (float amount, const RipColumn& column, float y) const
{
    const float hh = column.halfHeight;
    const float dy = y - column.centreY;
    const bool above = dy < 0.0f;

    float reach = (amount - 1.0f) * hh;

    if (amount > 1.0f)
        reach *= above ? ripShape[1] : 2.0f - ripShape[1];

    const float distance = std::abs (dy);
    const float m = distance / std::max (0.001f, hh);

    float profile;

    if (m <= 1.0f)
    {
        const float g = clampUnit ((amount - 1.0f) / teethBlendSpan);
        const float t = g * g * (3.0f - 2.0f * g);

        // A teeth start of 0 or less has no inside to stretch: the whole band
        // between the lips moves rigidly, the limit as the start goes to 0.
        const float teeth = ripShape[0];
        const float q = teeth > 0.0f ? std::min (1.0f, m / teeth) : 1.0f;

        // Where t is 0 the sine's term is exactly 0, so it is not evaluated.
        const float rigid = t > 0.0f ? std::sin (q * halfPi) * t : 0.0f;
        profile = rigid + (1.0f - t) * m;
    }
    else
    {
        const float fall = above ? ripFall[0] : ripFall[1];
        profile = smoothstep (clampUnit (1.0f - (distance - hh) / fall));
    }

    const float sign = dy > 0.0f ? 1.0f : (dy < 0.0f ? -1.0f : 0.0f);
    return sign * reach * profile * column.fade;
}

float BrakEditor::ripShift (float amount, float x, float y) const
{
    if (mouthPoints.empty())
        return 0.0f;

    return ripShiftInColumn (amount, ripColumnAt (x), y);
}

//==============================================================================
float BrakEditor::pixelsPerDesignPixel (const juce::Image& layer) const
{
    // A design width of 0 or less gives no scale to work at (the editor then
    // has no face art at all).
    const int artWidth = kit.documents.getDesignSize ({ 520, 520 }).first;
    return artWidth > 0 ? (float) layer.getWidth() / (float) artWidth : 0.0f;
}

void BrakEditor::buildWarpMap (float amount, float d, juce::Rectangle<int> pixels)
{
    const int x0 = pixels.getX(), y0 = pixels.getY();
    const int columns = pixels.getWidth(), rows = pixels.getHeight();
    const int lastRow = y0 + rows - 1;

    warpMap.entries.resize ((size_t) columns * (size_t) rows);

    std::vector<float> table ((size_t) rows);

    for (int i = 0; i < columns; ++i)
    {
        const int c = x0 + i;
        const float columnX = ((float) c + 0.5f) / d;
        const auto column = ripColumnAt (columnX);

        // Forward map: where the content of each source row lands, in pixel
        // centres. Where the fade is 0 or the amount is 1 nothing moves, nor
        // a design pixel or more beyond the end of either fall, and the law's
        // result there (a signed zero) is not worth computing.
        const bool still = column.fade == 0.0f || amount == 1.0f;
        const bool banded = column.halfHeight >= 0.001f && std::isfinite (column.halfHeight);
        const float reachAbove = column.halfHeight + ripFall[0] + 1.0f;
        const float reachBelow = column.halfHeight + ripFall[1] + 1.0f;

        for (int j = 0; j < rows; ++j)
        {
            const float yc = (float) (y0 + j) + 0.5f;
            const float y = yc / d;
            const float dy = y - column.centreY;
            const bool beyond = banded && (dy < 0.0f ? -dy > reachAbove : dy > reachBelow);
            table[(size_t) j] = still || beyond ? yc : yc + d * ripShiftInColumn (amount, column, y);
        }

        // Inverse map: for each destination row the source position, found by
        // walking the table forward. The walk stops at the table's last entry
        // whatever the table holds, and a position that is not a number or
        // lies outside the region is clamped to it, so layout data that folds
        // the picture draws oddly but never reads outside the source.
        const float firstCentre = table.front();
        const float lastCentre = table.back();
        int k = 0;

        for (int r = y0; r <= lastRow; ++r)
        {
            const float centre = (float) r + 0.5f;
            float s = (float) r;

            if (firstCentre < centre && centre < lastCentre)
            {
                while (centre >= table[(size_t) k + 1])
                    ++k;

                const float lo = table[(size_t) k], hi = table[(size_t) k + 1];
                const float frac = hi > lo ? (centre - lo) / (hi - lo) : 0.0f;
                s = ((float) (y0 + k) + 0.5f + frac) - 0.5f;
            }

            if (! (s >= (float) y0))
                s = (float) y0;
            else if (s > (float) lastRow)
                s = (float) lastRow;

            const int r0 = (int) s;
            const auto weight = (std::uint32_t) juce::roundToInt ((s - (float) r0) * 255.0f);
            warpMap.entries[(size_t) (r - y0) * (size_t) columns + (size_t) i] = ((std::uint32_t) (r0 - y0) << 8) | weight;
        }
    }

    warpMap.amount = amount;
    warpMap.pixelsPerDesignPixel = d;
    warpMap.pixels = pixels;
}

void BrakEditor::warpLayer (WarpCache& cache, const juce::Image& source, float amount)
{
    if (source.isNull() || ripArea.getWidth() <= 0.0f || ripArea.getHeight() <= 0.0f || mouthPoints.empty())
        return;

    const float d = pixelsPerDesignPixel (source);

    if (d <= 0.0f)
        return;

    const int W = source.getWidth(), H = source.getHeight();

    const int x0 = toIntWithin (std::floor (d * ripArea.getX()), 0, W);
    const int y0 = toIntWithin (std::floor (d * ripArea.getY()), 0, H);
    const int x1 = toIntWithin (std::ceil ((ripArea.getX() + ripArea.getWidth()) * d), x0, W);
    const int y1 = toIntWithin (std::ceil ((ripArea.getY() + ripArea.getHeight()) * d), y0, H);

    if (y1 - y0 < 2 || x1 <= x0)
        return;

    const bool wholeLayer = &cache == &coneWarp;
    const int neededWidth = wholeLayer ? W : x1 - x0;
    const int neededHeight = wholeLayer ? H : y1 - y0;
    const bool sizeFits = cache.image.getWidth() == neededWidth && cache.image.getHeight() == neededHeight;

    if (cache.source == &source && cache.amount == amount && cache.image.isValid() && sizeFits)
        return;

    const auto pixels = source.getFormat() == juce::Image::ARGB ? source
                                                                 : source.convertedToFormat (juce::Image::ARGB);

    // The cache is remade for a new source and also whenever its image is not
    // the size this source needs: another image can turn up at an address
    // that a released one had, and the image is written in place below.
    if (cache.source != &source || cache.image.isNull() || ! sizeFits)
    {
        if (wholeLayer)
        {
            cache.image = pixels.createCopy();
            cache.area = { 0.0f, 0.0f, (float) W / d, (float) H / d };
        }
        else
        {
            cache.image = juce::Image (juce::Image::ARGB, neededWidth, neededHeight, false, juce::SoftwareImageType());
            cache.area = { (float) x0 / d, (float) y0 / d, (float) (x1 - x0) / d, (float) (y1 - y0) / d };
        }

        cache.source = &source;
    }

    // Both layers share one scale, so the map built for the first serves the
    // second.
    const juce::Rectangle<int> region (x0, y0, x1 - x0, y1 - y0);

    if (warpMap.amount != amount || warpMap.pixelsPerDesignPixel != d || warpMap.pixels != region)
        buildWarpMap (amount, d, region);

    const int ox = wholeLayer ? 0 : x0;
    const int oy = wholeLayer ? 0 : y0;

    const juce::Image::BitmapData in (pixels, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (cache.image, juce::Image::BitmapData::writeOnly);

    const int columns = x1 - x0;
    const int lastOffset = y1 - 1 - y0;
    const auto* regionTopLeft = in.getPixelPointer (x0, y0);

    for (int r = y0; r < y1; ++r)
    {
        const auto* rowMap = warpMap.entries.data() + (size_t) (r - y0) * (size_t) columns;
        auto* target = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x0 - ox, r - oy));

        for (int i = 0; i < columns; ++i)
        {
            // The upper source row's offset in the region, and the weight of
            // the row below it.
            const int r0 = (int) (rowMap[i] >> 8);
            const int r1 = std::min (r0 + 1, lastOffset);
            const auto* column = regionTopLeft + i * in.pixelStride;
            auto pixel = *reinterpret_cast<const juce::PixelARGB*> (column + r0 * in.lineStride);
            pixel.tween (*reinterpret_cast<const juce::PixelARGB*> (column + r1 * in.lineStride), rowMap[i] & 0xffu);
            target[i] = pixel;
        }
    }

    cache.amount = amount;
}

void BrakEditor::composeWarpedPanel (const juce::Image& source)
{
    const float d = pixelsPerDesignPixel (source);

    if (panelWarp.source != &source || panelWarp.image.isNull() || d <= 0.0f)
        return;

    const int W = source.getWidth(), H = source.getHeight();

    // A copy of the whole panel for each new source, as for the cone; then
    // the region, wherever it was warped anew.
    if (warpedPanel.source != &source || warpedPanel.image.getWidth() != W || warpedPanel.image.getHeight() != H)
    {
        warpedPanel.image = source.getFormat() == juce::Image::ARGB ? source.createCopy()
                                                                    : source.convertedToFormat (juce::Image::ARGB);
        warpedPanel.area = { 0.0f, 0.0f, (float) W / d, (float) H / d };
        warpedPanel.source = &source;
        warpedPanel.amount = -1.0f;
    }

    if (warpedPanel.amount == panelWarp.amount)
        return;

    // The region's pixel origin, as warpLayer found it.
    const int x0 = juce::roundToInt (panelWarp.area.getX() * d);
    const int y0 = juce::roundToInt (panelWarp.area.getY() * d);
    const auto region = panelWarp.image.getBounds().translated (x0, y0).getIntersection ({ W, H });

    const juce::Image::BitmapData in (panelWarp.image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (warpedPanel.image, region.getX(), region.getY(), region.getWidth(), region.getHeight(),
                                 juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < region.getHeight(); ++y)
        std::memcpy (out.getLinePointer (y), in.getPixelPointer (region.getX() - x0, region.getY() - y0 + y),
                     (size_t) region.getWidth() * (size_t) in.pixelStride);

    warpedPanel.amount = panelWarp.amount;
}
