/*
 * Records X protocol errors from every Xlib connection in the process while an XErrorCount lives.
 * Its constructor clears the shared record and installs the handlers, and its destructor puts back
 * the ones it replaced. All errors go into one mutex-guarded list, which the counting and
 * describing calls read. BadAtom errors on property requests that name atom 0 are counted apart as
 * the framework's own. A lost connection prints a message and aborts the process.
 */
#include "X11ErrorCount.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace x11test
{
    namespace
    {
        // One error as Xlib reported it: the major and minor request codes, the error code, and
        // the resource id the failing request named.
        struct Seen
        {
            int request, minor, error;
            unsigned long resource;
        };

        // Xlib may call the handler on any thread that uses a connection.
        std::mutex lock;
        // Cleared only when an XErrorCount is made, so it keeps growing until the next one is
        // made.
        std::vector<Seen> seen;
        XErrorHandler previousError = nullptr;
        XIOErrorHandler previousIOError = nullptr;

        // Returning 0 lets Xlib carry on after the error is recorded, instead of the default
        // handler ending the process.
        int countError (Display*, XErrorEvent* event)
        {
            const std::lock_guard<std::mutex> hold (lock);
            seen.push_back ({ event->request_code, event->minor_code, event->error_code, event->resourceid });
            return 0;
        }

        // Xlib exits the process if an I/O error handler returns, so this one prints the test's
        // message first and then aborts.
        int failOnIOError (Display*)
        {
            std::fprintf (stderr, "%s\n", XErrorCount::ioErrorMessage);
            std::fflush (stderr);
            std::abort();
        }

        // The framework looks its window-manager atoms up without making
        // them; where no window manager made one, the lookup gives None, and
        // the framework's property requests on its own windows that name it
        // fail with BadAtom for atom 0.
        bool isFrameworkAtomLookup (const Seen& s)
        {
            // Resource 0 is the atom None, so only requests naming no atom match. A BadAtom for
            // any real atom still counts as an ordinary error.
            return s.error == BadAtom && s.resource == 0 && (s.request == X_ChangeProperty || s.request == X_GetProperty);
        }

        const char* requestName (int request)
        {
            // Any request not listed prints as "request", with its numeric code shown beside it in
            // describe.
            switch (request)
            {
                case X_ChangeWindowAttributes: return "ChangeWindowAttributes";
                case X_GetWindowAttributes:    return "GetWindowAttributes";
                case X_DestroyWindow:          return "DestroyWindow";
                case X_ReparentWindow:         return "ReparentWindow";
                case X_MapWindow:              return "MapWindow";
                case X_UnmapWindow:            return "UnmapWindow";
                case X_ConfigureWindow:        return "ConfigureWindow";
                case X_QueryTree:              return "QueryTree";
                case X_ChangeProperty:         return "ChangeProperty";
                case X_GetProperty:            return "GetProperty";
                case X_SendEvent:              return "SendEvent";
                case X_SetInputFocus:          return "SetInputFocus";
                case X_TranslateCoords:        return "TranslateCoordinates";
                default:                       return "request";
            }
        }
    }

    XErrorCount::XErrorCount()
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            seen.clear();
        }

        // The replaced handlers are kept so the destructor can restore them.
        previousError = XSetErrorHandler (countError);
        previousIOError = XSetIOErrorHandler (failOnIOError);
    }

    XErrorCount::~XErrorCount()
    {
        XSetErrorHandler (previousError);
        XSetIOErrorHandler (previousIOError);
    }

    namespace
    {
        // True counts only the framework's atom-lookup errors, and false counts everything else.
        int countSeen (bool frameworkAtomLookups)
        {
            const std::lock_guard<std::mutex> hold (lock);
            int n = 0;
            for (const auto& s : seen)
                n += isFrameworkAtomLookup (s) == frameworkAtomLookups ? 1 : 0;
            return n;
        }
    }

    // XSync makes the server answer every request sent so far, so their errors reach the handler
    // before a count is read. A null display does nothing.
    void XErrorCount::roundTrip (void* display) const
    {
        if (display != nullptr)
            XSync (static_cast<Display*> (display), False);
    }

    unsigned long XErrorCount::lastRequestSent (void* display)
    {
        // NextRequest is the serial the next request will get, so one less is the serial of the
        // last request sent. A null display gives 0.
        return display != nullptr ? NextRequest (static_cast<Display*> (display)) - 1 : 0;
    }

    int XErrorCount::errors() const
    {
        return countSeen (false);
    }

    // Matches the major code only, so minor variants count together. The framework's atom lookups
    // are left out here too.
    int XErrorCount::errorsOfRequest (int request) const
    {
        const std::lock_guard<std::mutex> hold (lock);
        int n = 0;
        for (const auto& s : seen)
            n += s.request == request && ! isFrameworkAtomLookup (s) ? 1 : 0;
        return n;
    }

    int XErrorCount::frameworkAtomErrors() const
    {
        return countSeen (true);
    }

    std::string XErrorCount::describe() const
    {
        const std::lock_guard<std::mutex> hold (lock);
        std::string text;

        for (const auto& s : seen)
        {
            char line[200];
            // snprintf cuts a line longer than 199 characters, so a long one may lose its closing
            // newline.
            std::snprintf (line, sizeof (line), "%s (request %d.%d): error %d on 0x%lx%s\n", requestName (s.request),
                           s.request, s.minor, s.error, s.resource,
                           isFrameworkAtomLookup (s) ? " (the framework naming a window-manager atom this server lacks)" : "");
            text += line;
        }

        return text;
    }
}
