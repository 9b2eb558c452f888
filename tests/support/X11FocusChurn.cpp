#include "X11FocusChurn.h"

#include <X11/Xlib.h>

namespace x11test
{
    FocusChurn::FocusChurn()
    {
        // This connection is used by the churn's thread alone.
        display = XOpenDisplay (nullptr);

        if (display != nullptr)
            thread = std::thread ([this] { run(); });
    }

    FocusChurn::~FocusChurn()
    {
        if (display == nullptr)
            return;

        stopping = true;
        thread.join();
        XCloseDisplay (static_cast<Display*> (display));
    }

    void FocusChurn::run()
    {
        auto* d = static_cast<Display*> (display);
        const auto root = DefaultRootWindow (d);

        XSetWindowAttributes frameAttributes {};
        frameAttributes.override_redirect = True;

        while (! stopping)
        {
            const auto frame = XCreateWindow (d, root, 0, 0, 100, 100, 0, CopyFromParent, InputOutput, nullptr /* CopyFromParent */,
                                              CWOverrideRedirect, &frameAttributes);
            const auto middle = XCreateSimpleWindow (d, frame, 0, 0, 80, 80, 0, 0, 0);
            const auto inner = XCreateSimpleWindow (d, middle, 0, 0, 60, 60, 0, 0, 0);
            XMapWindow (d, inner);
            XMapWindow (d, middle);
            XMapWindow (d, frame);

            // Mapped in order before this, so the innermost is viewable. The
            // round trip keeps the focus there for a moment: sent together,
            // the server would move it and destroy its window at once.
            XSetInputFocus (d, inner, RevertToParent, CurrentTime);
            XSync (d, False);

            XDestroyWindow (d, frame);
            XSync (d, False);
            ++roundsDone;
        }
    }
}
