#pragma once

#include <functional>

namespace juce
{
    class Component;
}

namespace qw
{

/** Hands the keys back to the host when a part of the editor that was used
    with them (the about panel) closes.

    A plug-in's window sits inside its host's top-level window, and the host
    keeps the X input focus on a window of its own there, where its shortcuts
    work. The about panel takes the focus into the plug-in's window; when it
    closes, nothing of the editor wants keys any more. Where the keys go is
    chosen from the window tree as it is then, as a window manager chooses,
    never from a window noted earlier (which may be another application's by
    now, or the host's top-level itself):

    - the top-level that holds the plug-in's window (the one a window manager
      marks with WM_STATE; without one, the root window's child) is asked to
      take the focus (WM_TAKE_FOCUS) when it speaks that protocol: its toolkit
      puts the focus on its own focus window, as GTK 2 does;
    - otherwise the focus goes to the first viewable window inside that
      top-level, nearest it, that the top-level's own client made (never a
      window another client put there, a bridged plug-in's say) and that is
      neither the plug-in's window, nor inside it, nor one of its ancestors
      (with the focus on an ancestor, X gives the keys to the window under
      the pointer, which after a click on Close is the plug-in's);
    - where the top-level has no such window, to the top-level itself: the
      keys then reach the host except while the pointer is over the plug-in.

    Never another top-level's window. Both requests carry the X server's time
    of the click that pressed Close, as the window-manager conventions ask:
    should the user click into another application between this side's look
    at the focus and its request, the server takes the later click and drops
    the older request. A Close pressed otherwise (a key, an accessibility
    press) gives the server's time at the hand-back. Nothing happens unless the X input focus
    is in the plug-in's window when the panel closes: a Close without a click
    (an accessibility press) must leave the focus wherever it is. The
    plug-in's window being a top-level of its own (the standalone), it keeps
    its focus.

    The requests go out on the framework's own X connection as checked XCB
    requests: the host's windows may be gone by then, and their errors end
    here, never in the process's Xlib error handler (in a plug-in, the
    host's). Without libX11-xcb nothing is done; elsewhere than X11 the
    window system does it itself.

    Message thread only.
*/
struct HostFocus
{
    /** How Close was pressed: by the pointer, whose button release is the X
        event being handled as the hand-back runs, or otherwise. */
    enum class Press { pointer, other };

    /** From now on notes the X server's time of each button release the
        framework's connection reads, for giveBack to hand it on. Call it
        once the component's window exists, before the press (when the about
        panel opens). The first call on a connection hooks Xlib's conversion
        of button releases and property changes on it (a wire-to-event
        procedure, chained to the one before it); the framework's own
        connection, nobody else's. */
    static void noteInputTimes (const juce::Component& component);

    static void giveBack (const juce::Component& component, Press press);

    /** Tests only: run between the look at the focus and the requests that
        hand it on, where another application's click may come in a session;
        empty otherwise. */
    static std::function<void()> afterTheLook;
};

} // namespace qw
