/*
 * Reads a window's pixels back from the X server on its own connection and folds them into a
 * 64-bit FNV-1a hash, with 0 kept to mean nothing could be read. The clipped fingerprint underlies
 * every other method here. changesOver and settledFingerprint run the caller's pump for 20 ms
 * between looks, so the window's own client gets time to paint while this connection only reads.
 */
#include "X11WindowLook.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace x11test
{
    WindowLook::WindowLook() : display (XOpenDisplay (nullptr)) {}

    WindowLook::~WindowLook()
    {
        if (display != nullptr)
            XCloseDisplay (static_cast<Display*> (display));
    }

    std::uint64_t WindowLook::fingerprint (unsigned long window)
    {
        // 65536 on each side exceeds any window, so the clipping below leaves just the window's
        // own on-screen part.
        return fingerprint (window, 0, 0, 1 << 16, 1 << 16);
    }

    std::uint64_t WindowLook::fingerprint (unsigned long window, int x, int y, int width, int height)
    {
        auto* d = static_cast<Display*> (display);

        if (d == nullptr || window == 0)
            return 0;

        // Only the part of a viewable window that lies on the screen can be
        // read: anything else is a BadMatch.
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (d, window, &attributes) == 0 || attributes.map_state != IsViewable)
            return 0;

        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates (d, window, attributes.root, 0, 0, &rootX, &rootY, &child);

        const int screenWidth = WidthOfScreen (attributes.screen);
        const int screenHeight = HeightOfScreen (attributes.screen);
        // Clips the asked area to the window and to the screen, in window coordinates. A 100-wide
        // window at root x -30 on a 1920-wide screen reads columns 30 to 99 only.
        const int left = std::max ({ 0, -rootX, x }), top = std::max ({ 0, -rootY, y });
        const int right = std::min ({ attributes.width, screenWidth - rootX, x + width });
        const int bottom = std::min ({ attributes.height, screenHeight - rootY, y + height });

        if (right <= left || bottom <= top)
            return 0;

        XImage* image = XGetImage (d, window, left, top, (unsigned) (right - left), (unsigned) (bottom - top),
                                   AllPlanes, ZPixmap);

        if (image == nullptr)
            return 0;

        // FNV-1a over the rows' pixel bytes (not the padding at their ends).
        std::uint64_t hash = 14695981039346656037ull;
        // Only the bytes that hold pixels are hashed, not the padding out to bytes_per_line, so
        // the same pixels give the same hash whatever the padding holds. Ten pixels at 32 bits
        // give 40 bytes.
        const int rowBytes = std::min (image->bytes_per_line, (image->width * image->bits_per_pixel + 7) / 8);

        for (int line = 0; line < image->height; ++line)
        {
            const auto* row = reinterpret_cast<const unsigned char*> (image->data) + (long) line * image->bytes_per_line;

            for (int i = 0; i < rowBytes; ++i)
                hash = (hash ^ row[i]) * 1099511628211ull;
        }

        XDestroyImage (image);
        // A true hash of 0 is moved to 1 so it cannot pass for the nothing-to-read answer.
        return hash == 0 ? 1 : hash;
    }

    int WindowLook::changesOver (unsigned long window, int milliseconds, const std::function<void (int)>& pump)
    {
        constexpr int step = 20;
        int changes = 0;
        auto last = fingerprint (window);

        for (int elapsed = 0; elapsed < milliseconds; elapsed += step)
        {
            pump (step);
            const auto now = fingerprint (window);

            // A look that shows nothing is not counted, but last still takes it, so the first
            // readable look after it counts as a change.
            if (now != 0 && now != last)
                ++changes;

            last = now;
        }

        return changes;
    }

    std::uint64_t WindowLook::settledFingerprint (unsigned long window, int x, int y, int width, int height,
                                                  const std::function<bool()>& painted,
                                                  const std::function<void (int)>& pump, int milliseconds)
    {
        constexpr int step = 20;
        std::uint64_t last = 0;
        int sameLooks = 0;

        for (int elapsed = 0; elapsed < milliseconds; elapsed += step)
        {
            pump (step);

            // Until the window has painted, what the server holds for it is
            // whatever was there before, which may well stand still.
            if (! painted())
                continue;

            const auto now = fingerprint (window, x, y, width, height);
            // A new or unreadable look restarts the run at 1. Looks A, A, A give 1, 2, 3 and
            // return A on the third.
            sameLooks = (now != 0 && now == last) ? sameLooks + 1 : 1;
            last = now;

            if (now != 0 && sameLooks >= 3)
                return now;
        }

        return 0;
    }
}
