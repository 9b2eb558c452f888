// Drawing a mostly transparent layer (the face's cone, its front) without
// touching the pixels it leaves as they are. Every pixel that is drawn is
// computed with the very arithmetic of JUCE 7's software renderer, on the
// renderer's own clip and spans; the editor tests compare whole pictures with
// the framework's own drawing to hold it to that.
#include "SparseImageDraw.h"
#include "SoftwareRendererState.h"

#include <algorithm>
#include <cstdint>

//==============================================================================
bool ImageCoverage::describes (const juce::Image& image, float v) const noexcept
{
    return pixels != nullptr && pixels.get() == image.getPixelData() && version == v
        && width == image.getWidth() && height == image.getHeight();
}

void ImageCoverage::update (const juce::Image& image, float v)
{
    if (describes (image, v))
        return;

    pixels = image.getPixelData();
    version = v;
    width = image.getWidth();
    height = image.getHeight();
    rows.assign ((size_t) juce::jmax (0, height), {});
    runs.clear();
    bounds = {};

    if (image.isNull())
        return;

    if (image.getFormat() != juce::Image::ARGB)
    {
        // Only ARGB images are drawn sparsely; anything else counts as covered.
        std::fill (rows.begin(), rows.end(), juce::Range<int> (0, width));
        bounds = image.getBounds();
        runs.push_back (bounds);
        return;
    }

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto* alpha = data.getLinePointer (y) + juce::PixelARGB::indexA;
        int first = 0, end = width;

        while (first < width && alpha[first * data.pixelStride] == 0)
            ++first;

        while (end > first && alpha[(end - 1) * data.pixelStride] == 0)
            --end;

        rows[(size_t) y] = { first, juce::jmax (first, end) };

        // Runs of covered pixels; a gap shorter than this many clear pixels
        // costs less to cross than another run.
        constexpr int shortGap = 16;
        int x = first;

        while (x < end)
        {
            const int runStart = x;
            int runEnd = x + 1;

            for (int gap = 0; x + 1 < end && gap < shortGap;)
            {
                ++x;

                if (alpha[x * data.pixelStride] != 0)
                {
                    runEnd = x + 1;
                    gap = 0;
                }
                else
                {
                    ++gap;
                }
            }

            runs.emplace_back (runStart, y, runEnd - runStart, 1);
            x = runEnd;

            while (x < end && alpha[x * data.pixelStride] == 0)
                ++x;
        }

        if (end > first)
        {
            const juce::Rectangle<int> row (first, y, end - first, 1);
            bounds = bounds.isEmpty() ? row : bounds.getUnion (row);
        }
    }
}

//==============================================================================
namespace
{
    using softwarerenderer::SavedState;
    using softwarerenderer::EdgeTableRegion;

    /** The renderer's stepping of source positions along a span: the span's
        two ends are mapped back into the image and the positions between
        them, in 256ths of a pixel, are spread by Bresenham's rule. Also jumps
        ahead by any number of pixels at once. */
    struct Stepper
    {
        void set (int n1, int n2, int steps, int offset) noexcept
        {
            numSteps = steps;
            step = (n2 - n1) / numSteps;
            remainder = modulo = (n2 - n1) % numSteps;
            n = n1 + offset;

            if (modulo <= 0)
            {
                modulo += numSteps;
                remainder += numSteps;
                --step;
            }

            modulo -= numSteps;
            start = n;
            startModulo = modulo;
        }

        void next() noexcept
        {
            modulo += remainder;
            n += step;

            if (modulo > 0)
            {
                modulo -= numSteps;
                ++n;
            }
        }

        /** The position after k steps from the start, without stepping. Each
            step adds remainder (0 < remainder <= numSteps) to a modulo in
            (-numSteps, 0], carrying at most once. */
        int positionAfter (int k) const noexcept
        {
            const auto total = (std::int64_t) startModulo + (std::int64_t) k * remainder;
            const auto carries = total > 0 ? (total + numSteps - 1) / numSteps : 0;
            return (int) ((std::int64_t) start + (std::int64_t) k * step + carries);
        }

        void jumpTo (int k) noexcept
        {
            const auto total = (std::int64_t) startModulo + (std::int64_t) k * remainder;
            const auto carries = total > 0 ? (total + numSteps - 1) / numSteps : 0;
            n = (int) ((std::int64_t) start + (std::int64_t) k * step + carries);
            modulo = (int) (total - carries * numSteps);
        }

        int n = 0;

    private:
        int numSteps = 1, step = 0, modulo = 0, remainder = 0, start = 0, startModulo = 0;
    };

