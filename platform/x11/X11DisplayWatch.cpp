// Ending the process when the X server goes away.
#include "platform/x11/X11DisplayWatch.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
volatile sig_atomic_t g_nDisplayFd = -1;
const char kMessage[] = "kestrune: the display closed\n";

// _exit, not exit: the GL driver's and the sound library's exit handlers
// would talk to a server that is gone.
[[noreturn]] void EndRun()
{
    ssize_t written = write(2, kMessage, sizeof(kMessage) - 1);
    (void)written;
    _exit(1);
}

int OnIoError(Display*)
{
    EndRun();
}

// SIGIO comes for every change of the connection; only a closed one ends
// the run. POLLRDHUP sees the server's end even behind unread events.
void OnConnectionSignal(int)
{
    const int saved = errno;
    pollfd p = {g_nDisplayFd, POLLRDHUP, 0};
    if (g_nDisplayFd >= 0 && poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
        EndRun();
    errno = saved;
}
}  // namespace

void WatchDisplay(Display* display)
{
    XSetIOErrorHandler(OnIoError);
    g_nDisplayFd = ConnectionNumber(display);
    struct sigaction action = {};
    action.sa_handler = OnConnectionSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a signal for mere events interrupts nothing
    sigaction(SIGIO, &action, nullptr);
    fcntl(g_nDisplayFd, F_SETOWN, getpid());
    SetDisplaySignals(true);
}

void SetDisplaySignals(bool on)
{
    if (g_nDisplayFd < 0)
        return;
    const int flags = fcntl(g_nDisplayFd, F_GETFL);
    if (flags < 0)
        return;
    fcntl(g_nDisplayFd, F_SETFL, on ? (flags | O_ASYNC) : (flags & ~O_ASYNC));
    // A server that went before the signals were on sent none.
    if (on)
        OnConnectionSignal(SIGIO);
}
