// A preloaded library that counts the buffer swaps of any GL program (ours
// and the floor swap through GLX, XScreenSaver 6's hacks through EGL) into
// the shared record named by $KESTRUNE_PEER_STATS, so that all of them are
// timed the same way. GLX's and EGL's types are spelled as plain pointers
// and integers here.
#include "SwapStats.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace
{
typedef void (*TGlxSwapBuffers)(void*, unsigned long);
typedef unsigned int (*TEglSwapBuffers)(void*, void*);

// Set while a swap is inside the real call, so that a swap that calls
// another (a GLX wrapper over EGL) counts once.
thread_local bool t_bInSwap = false;

SSwapStats* Stats()
{
    static SSwapStats* s_pStats = nullptr;
    static bool s_bTried = false;
    if (!s_bTried)
    {
        s_bTried = true;
        const char* path = std::getenv(KESTRUNE_PEER_STATS_ENV);
        const int fd = path ? open(path, O_RDWR) : -1;
        if (fd >= 0)
        {
            void* p = mmap(nullptr, sizeof(SSwapStats), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            close(fd);
            if (p != MAP_FAILED)
                s_pStats = static_cast<SSwapStats*>(p);
        }
    }
    return s_pStats;
}
void Count()
{
    SSwapStats* stats = Stats();
    if (!stats)
        return;
    if (stats->m_nSwaps == 0)
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        stats->m_nFirstSwapNs = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    stats->m_nSwaps = stats->m_nSwaps + 1;
}
}  // namespace

extern "C" void glXSwapBuffers(void* display, unsigned long drawable)
{
    static TGlxSwapBuffers s_pReal = reinterpret_cast<TGlxSwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    const bool outer = !t_bInSwap;
    t_bInSwap = true;
    if (s_pReal)
        s_pReal(display, drawable);
    t_bInSwap = !outer;
    if (outer)
        Count();
}

extern "C" unsigned int eglSwapBuffers(void* display, void* surface)
{
    static TEglSwapBuffers s_pReal = reinterpret_cast<TEglSwapBuffers>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
    const bool outer = !t_bInSwap;
    t_bInSwap = true;
    const unsigned int ok = s_pReal ? s_pReal(display, surface) : 0;
    t_bInSwap = !outer;
    if (outer)
        Count();
    return ok;
}
