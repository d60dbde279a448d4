// The -fps overlay: measurement once a second, text in the lower-left corner
// on a dark box so that it stays readable over bright sky.
#include "host/FpsOverlay.h"

#include "host/BitmapFont.h"

#include <GL/gl.h>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace
{
// Counts frames and turns them into two text lines about once a second, then draws the latest
// lines over the finished frame. Each Draw first passes through _Measure, which closes the
// measuring window when it is long enough and starts the next one at the same instant, so no time
// falls between windows. Between measurements the old texts stay on screen.
const double kMeasureSeconds = 1.0;

// The monotonic clock keeps a change of the system time from stretching a window or making it
// negative.
double WallSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// User and system time of the whole process, all threads together, so the load can exceed 100% on
// several cores.
double CpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
}  // namespace

CFpsOverlay::CFpsOverlay() : m_dWindowStart(WallSeconds()), m_dCpuStart(CpuSeconds()), m_nFrames(0) {}

void CFpsOverlay::_Measure()
{
    ++m_nFrames;
    const double now = WallSeconds();
    // Dividing by the real elapsed time, not by the nominal second, keeps late frames from skewing
    // the result: 60 frames in 1.2 s give 50.0, and 0.3 CPU seconds in that time give 25%.
    const double elapsed = now - m_dWindowStart;
    if (elapsed < kMeasureSeconds)
        return;
    const double cpu = CpuSeconds();
    char text[32];
    std::snprintf(text, sizeof(text), "FPS: %.1f", m_nFrames / elapsed);
    m_FpsText = text;
    std::snprintf(text, sizeof(text), "CPU: %.0f%%", 100.0 * (cpu - m_dCpuStart) / elapsed);
    m_CpuText = text;
    m_dWindowStart = now;
    m_dCpuStart = cpu;
    m_nFrames = 0;
}

void CFpsOverlay::Draw(int width, int height)
{
    // Runs before the early return, so frames count even while there is nothing to show yet.
    _Measure();
    if (m_FpsText.empty() || width <= 0 || height <= 0)
        return;
    // Font pixels grow with the view, so that the text stays readable on
    // large screens and fits a small preview.
    const float scale = height >= 600 ? 3.0f : height >= 240 ? 2.0f : 1.0f;
    const float margin = 4.0f * scale;
    const float lineHeight = (font::kGlyphHeight + 3) * scale;
    const int longest = font::TextWidth(m_FpsText.size() > m_CpuText.size() ? m_FpsText : m_CpuText);
    const float boxWidth = longest * scale + 2 * margin;
    const float boxHeight = 2 * lineHeight + margin;
    // With y growing downward, this leaves one margin between the box and the bottom edge.
    const float top = static_cast<float>(height) - boxHeight - margin;

    // The attribute stack saves the matrix mode, viewport and active texture unit but not the
    // matrices, so those are pushed separately.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);  // y grows downward
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    // The scene may leave texturing on in any unit.
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // Counting down leaves unit 0 active for the drawing that follows.
    for (GLint unit = units - 1; unit >= 0; --unit)
    {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glDisable(GL_TEXTURE_2D);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glColor4f(0.0f, 0.0f, 0.0f, 0.6f);
    glBegin(GL_QUADS);
    glVertex2f(margin, top);
    glVertex2f(margin, top + boxHeight);
    glVertex2f(margin + boxWidth, top + boxHeight);
    glVertex2f(margin + boxWidth, top);
    glEnd();
    glColor4f(1.0f, 1.0f, 0.6f, 1.0f);
    font::DrawText(m_FpsText, 2 * margin, top + margin, scale);
    font::DrawText(m_CpuText, 2 * margin, top + margin + lineHeight, scale);

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}
