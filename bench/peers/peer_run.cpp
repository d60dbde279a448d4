// peer_run: runs one GLX program for a fixed time and prints what it cost.
//
//   peer_run NAME WARMUP SECONDS SERVER_PID PRELOAD -- PROGRAM ARGS...
//
// Starts PROGRAM with PRELOAD (the swap counter) in LD_PRELOAD, waits for its
// first buffer swap, lets it run WARMUP seconds, then measures SECONDS:
// CPU time of the program (all its threads) and of the X server, and the
// swaps in that span. Prints one line:
//   NAME cpu_s_per_s cpu_ms_per_frame fps rss_mb peak_rss_mb first_frame_s server_cpu_s_per_s
// The program inherits the caller's CPU affinity (run this under taskset).
#include "SwapStats.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
int64_t NowNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void SleepNs(int64_t ns)
{
    timespec t = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (nanosleep(&t, &t) != 0)
    {
    }
}

// utime + stime of a process, all its threads, in seconds; -1 when gone.
double CpuSeconds(pid_t pid)
{
    if (pid <= 0)
        return -1;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f)
        return -1;
    char line[4096];
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    // The command name may hold spaces: count fields after its closing ')'.
    const char* p = std::strrchr(line, ')');
    if (!p)
        return -1;
    unsigned long long utime = 0, stime = 0;
    int field = 2;
    for (const char* q = p + 1; *q; ++q)
        if (*q == ' ')
        {
            ++field;
            if (field == 14)
                utime = std::strtoull(q + 1, nullptr, 10);
            else if (field == 15)
            {
                stime = std::strtoull(q + 1, nullptr, 10);
                break;
            }
        }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A "VmRSS:" style line of /proc/PID/status, in MB.
double StatusMb(pid_t pid, const char* key)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f)
        return -1;
    char line[256];
    double mb = -1;
    const size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, keyLength) == 0)
            mb = std::strtod(line + keyLength, nullptr) / 1024.0;
    std::fclose(f);
    return mb;
}

void Stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i)
    {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        SleepNs(10000000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}
}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 8 || std::strcmp(argv[6], "--") != 0)
    {
        std::fprintf(stderr, "usage: peer_run NAME WARMUP SECONDS SERVER_PID PRELOAD -- PROGRAM ARGS...\n");
        return 2;
    }
    const char* name = argv[1];
    const double warmup = std::atof(argv[2]);
    const double seconds = std::atof(argv[3]);
    const pid_t server = static_cast<pid_t>(std::atoi(argv[4]));
    const std::string preload = argv[5];

    char statsPath[] = "/tmp/peer_stats_XXXXXX";
    const int fd = mkstemp(statsPath);
    if (fd < 0 || ftruncate(fd, sizeof(SSwapStats)) != 0)
        return 1;
    SSwapStats* stats = static_cast<SSwapStats*>(
        mmap(nullptr, sizeof(SSwapStats), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    close(fd);
    if (stats == MAP_FAILED)
        return 1;
    std::memset(stats, 0, sizeof *stats);

    setenv(KESTRUNE_PEER_STATS_ENV, statsPath, 1);
    const char* old = std::getenv("LD_PRELOAD");
    setenv("LD_PRELOAD", (old && *old ? preload + ":" + old : preload).c_str(), 1);

    const int64_t start = NowNs();
    const pid_t pid = fork();
    if (pid == 0)
    {
        execvp(argv[7], argv + 7);
        _exit(127);
    }
    if (pid < 0)
        return 1;

    // The first frame, within 30 s.
    bool alive = true;
    while (stats->m_nSwaps == 0 && NowNs() - start < 30000000000LL)
    {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
        {
            alive = false;
            break;
        }
        SleepNs(1000000);
    }
    if (!alive || stats->m_nSwaps == 0)
    {
        std::fprintf(stderr, "peer_run: %s showed no frame\n", name);
        if (alive)
            Stop(pid);
        unlink(statsPath);
        return 1;
    }
    const double firstFrame = (stats->m_nFirstSwapNs - start) / 1e9;

    SleepNs(static_cast<int64_t>(warmup * 1e9));
    const int64_t t0 = NowNs();
    const double cpu0 = CpuSeconds(pid), server0 = CpuSeconds(server);
    const int64_t swaps0 = stats->m_nSwaps;
    SleepNs(static_cast<int64_t>(seconds * 1e9));
    const int64_t t1 = NowNs();
    const double cpu1 = CpuSeconds(pid), server1 = CpuSeconds(server);
    const int64_t swaps1 = stats->m_nSwaps;
    const double rss = StatusMb(pid, "VmRSS:"), peak = StatusMb(pid, "VmHWM:");
    Stop(pid);
    unlink(statsPath);
    if (cpu0 < 0 || cpu1 < 0)
    {
        std::fprintf(stderr, "peer_run: %s ended early\n", name);
        return 1;
    }

    const double span = (t1 - t0) / 1e9;
    const double frames = static_cast<double>(swaps1 - swaps0);
    const double cpu = cpu1 - cpu0;
    std::printf("%s %.3f %.2f %.2f %.1f %.1f %.3f %.3f\n", name, cpu / span, frames > 0 ? cpu * 1000.0 / frames : 0.0,
                frames / span, rss, peak, firstFrame, server > 0 ? (server1 - server0) / span : 0.0);
    return 0;
}
