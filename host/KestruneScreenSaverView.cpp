// The saver view's lifecycle: creation, resize, start, frame, stop.
#include "host/KestruneScreenSaverView.h"

#include "host/Bundle.h"
#include "host/ScreenSaverDefaults.h"
#include "resources/PackReader.h"

#include <GL/gl.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
int TruncateTo32(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}
}  // namespace

KestruneScreenSaverView::KestruneScreenSaverView(const SViewTarget& target)
    : ScreenSaverView(target), glView(nullptr), isMainScreen(false), m_pOverrides(nullptr)
{
}

KestruneScreenSaverView::~KestruneScreenSaverView()
{
    if (settings.m_pScreenBuf)
    {
        std::free(settings.m_pScreenBuf);
        settings.m_pScreenBuf = nullptr;
    }
    delete glView;
    glView = nullptr;
}

bool KestruneScreenSaverView::initWithFrame(const SRect& frame, bool isPreview)
{
    // Exactly the origin: even (0, 1) is another display.
    isMainScreen = frame.x == 0 && frame.y == 0;
    if (!ScreenSaverView::initWithFrame(frame, isPreview))
        return false;

    glView = COpenGLView::Create(target(), static_cast<int>(frame.width), static_cast<int>(frame.height));
    if (!glView)
    {
        std::fprintf(stderr, "Couldn't initialize OpenGL view.\n");
        return false;
    }
    setUpOpenGL();

    // A context's viewport starts at its drawable's size.
    glView->makeCurrentContext();
    glView->setSwapInterval(1);
    glView->clearCurrentContext();

    setAnimationTimeInterval(1.0 / 30.0);
    return true;
}

void KestruneScreenSaverView::setUpOpenGL()
{
    // Every view reopens the process-wide pack; without one the scene shows
    // the error picture.
    std::string path = CBundle::mainBundle().pathForResource("media", "dat");
    CPackReader::Init(path.empty() ? nullptr : path.c_str());
}

void KestruneScreenSaverView::setFrameSize(double width, double height)
{
    ScreenSaverView::setFrameSize(width, height);
    glView->setFrameSize(width, height);
    glView->makeCurrentContext();
    glViewport(0, 0, static_cast<int>(width), static_cast<int>(height));
    glView->update();
}

void KestruneScreenSaverView::startAnimation()
{
    ScreenSaverView::startAnimation();
    glView->makeCurrentContext();
    readDefaults();
    settings.m_bPreview = isPreview();
    settings.m_bMainScreen = isMainScreen;
    m_Saver.Init(&settings);
    // The first two frames are drawn at once.
    animateOneFrame();
    animateOneFrame();
}

void KestruneScreenSaverView::animateOneFrame()
{
    glView->makeCurrentContext();
    m_Saver.Draw();
    glFlush();
    glView->flushBuffer();
}

void KestruneScreenSaverView::stopAnimation()
{
    glView->makeCurrentContext();
    m_Saver.Done();
    ScreenSaverView::stopAnimation();
}

void KestruneScreenSaverView::readDefaults()
{
    ScreenSaverDefaults defaults =
        ScreenSaverDefaults::defaultsForModuleWithName(CBundle::mainBundle().bundleIdentifier());
    settings.Reset();
    // Without "SoundVolume" the store holds no preferences; with it, both
    // keys are read, and a missing "EnableSounds" reads as 0.
    if (defaults.hasObjectForKey(g_Settings[0].m_pKey))
        for (size_t i = 0; i < g_nSettings; ++i)
            settings.*(g_Settings[i].m_pField) = TruncateTo32(defaults.integerForKey(g_Settings[i].m_pKey));
    if (m_pOverrides)
        m_pOverrides->Apply(settings);
}

void KestruneScreenSaverView::writeDefaults()
{
    ScreenSaverDefaults defaults =
        ScreenSaverDefaults::defaultsForModuleWithName(CBundle::mainBundle().bundleIdentifier());
    for (size_t i = 0; i < g_nSettings; ++i)
        defaults.setInteger(settings.*(g_Settings[i].m_pField), g_Settings[i].m_pKey);
    defaults.synchronize();
}