    /** The renderer's fill for an ARGB image under a transform without
        rotation or shear, with medium or high quality, not tiled; it visits
        only the part of each span whose samples can reach covered pixels. */
    template <class DestPixel>
    struct SparseFill
    {
        SparseFill (const juce::Image::BitmapData& d, const juce::Image::BitmapData& s,
                    const juce::AffineTransform& transform, int alpha, const ImageCoverage& c)
            : destData (d), srcData (s), inverse (transform.inverted()), coverage (c),
              extraAlpha (alpha + 1), maxX (s.width - 1), maxY (s.height - 1)
        {
        }

        void setEdgeTableYPos (int y) noexcept
        {
            currentY = y;
            linePixels = destData.getLinePointer (y);
        }

        void handleEdgeTablePixel (int x, int alphaLevel) noexcept
        {
            span (x, 1, [alphaLevel, this] (DestPixel& dest, const juce::PixelARGB& p)
                  { dest.blend (p, (juce::uint32) (alphaLevel * extraAlpha) >> 8); });
        }

        void handleEdgeTablePixelFull (int x) noexcept
        {
            span (x, 1, [this] (DestPixel& dest, const juce::PixelARGB& p) { dest.blend (p, (juce::uint32) extraAlpha); });
        }

        void handleEdgeTableLine (int x, int width, int alphaLevel) noexcept
        {
            alphaLevel *= extraAlpha;
            alphaLevel >>= 8;

            if (alphaLevel < 0xfe)
                span (x, width, [alphaLevel] (DestPixel& dest, const juce::PixelARGB& p) { dest.blend (p, (juce::uint32) alphaLevel); });
            else
                span (x, width, [] (DestPixel& dest, const juce::PixelARGB& p)
                      {
                          // Blending a pixel of full alpha gives that pixel.
                          if (p.getAlpha() == 255)
                              dest.set (p);
                          else
                              dest.blend (p);
                      });
        }

        void handleEdgeTableLineFull (int x, int width) noexcept
        {
            handleEdgeTableLine (x, width, 255);
        }

    private:
        // The source columns (or rows) a sample at this low-resolution
        // position reads: two neighbours inside the image, the edge alone
        // outside it.
        static juce::Range<int> readAt (int lo, int max) noexcept
        {
            if (juce::isPositiveAndBelow (lo, max))
                return { lo, lo + 2 };

            const int edge = lo < 0 ? 0 : max;
            return { edge, edge + 1 };
        }

        template <class Blend>
        void span (int x, int numPixels, Blend&& blend) noexcept
        {
            // Where the renderer starts and ends this span in the image.
            float x1 = (float) x + 0.5f, y1 = (float) currentY + 0.5f;
            float x2 = x1 + (float) numPixels, y2 = y1;
            inverse.transformPoints (x1, y1, x2, y2);

            Stepper xs, ys;
            xs.set ((int) (x1 * 256.0f), (int) (x2 * 256.0f), numPixels, -128);
            ys.set ((int) (y1 * 256.0f), (int) (y2 * 256.0f), numPixels, -128);

            // Without rotation or shear the row stays put along the span.
            const int hiResY = ys.n;
            const auto rowsRead = readAt (hiResY >> 8, maxY);
            int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();

            for (int row = rowsRead.getStart(); row < rowsRead.getEnd(); ++row)
            {
                const auto columns = coverage.rows[(size_t) row];

                if (! columns.isEmpty())
                {
                    lo = std::min (lo, columns.getStart());
                    hi = std::max (hi, columns.getEnd());
                }
            }

            if (lo >= hi)
                return;

            // The source position only moves right along the span: find the
            // first pixel whose sample reaches column lo, and the first whose
            // sample lies wholly right of column hi - 1.
            auto firstReaching = [&] (auto&& reached)
            {
                int a = 0, b = numPixels;

                while (a < b)
                {
                    const int mid = a + (b - a) / 2;

                    if (reached (readAt (xs.positionAfter (mid) >> 8, maxX)))
                        b = mid;
                    else
                        a = mid + 1;
                }

                return a;
            };

            const int begin = firstReaching ([lo] (juce::Range<int> r) { return r.getEnd() > lo; });
            const int end = firstReaching ([hi] (juce::Range<int> r) { return r.getStart() >= hi; });

            if (begin >= end)
                return;

            xs.jumpTo (begin);
            auto* dest = reinterpret_cast<DestPixel*> (linePixels + (x + begin) * destData.pixelStride);
            const int loResY = hiResY >> 8;

            if (juce::isPositiveAndBelow (loResY, maxY))
            {
                // The common case, a row inside the image: its two source rows
                // and their weights are the same for the whole span.
                const auto* upper = srcData.getLinePointer (loResY);
                const int subPixelY = hiResY & 255;

                for (int i = begin; i < end; ++i)
                {
                    const int hiResX = xs.n;
                    const int loResX = hiResX >> 8;
                    juce::PixelARGB p;

                    if (juce::isPositiveAndBelow (loResX, maxX))
                    {
                        const auto* src = upper + loResX * srcData.pixelStride;

                        if (! allClear (src))
                        {
                            average4 (p, src, hiResX & 255, subPixelY);
                            blend (*dest, p);
                        }
                    }
                    else if (sample (hiResX, hiResY, p))
                    {
                        blend (*dest, p);
                    }

                    xs.next();
                    dest = juce::addBytesToPointer (dest, destData.pixelStride);
                }

                return;
            }

            for (int i = begin; i < end; ++i)
            {
                juce::PixelARGB p;

                if (sample (xs.n, hiResY, p))
                    blend (*dest, p);

                xs.next();
                dest = juce::addBytesToPointer (dest, destData.pixelStride);
            }
        }

