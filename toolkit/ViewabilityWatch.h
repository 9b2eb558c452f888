#pragma once

#include <functional>
#include <memory>
#include <string>

namespace juce
{
    class Component;
}

namespace qw
{

/** Tells whether a component's native window can be seen at all.

    A host may hide a plug-in window instead of closing its editor, or
    unmap the window it embeds the editor in. On X11 the framework takes no
    notice: the editor goes on painting into a window nobody can see. An
    animation asks this before each repaint and keeps the repaint for later
    while the answer is no.

    On X11 the watch keeps its own connection to the X server, through XCB,
    and listens there for the window and every window above it being mapped,
    unmapped, reparented or destroyed. The server also sends it every move,
    resize and restack of those windows, and keeps what the watch leaves
    unread without limit, so the owner calls readPending() on every tick,
    including ticks with nothing to paint: that only reads, and sends
    nothing. A question costs a look at the connection's queue and, only
    after a change to the chain of windows, a round trip for each window up
    the chain and one more. Whatever the server answers (a window gone, any
    other error, the connection lost) stays with the watch and never reaches
    the process's Xlib error handlers, which are the host's. Elsewhere the
    window system itself stops painting hidden windows, and the answer is
    always yes.

    Message thread only.
*/
class ViewabilityWatch
{
public:
    /** Watches windows on the display the framework's own X connection is
        on, whatever $DISPLAY says by the time of the first question (a host
        may change it for a child process). Connects on the first question. */
    ViewabilityWatch();

    /** Watches windows on the X display named as XOpenDisplay names it. */
    explicit ViewabilityWatch (std::string displayName);

    ~ViewabilityWatch();

    ViewabilityWatch (const ViewabilityWatch&) = delete;
    ViewabilityWatch& operator= (const ViewabilityWatch&) = delete;

    /** False only when the component's window is known not to be viewable:
        it or a window above it unmapped, which is also how a minimised
        window is hidden. True when the component has no window, when the
        window is gone, and whenever the answer cannot be had: while there is
        no connection to the X server (one that failed or was lost is tried
        again on a question at least connectRetrySeconds later). After an
        error other than "no such window" the last answer stands until a
        question at least chainRetrySeconds later walks the chain again. */
    bool isViewable (const juce::Component&);

    /** The same for a native window (an X11 Window id) on the watch's
        display. */
    bool isWindowViewable (unsigned long window);

    /** Reads what the server has sent since the last look (events, and the
        errors of earlier requests) and remembers whether the chain changed.
        Sends no request and never connects: cheap enough for every tick. */
    void readPending();

    static constexpr double connectRetrySeconds = 3.0;
    static constexpr double chainRetrySeconds = 1.0;

    //==============================================================================
    /** The requests the watch sends, each naming one window. */
    enum class Request
    {
        listen,        // ChangeWindowAttributes: StructureNotify on
        queryTree,     // QueryTree: the window's parent
        getAttributes, // GetWindowAttributes: the watched window's map state
        stopListening  // ChangeWindowAttributes: no events
    };

    /** For tests only; the product never sets these. */
    struct TestSeams
    {
        /** The clock the retries are timed by, in seconds. */
        std::function<double()> clock;

        /** Called just before each request is sent, with the window it
            names. It may change windows on the server (through a connection
            of its own, synchronised) so that the request meets the change.
            It returns 0 to send the request, or an X error code: the request
            is then not sent, and the watch takes that error as the server's
            answer (at once, also for the listen requests, whose errors would
            otherwise arrive with the events). */
        std::function<int (Request, unsigned long window)> beforeRequest;
    };

    void setTestSeams (TestSeams);

private:
    bool fromFramework = false;
    std::string displayName;
    TestSeams seams;
    double nextConnectAt = 0.0;

    // The name of the display the framework's X connection is on; empty
    // while it has none.
    static std::string frameworkDisplayName();

    double now() const;
    void dropIfLost();

    struct Connection;
    std::unique_ptr<Connection> connection;
};

} // namespace qw
