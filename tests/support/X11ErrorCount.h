#pragma once

// Xlib's error handler and I/O error handler are one each per process, and in
// a plug-in host they are the host's: Xlib's default error handler exits, and
// so does GTK 2's (Ardour's toolkit); GTK 3's ignores errors on displays it did
// not open. A test that shows the plug-in in a real window
// installs this in their place, as a host would, and expects the plug-in to
// have caused nothing that reaches it. Kept apart from the tests so Xlib's
// macros never meet JUCE or GoogleTest.
#include <string>

namespace x11test
{
    class XErrorCount
    {
    public:
        // Installs the counting handlers; the destructor puts back what was
        // there. One at a time.
        XErrorCount();
        ~XErrorCount();

        XErrorCount (const XErrorCount&) = delete;
        XErrorCount& operator= (const XErrorCount&) = delete;

        // Xlib hands a connection's errors to the handler only when it reads
        // that connection: errors caused by the last requests the framework
        // sent (closing a window, say) reach the handler only after a round
        // trip on the framework's own connection. Makes one (XSync) on the
        // Display given as void*, so that the tests, which include JUCE,
        // never include Xlib: every request sent on it before has had its
        // error, if any, counted when it returns. Nothing for no display.
        void roundTrip (void* display) const;

        // The number of the last request sent on that Display, 0 for none:
        // taken before and after a teardown, it tells which requests the
        // teardown made there.
        static unsigned long lastRequestSent (void* display);

        // Errors that reached the handler, apart from the framework's own
        // lookups of window-manager atoms that a bare X server lacks (see
        // frameworkAtomErrors).
        int errors() const;

        // Errors of one request (its major opcode: 12 ConfigureWindow, 15
        // QueryTree...), counted as errors() counts.
        int errorsOfRequest (int request) const;

        // The framework names a few window-manager atoms on its windows that
        // only a window manager makes; under a bare Xvfb a request naming one
        // fails with BadAtom. Counted here, apart, by request.
        int frameworkAtomErrors() const;

        // Every error that reached the handler, a line each: the request,
        // the error and the resource it named.
        std::string describe() const;

        // An I/O error (a lost connection) never returns: Xlib ends the
        // process after the handler. The handler prints this, then aborts.
        static constexpr const char* ioErrorMessage = "X I/O error handler called: the connection to the X server was lost";
    };
}
