// The saver view's lifecycle: creation, resize, start, frame, stop; the
// preferences and the settings sheet's logic.
#include "host/KestruneScreenSaverView.h"

#include "core/Drawer.h"
#include "host/Autostart.h"
#include "host/Bundle.h"
#include "host/ErrorPicture.h"
#include "host/FpsOverlay.h"
#include "host/MediaPack.h"
#include "host/ScreenSaverDefaults.h"

#include <GL/gl.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
const char* const kErrorPictureName = "textures/err.png";

int TruncateTo32(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// The sheet's controls come from the table: its one flag is the check box,
// its integers are the sliders in table order (the volume first).
const SSetting& FlagSetting()
{
    for (size_t i = 0; i < g_nSettings; ++i)
        if (g_Settings[i].m_nKind == kSettingFlag)
            return g_Settings[i];
    return g_Settings[0];
}

std::vector<const SSetting*> SliderSettings()
{
    std::vector<const SSetting*> sliders;
    for (size_t i = 0; i < g_nSettings; ++i)
        if (g_Settings[i].m_nKind != kSettingFlag)
            sliders.push_back(&g_Settings[i]);
    return sliders;
}

void SoundCheckAction(void* view)
{
    static_cast<KestruneScreenSaverView*>(view)->soundCheck();
}
void ResetSheetAction(void* view)
{
    static_cast<KestruneScreenSaverView*>(view)->resetSheet();
}
void CloseSheetAction(void* view)
{
    static_cast<KestruneScreenSaverView*>(view)->closeSheet();
}
}  // namespace

KestruneScreenSaverView::KestruneScreenSaverView(const SViewTarget& target)
    : ScreenSaverView(target), glView(nullptr), isMainScreen(false), IBConfigSheet(nullptr),
      m_pSheetBackend(nullptr), m_bSheetSaved(false), m_pOverrides(nullptr), m_pFps(nullptr),
      m_nErrorTexture(0)
{
}

KestruneScreenSaverView::~KestruneScreenSaverView()
{
    if (glView)
    {
        if (isAnimating())
            stopAnimation();
        glView->makeCurrentContext();
        if (m_nErrorTexture)
        {
            GLuint texture = m_nErrorTexture;
            glDeleteTextures(1, &texture);
        }
    }
    if (IBConfigSheet)
        m_pSheetBackend->Destroy(IBConfigSheet);
    if (settings.m_pScreenBuf)
    {
        std::free(settings.m_pScreenBuf);
        settings.m_pScreenBuf = nullptr;
    }
    delete m_pFps;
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
    m_Saver.SetShareGroup(glView->ShareGroup());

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
    m_PackPath = OpenMediaPack();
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
    if (m_pOverrides)
        m_pOverrides->Apply(settings);
    settings.m_bPreview = isPreview();
    settings.m_bMainScreen = isMainScreen;
    m_Saver.Init(&settings);
    _ProvideErrorPicture();
    // The first frames are drawn at once (two unless the host draws them
    // itself), so the first one's duration counts from the loaded scene.
    for (int i = 0; i < m_nFramesAtStart; ++i)
        animateOneFrame();
}

// A one-pixel viewport keeps the scene's own projection and culling: the
// frame draws every object it would draw whole, so every shader it needs gets
// compiled, but it fills one pixel of the back buffer. Nothing is shown; the
// next frame clears that pixel.
void KestruneScreenSaverView::drawUnseenFrame()
{
    glView->makeCurrentContext();
    glPushAttrib(GL_VIEWPORT_BIT);
    glViewport(0, 0, 1, 1);
    m_Saver.Draw();
    glPopAttrib();
}

void KestruneScreenSaverView::_ProvideErrorPicture()
{
    CDrawer* drawer = m_Saver.Drawer();
    if (!drawer || drawer->IsInitialized())
        return;
    ReportSceneNotLoaded(m_PackPath);
    if (drawer->LoadTexture(kErrorPictureName, true))
        return;
    if (!m_nErrorTexture)
        m_nErrorTexture = MakeErrorPictureTexture();
    // Lent, not owned: the view deletes it with its context.
    drawer->RegisterTexture(kErrorPictureName, m_nErrorTexture, 0);
}

void KestruneScreenSaverView::animateOneFrame()
{
    glView->makeCurrentContext();
    m_Saver.Draw();
    if (m_pFps)
        m_pFps->Draw(glView->width(), glView->height());
    glFlush();
    glView->flushBuffer();
}

void KestruneScreenSaverView::stopAnimation()
{
    glView->makeCurrentContext();
    m_Saver.Done();
    ScreenSaverView::stopAnimation();
}

void KestruneScreenSaverView::setShowFps(bool show)
{
    if (show && !m_pFps)
        m_pFps = new CFpsOverlay();
    if (!show)
    {
        delete m_pFps;
        m_pFps = nullptr;
    }
}