        /** Whether the 2 x 2 source pixels from src on are all fully clear. */
        forcedinline bool allClear (const juce::uint8* src) const noexcept
        {
            const int a = juce::PixelARGB::indexA;
            return (src[a] | src[srcData.pixelStride + a] | src[srcData.lineStride + a]
                    | src[srcData.lineStride + srcData.pixelStride + a]) == 0;
        }

        /** The renderer's sample at (hiResX, hiResY), in 256ths of a source
            pixel. Returns false, leaving p unset, when all four neighbours of
            an inside sample are fully transparent: the sample is then 0 and
            blending it changes nothing. */
        bool sample (int hiResX, int hiResY, juce::PixelARGB& p) const noexcept
        {
            const int loResX = hiResX >> 8;
            const int loResY = hiResY >> 8;

            if (juce::isPositiveAndBelow (loResX, maxX))
            {
                if (juce::isPositiveAndBelow (loResY, maxY))
                {
                    const auto* src = srcData.getPixelPointer (loResX, loResY);

                    if (allClear (src))
                        return false;

                    average4 (p, src, hiResX & 255, hiResY & 255);
                    return true;
                }

                average2 (p, srcData.getPixelPointer (loResX, loResY < 0 ? 0 : maxY), (juce::uint32) (hiResX & 255),
                          srcData.pixelStride);
                return true;
            }

            if (juce::isPositiveAndBelow (loResY, maxY))
            {
                average2 (p, srcData.getPixelPointer (loResX < 0 ? 0 : maxX, loResY), (juce::uint32) (hiResY & 255),
                          srcData.lineStride);
                return true;
            }

            p.set (*reinterpret_cast<const juce::PixelARGB*> (
                srcData.getPixelPointer (juce::jlimit (0, maxX, loResX), juce::jlimit (0, maxY, loResY))));
            return true;
        }

        forcedinline void average4 (juce::PixelARGB& dest, const juce::uint8* src, int subPixelX, int subPixelY) const noexcept
        {
            juce::uint32 c[4] = { 256 * 128, 256 * 128, 256 * 128, 256 * 128 };

            auto weight = (juce::uint32) ((256 - subPixelX) * (256 - subPixelY));
            c[0] += weight * src[0];
            c[1] += weight * src[1];
            c[2] += weight * src[2];
            c[3] += weight * src[3];

            src += srcData.pixelStride;

            weight = (juce::uint32) (subPixelX * (256 - subPixelY));
            c[0] += weight * src[0];
            c[1] += weight * src[1];
            c[2] += weight * src[2];
            c[3] += weight * src[3];

            src += srcData.lineStride;

            weight = (juce::uint32) (subPixelX * subPixelY);
            c[0] += weight * src[0];
            c[1] += weight * src[1];
            c[2] += weight * src[2];
            c[3] += weight * src[3];

            src -= srcData.pixelStride;

            weight = (juce::uint32) ((256 - subPixelX) * subPixelY);
            c[0] += weight * src[0];
            c[1] += weight * src[1];
            c[2] += weight * src[2];
            c[3] += weight * src[3];

            dest.setARGB ((juce::uint8) (c[juce::PixelARGB::indexA] >> 16),
                          (juce::uint8) (c[juce::PixelARGB::indexR] >> 16),
                          (juce::uint8) (c[juce::PixelARGB::indexG] >> 16),
                          (juce::uint8) (c[juce::PixelARGB::indexB] >> 16));
        }

