#pragma once

// Xlib's error handler and I/O error handler are one each per process, and in
// a plug-in host they are the host's: GTK's treats an X error it did not expect
// as fatal, Xlib's own exits. A test that shows the plug-in in a real window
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