void KestruneScreenSaverView::readDefaults()
{
    ScreenSaverDefaults defaults =
        ScreenSaverDefaults::defaultsForModuleWithName(CBundle::mainBundle().bundleIdentifier());
    settings.Reset();
    // Without "SoundVolume" the store holds no sound preferences; with it,
    // both sound keys are read, and a missing "EnableSounds" reads as 0.
    // Later settings are read whenever their key is there.
    const bool stored = defaults.hasObjectForKey(g_Settings[0].m_pKey);
    for (size_t i = 0; i < g_nSettings; ++i)
    {
        const SSetting& s = g_Settings[i];
        if (s.m_bDefaultWhenAbsent ? !defaults.hasObjectForKey(s.m_pKey) : !stored)
            continue;
        int value = TruncateTo32(defaults.integerForKey(s.m_pKey));
        // The file is the user's to edit: a volume of 1000 must not
        // become a gain of 10.
        if (s.m_nKind != kSettingFlag)
            value = value < s.m_nMin ? s.m_nMin : value > s.m_nMax ? s.m_nMax : value;
        settings.*(s.m_pField) = value;
    }
}

bool KestruneScreenSaverView::writeDefaults()
{
    ScreenSaverDefaults defaults =
        ScreenSaverDefaults::defaultsForModuleWithName(CBundle::mainBundle().bundleIdentifier());
    if (IBConfigSheet)
    {
        settings.*(FlagSetting().m_pField) = m_pSheetBackend->State(IBConfigSheet);
        const std::vector<const SSetting*> sliders = SliderSettings();
        for (size_t i = 0; i < sliders.size(); ++i)
            settings.*(sliders[i]->m_pField) = m_pSheetBackend->IntValue(IBConfigSheet, static_cast<int>(i));
    }
    for (size_t i = 0; i < g_nSettings; ++i)
        defaults.setInteger(settings.*(g_Settings[i].m_pField), g_Settings[i].m_pKey);
    return defaults.synchronize();
}

SSheet* KestruneScreenSaverView::configureSheet()
{
    if (IBConfigSheet || !m_pSheetBackend)
        return IBConfigSheet;
    std::vector<SSheetSlider> sliders;
    int minutes = -1;  // the slider of the idle daemon's delay
    for (const SSetting* s : SliderSettings())
    {
        if (s->m_nKind == kSettingMinutes)
            minutes = static_cast<int>(sliders.size());
        sliders.push_back(SSheetSlider{s->m_pLabel, s->m_nMin, s->m_nMax, s->m_nKind == kSettingMinutes ? "min" : ""});
    }
    const SSheetLabels labels = {"Kestrune Settings",
                                 FlagSetting().m_pLabel,
                                 sliders.data(),
                                 static_cast<int>(sliders.size()),
                                 "Start _Kestrune when the computer is idle",
                                 minutes,
                                 "Changes take effect the next time the saver starts."};
    const SSheetActions actions = {this, SoundCheckAction, ResetSheetAction, CloseSheetAction};
    IBConfigSheet = m_pSheetBackend->Load(labels, actions);
    if (!IBConfigSheet)
        return nullptr;
    const std::string version =
        "Kestrune " + CBundle::mainBundle().objectForInfoDictionaryKey("CFBundleVersion");
    m_pSheetBackend->SetVersion(IBConfigSheet, version.c_str());
    m_pSheetBackend->SetAutostartState(IBConfigSheet, AutostartEnabled() ? 1 : 0);
    setDialogValues();
    return IBConfigSheet;
}

void KestruneScreenSaverView::setDialogValues()
{
    m_pSheetBackend->SetState(IBConfigSheet, settings.*(FlagSetting().m_pField) ? 1 : 0);
    const std::vector<const SSetting*> sliders = SliderSettings();
    for (size_t i = 0; i < sliders.size(); ++i)
        m_pSheetBackend->SetIntValue(IBConfigSheet, static_cast<int>(i), settings.*(sliders[i]->m_pField));
    soundCheck();
}

void KestruneScreenSaverView::soundCheck()
{
    m_pSheetBackend->SetVolumeEnabled(IBConfigSheet, m_pSheetBackend->State(IBConfigSheet) != 0);
}

void KestruneScreenSaverView::resetSheet()
{
    settings.Reset();
    setDialogValues();
}

void KestruneScreenSaverView::closeSheet()
{
    m_bSheetSaved = writeDefaults();
    // The daemon's autostart entry follows its check box.
    const bool autostart = m_pSheetBackend->AutostartState(IBConfigSheet) != 0;
    m_AutostartError.clear();
    if (autostart != AutostartEnabled())
        SetAutostart(autostart, RunningProgram(), m_AutostartError);
    m_pSheetBackend->EndSheet(IBConfigSheet);
}
