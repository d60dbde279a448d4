// The base of the tests that let a real screen-saver program run the saver:
// those programs refuse to run their hacks as root, or should not, so they
// run as the unprivileged user "nobody", on a copy of the program and the
// pack in a folder that user can read, with a home of its own. OpenAL Soft
// is pointed at its wave-file backend (ALSOFT_CONF, and ~/.alsoftrc for the
// programs that pass no such variable on), so the process that holds
// out/sound.wav open is the one that plays sound.
#pragma once

#include "support/ChildProcess.h"
#include "support/TextLines.h"

#include "support/KestruneProgram.h"
#include "support/TempDir.h"
#include "x11/XvfbServer.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

inline bool OnPath(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

class CNobodySaverTest : public ::testing::Test
{
protected:
    // Skips the test unless it runs as root, the user nobody exists and the
    // programs are installed.
    void SetUpFor(const std::vector<std::string>& programs)
    {
        const passwd* nobody = getpwnam("nobody");
        std::string missing;
        for (const std::string& p : programs)
            if (!OnPath(p))
                missing += " " + p;
        if (getuid() != 0 || !nobody || !OnPath("runuser") || !missing.empty())
            GTEST_SKIP() << "needs root, the user nobody and runuser; missing:" << missing;
        m_nUid = nobody->pw_uid;
        m_nGid = nobody->pw_gid;
        const std::string& d = m_Dir.Path();
        chmod(d.c_str(), 0755);
        const std::string bin = KestruneProgram().substr(0, KestruneProgram().rfind('/') + 1);
        for (const char* file : {"kestrune", "media.dat"})
            ASSERT_EQ(std::system(("cp '" + bin + file + "' '" + d + "/'").c_str()), 0);
        for (const char* folder : {"/home", "/out"})
            MakeNobodysFolder(d + folder, 0755);
        const std::string wave = "[general]\ndrivers=wave\n[wave]\nfile=" + d + "/out/sound.wav\n";
        std::ofstream(d + "/alsoft.conf") << wave;
        std::ofstream(d + "/home/.alsoftrc") << wave;
    }
    void MakeNobodysFolder(const std::string& path, mode_t mode)
    {
        mkdir(path.c_str(), mode);
        ASSERT_EQ(chown(path.c_str(), m_nUid, m_nGid), 0) << path;
    }
    // A new Xvfb (its root window black) for the programs.
    void StartServer(const std::vector<std::string>& screens)
    {
        m_pServer.reset(new CXvfbServer(screens, false));
        ASSERT_TRUE(m_pServer->Ok()) << m_pServer->Stderr();
    }
    // A command as nobody, with only the environment it needs, the
    // variables of m_Env and the extra ones.
    std::vector<std::string> AsNobody(const std::vector<std::string>& command,
                                      const std::vector<std::string>& extra = {}) const
    {
        std::vector<std::string> args = {"runuser", "-u", "nobody", "--", "env", "-i",
                                         "PATH=" + m_Dir.Path() + ":/usr/bin:/bin", "HOME=" + m_Dir.Path() + "/home",
                                         "KESTRUNE_DEBUG_VIEWS=1", "ALSOFT_CONF=" + m_Dir.Path() + "/alsoft.conf"};
        if (m_pServer)
            args.push_back("DISPLAY=" + m_pServer->Display());
        args.insert(args.end(), m_Env.begin(), m_Env.end());
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), command.begin(), command.end());
        return args;
    }
    // The running copies of the program.
    std::vector<pid_t> SaverProcesses() const
    {
        std::vector<pid_t> found;
        DIR* proc = opendir("/proc");
        while (dirent* e = proc ? readdir(proc) : nullptr)
        {
            const std::string pid = e->d_name;
            if (pid.find_first_not_of("0123456789") != std::string::npos)
                continue;
            char exe[4096] = {};
            if (readlink(("/proc/" + pid + "/exe").c_str(), exe, sizeof(exe) - 1) > 0 &&
                std::string(exe) == m_Dir.Path() + "/kestrune")
                found.push_back(static_cast<pid_t>(std::stoi(pid)));
        }
        if (proc)
            closedir(proc);
        return found;
    }
    // Waits (at most the seconds given) until count copies run; their ids.
    std::vector<pid_t> WaitForSavers(size_t count, double seconds) const
    {
        const double end = CChildProcess::Now() + seconds;
        while (SaverProcesses().size() != count && CChildProcess::Now() < end)
            usleep(50 * 1000);
        return SaverProcesses();
    }
    // How many running copies hold the wave file open.
    int ProcessesWritingSound() const
    {
        int writers = 0;
        for (pid_t pid : SaverProcesses())
        {
            const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
            DIR* fds = opendir(fdDir.c_str());
            bool writes = false;
            while (dirent* f = fds ? readdir(fds) : nullptr)
            {
                char target[4096] = {};
                if (readlink((fdDir + "/" + f->d_name).c_str(), target, sizeof(target) - 1) > 0 &&
                    std::string(target) == m_Dir.Path() + "/out/sound.wav")
                    writes = true;
            }
            if (fds)
                closedir(fds);
            writers += writes;
        }
        return writers;
    }
    // The share of a screen's pixels that are lit, and of those that are
    // sky (blue over red) and rock or sand (red over blue).
    struct SPicture
    {
        double m_dLit = 0, m_dSky = 0, m_dGround = 0;
    };
    SPicture Picture(int screen, int x0 = 0, int x1 = -1) const
    {
        SPicture picture;
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        if (!m_pServer->Screenshot(screen, pixels, width, height))
            return picture;
        if (x1 < 0)
            x1 = width;
        double n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const uint32_t p = pixels[size_t(y) * width + x];
                const int r = (p >> 16) & 255, b = p & 255;
                n += 1;
                picture.m_dLit += p != 0;
                picture.m_dSky += b > r + 40;
                picture.m_dGround += r > b + 20;
            }
        if (n > 0)
        {
            picture.m_dLit /= n;
            picture.m_dSky /= n;
            picture.m_dGround /= n;
        }
        return picture;
    }
    // A picture of the flight: lit all over, and sky or canyon in a good
    // part of it (over a whole lap at least a quarter, whichever way the
    // camera looks; the error picture is three quarters black).
    static void ExpectCanyon(const SPicture& picture)
    {
        EXPECT_GT(picture.m_dLit, 0.95) << "the screen is black in part";
        EXPECT_GT(picture.m_dSky + picture.m_dGround, 0.15) << "neither sky nor canyon";
    }

    CTempDir m_Dir;
    std::vector<std::string> m_Env;
    uid_t m_nUid = 0;
    gid_t m_nGid = 0;
    std::unique_ptr<CXvfbServer> m_pServer;
};
