// bench-wayland: figures of the Wayland host on a private headless sway with
// two 320x240 outputs (the second at scale 2), for one or more builds of the
// program side by side, interleaved, medians:
//   - a key pressed 0.4 s after the start: seconds from the start to the end;
//   - the first output's longest time between two frames while the other
//     outputs' scenes load (from the program's own KESTRUNE_DEBUG_VIEWS line,
//     where the build has it);
//   - a window on a hidden workspace: CPU seconds and wake-ups (context
//     switches of all its threads) per second.
// Usage: bench-wayland [PROGRAM...] (default: the kestrune beside it);
// KESTRUNE_BENCH_ROUNDS (default 7), KESTRUNE_BENCH_CORES (taskset list,
// default 2,3) for the programs, KESTRUNE_BENCH_OUTPUTS (default 2; more are
// 320x240 at scale 1; with three or more, sway's workspace 3 lies on the
// third output and the hidden-window figure does not hold).
#include "support/ChildProcess.h"
#include "support/KestruneProgram.h"
#include "support/TempDir.h"
#include "wayland/SwayCompositor.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// CPU seconds and context switches of the process and all its threads.
void Usage(int pid, double& cpu, double& switches)
{
    cpu = switches = 0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close != std::string::npos)
    {
        std::istringstream fields(text.substr(close + 2));
        std::string f;
        for (int i = 3; i <= 15 && fields >> f; ++i)
            if (i == 14 || i == 15)
                cpu += std::stod(f) / 100.0;  // utime, stime in clock ticks
    }
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    while (dirent* e = dir ? readdir(dir) : nullptr)
    {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream status(tasks + "/" + e->d_name + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.find("voluntary_ctxt_switches:") != std::string::npos)
                switches += std::stod(line.substr(line.find(':') + 1));
    }
    if (dir)
        closedir(dir);
}

class CBench
{
public:
    CBench()
        : m_Sway({"output HEADLESS-1 mode 320x240 position 0 0",
                  "output HEADLESS-2 mode 320x240 position 320 0 scale 2"})
    {
        std::ofstream(m_Dir.Path() + "/alsoft.conf")
            << "[general]\ndrivers=wave\n[wave]\nfile=" << m_Dir.Path() << "/sound.wav\n";
        const char* cores = std::getenv("KESTRUNE_BENCH_CORES");
        m_Cores = cores && *cores ? cores : "2,3";
    }
    bool Ok()
    {
        const char* outputs = std::getenv("KESTRUNE_BENCH_OUTPUTS");
        m_nOutputs = std::max(2, outputs && *outputs ? std::atoi(outputs) : 2);
        for (int i = 1; i < m_nOutputs; ++i)
            if (m_Sway.Swaymsg("create_output") != 0)
                return false;
        return m_Sway.Ok();
    }

    std::unique_ptr<CChildProcess> Run(const std::string& program, const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"taskset", "-c", m_Cores, program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<std::string> env = m_Sway.ClientEnv();
        env.insert(env.end(), {"KESTRUNE_DEBUG_VIEWS=1", "XDG_CONFIG_HOME=" + m_Dir.Path(),
                               "ALSOFT_CONF=" + m_Dir.Path() + "/alsoft.conf", "ALSOFT_DRIVERS=", "LP_NUM_THREADS=2"});
        return std::unique_ptr<CChildProcess>(new CChildProcess(all, env));
    }

    // Seconds from the start to the end, for a key 0.4 s after the start.
    double KeyAtStart(const std::string& program)
    {
        CChildProcess key({"wtype", "-s", "700", "x"}, m_Sway.ClientEnv());
        usleep(300000);
        const double begin = CChildProcess::Now();
        auto saver = Run(program, {"--fullscreen"});
        const int status = saver->Wait(10);
        key.Wait(10);
        return status == 0 ? CChildProcess::Now() - begin : 10.0;
    }

    // The first view's longest gap while the second loads; -1 when the build
    // does not tell.
    double GapWhileLoading(const std::string& program)
    {
        auto saver = Run(program, {"--fullscreen"});
        saver->WaitForStderr("view " + std::to_string(m_nOutputs - 1) + " placed", 30);
        usleep(500000);
        saver->Signal(SIGTERM);
        saver->Wait(10);
        std::smatch m;
        const std::string err = saver->Stderr();
        if (std::getenv("KESTRUNE_BENCH_VERBOSE"))
            std::fputs(err.c_str(), stderr);
        if (std::regex_search(err, m, std::regex("view 0 drew with gaps of at most (\\S+) s")))
            return std::stod(m[1]);
        return -1;
    }

    // CPU seconds and wake-ups per second of a window on a hidden workspace.
    void Hidden(const std::string& program, double& cpu, double& wakes)
    {
        m_Sway.Swaymsg("workspace 1");
        auto saver = Run(program, {"--size", "200x150"});
        saver->WaitForStderr("view 0 placed", 30);
        usleep(500000);
        m_Sway.Swaymsg("workspace 3");
        usleep(2000000);
        double cpu0, sw0, cpu1, sw1;
        Usage(saver->Pid(), cpu0, sw0);
        const double begin = CChildProcess::Now();
        usleep(5000000);
        Usage(saver->Pid(), cpu1, sw1);
        const double seconds = CChildProcess::Now() - begin;
        cpu = (cpu1 - cpu0) / seconds;
        wakes = (sw1 - sw0) / seconds;
        m_Sway.Swaymsg("workspace 1");
        saver->Signal(SIGTERM);
        saver->Wait(10);
    }

private:
    CTempDir m_Dir;
    CSwayCompositor m_Sway;
    std::string m_Cores;
    int m_nOutputs = 2;
};
}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> programs(argv + 1, argv + argc);
    if (programs.empty())
        programs.push_back(KestruneProgram());
    const char* roundsText = std::getenv("KESTRUNE_BENCH_ROUNDS");
    const int rounds = roundsText && *roundsText ? std::atoi(roundsText) : 7;
    CBench bench;
    if (!bench.Ok())
    {
        std::fputs("bench-wayland: sway did not start\n", stderr);
        return 1;
    }
    std::map<std::string, std::vector<double>> key, gap, cpu, wakes;
    for (int r = 0; r < rounds; ++r)
        for (const std::string& p : programs)
        {
            key[p].push_back(bench.KeyAtStart(p));
            gap[p].push_back(bench.GapWhileLoading(p));
            double c = 0, w = 0;
            bench.Hidden(p, c, w);
            cpu[p].push_back(c);
            wakes[p].push_back(w);
            std::fprintf(stderr, "round %d %s: key %.2f s, gap %.3f s, hidden %.4f CPU s/s %.1f wake-ups/s\n", r,
                         p.c_str(), key[p].back(), gap[p].back(), c, w);
        }
    for (const std::string& p : programs)
        std::printf("%s: key at 0.4 s ends it %.2f s after the start; the other view's longest gap %.3f s; "
                    "hidden window %.4f CPU s/s, %.1f wake-ups/s (medians of %d)\n",
                    p.c_str(), Median(key[p]), Median(gap[p]), Median(cpu[p]), Median(wakes[p]), rounds);
    return 0;
}