        // Two neighbours along a row (stride = the pixel stride) or a column
        // (stride = the line stride), at an edge of the image.
        static void average2 (juce::PixelARGB& dest, const juce::uint8* src, juce::uint32 sub, int stride) noexcept
        {
            juce::uint32 c[4] = { 128, 128, 128, 128 };

            juce::uint32 weight = 256 - sub;
            c[0] += weight * src[0];
            c[1] += weight * src[1];
            c[2] += weight * src[2];
            c[3] += weight * src[3];

            src += stride;

            weight = sub;
            c[0] += weight * src[0];
            c[1] += weight * src[1];
            c[2] += weight * src[2];
            c[3] += weight * src[3];

            dest.setARGB ((juce::uint8) (c[juce::PixelARGB::indexA] >> 8),
                          (juce::uint8) (c[juce::PixelARGB::indexR] >> 8),
                          (juce::uint8) (c[juce::PixelARGB::indexG] >> 8),
                          (juce::uint8) (c[juce::PixelARGB::indexB] >> 8));
        }

        const juce::Image::BitmapData& destData;
        const juce::Image::BitmapData& srcData;
        const juce::AffineTransform inverse;
        const ImageCoverage& coverage;
        const int extraAlpha, maxX, maxY;
        int currentY = 0;
        juce::uint8* linePixels = nullptr;
    };

    bool isOnlyTranslationAllowingError (const juce::AffineTransform& t, float tolerance) noexcept
    {
        return std::abs (t.mat01) < tolerance && std::abs (t.mat10) < tolerance
            && std::abs (t.mat00 - 1.0f) < tolerance && std::abs (t.mat11 - 1.0f) < tolerance;
    }
}

namespace
{
    struct PixelCopy
    {
        bool copies = false;
        int x = 0, y = 0;
    };

    /** Whether the renderer draws the image with this full transform by
        copying pixels, and to where. */
    PixelCopy pixelCopyOf (const juce::AffineTransform& t, juce::Graphics::ResamplingQuality quality) noexcept
    {
        if (! isOnlyTranslationAllowingError (t, 0.002f))
            return {};

        auto tx = (int) (t.getTranslationX() * 256.0f);
        auto ty = (int) (t.getTranslationY() * 256.0f);

        if (quality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
            return {};

        return { true, (tx + 128) >> 8, (ty + 128) >> 8 };
    }
}

bool drawImageSkippingClearPixels (juce::Graphics& g, const juce::Image& image,
                                   const juce::AffineTransform& transform, const ImageCoverage& coverage)
{
    auto* renderer = softwarerenderer::stateOf (g);

    if (renderer == nullptr || image.getFormat() != juce::Image::ARGB || ! coverage.describes (image, coverage.version))
        return false;

    auto& state = *renderer;

    // What the framework's drawImageTransformed would skip, this skips too.
    if (state.clip == nullptr || state.fillType.colour.isTransparent() || ! image.isValid())
        return true;

    const auto t = state.transform.getTransformWith (transform);
    const int alpha = state.fillType.colour.getAlpha();
    const auto destFormat = state.image.getFormat();

    if (destFormat != juce::Image::ARGB && destFormat != juce::Image::RGB)
        return false;

    if (const auto copy = pixelCopyOf (t, state.interpolationQuality); copy.copies)
    {
        // Below full opacity the copy blends the first pixel of each run of
        // the clip a shade differently from the rest, so the runs must stay
        // the framework's own: draw it plainly then.
        if (alpha != 255)
            return false;

        {
            // The framework copies pixel for pixel here; only the covered
            // runs are handed to the same copy.
            const int tx = copy.x, ty = copy.y;
            juce::RectangleList<int> covered;

            for (const auto& run : coverage.runs)
                covered.addWithoutMerging (run.translated (tx, ty));

            covered.clipTo (state.image.getBounds());

            if (! covered.isEmpty())
                if (auto c = state.clip->applyClipTo (*new EdgeTableRegion (covered)))
                    c->renderImageUntransformed (state, image, alpha, tx, ty, false);

            return true;
        }
    }

    if (t.isSingularity())
        return true;

    if (t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat00 <= 0.0f || t.mat11 <= 0.0f
        || state.interpolationQuality == juce::Graphics::lowResamplingQuality)
        return false;

    juce::Path outline;
    outline.addRectangle (image.getBounds());

    auto clipped = state.clip->clone()->clipToPath (outline, t);

    if (clipped == nullptr)
        return true;

    auto* region = dynamic_cast<EdgeTableRegion*> (clipped.get());

    if (region == nullptr)
        return false;

    juce::Image::BitmapData destData (state.image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData srcData (image, juce::Image::BitmapData::readOnly);

    if (destFormat == juce::Image::ARGB)
    {
        SparseFill<juce::PixelARGB> fill (destData, srcData, t, alpha, coverage);
        region->edgeTable.iterate (fill);
    }
    else
    {
        SparseFill<juce::PixelRGB> fill (destData, srcData, t, alpha, coverage);
        region->edgeTable.iterate (fill);
    }

    return true;
}
