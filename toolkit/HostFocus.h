#pragma once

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
      top-level, nearest it, that is neither the plug-in's window, nor inside it,
      nor one of its ancestors (with the focus on an ancestor, X gives the keys
      to the window under the pointer, which after a click on Close is the
      plug-in's);
    - where the top-level has no such window, to the top-level itself: the
      keys then reach the host except while the pointer is over the plug-in.

    Never another top-level's window. Nothing happens unless the X input focus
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
    static void giveBack (const juce::Component& component);
};

} // namespace qw
