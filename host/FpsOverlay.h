// CFpsOverlay: what -fps shows in the corner of a view: the frames per
// second and the CPU load of the process (user plus system time over wall
// time, 100% being one core), measured over about a second and drawn in
// screen space after the saver's frame.
#pragma once

#include <string>

class CFpsOverlay
{
public:
    CFpsOverlay();
    // Counts the frame just drawn and draws the overlay on it into a
    // viewport of that size, leaving the OpenGL state as it found it.
    void Draw(int width, int height);
    // The two lines as shown, "FPS: 30.0" and "CPU: 12%" (empty until
    // the first measurement is complete).
    const std::string& FpsText() const { return m_FpsText; }
    const std::string& CpuText() const { return m_CpuText; }

private:
    void _Measure();

    double m_dWindowStart;  // wall clock at the start of the measurement
    double m_dCpuStart;     // process CPU seconds then
    int m_nFrames;
    std::string m_FpsText;
    std::string m_CpuText;
};
