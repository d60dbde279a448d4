// KestruneScreenSaverView: the saver's view. Owns an OpenGL view covering it,
// opens the pack when created, fills the settings record from the stored
// preferences at every start and drives the saver core: Init at start, Draw
// on every tick, Done at stop, always with its own context current. It also
// owns the settings sheet (configureSheet and its actions), whose controls a
// toolkit backend makes.
#pragma once

#include "core/Config.h"
#include "core/ScreenSaver.h"
#include "host/ConfigureSheet.h"
#include "host/OpenGLView.h"
#include "host/ScreenSaverView.h"
#include "host/Settings.h"

#include <string>

class CFpsOverlay;

class KestruneScreenSaverView : public ScreenSaverView
{
public:
    explicit KestruneScreenSaverView(const SViewTarget& target);
    // Stops a running saver and tears its scene down while the view's
    // context still exists, then deletes the context.
    ~KestruneScreenSaverView() override;

    bool initWithFrame(const SRect& frame, bool isPreview) override;
    void setUpOpenGL();
    void setFrameSize(double width, double height) override;
    void startAnimation() override;
    void animateOneFrame() override;
    void stopAnimation() override;
    void drawRect(const SRect&) override {}

    static bool performGammaFade() { return true; }
    bool hasConfigureSheet() const override { return true; }

    // Store -> settings, a volume outside 0-100 brought to the nearest end.
    void readDefaults();
    // Sheet controls (when the sheet is loaded) -> settings -> store,
    // "SoundVolume" first, then written to disk. False when the file could
    // not be written.
    bool writeDefaults();

    // The settings sheet, built on first use with the version and the
    // settings' values through the sheet backend; null without a backend or
    // when the toolkit cannot make it.
    SSheet* configureSheet();
    // settings -> controls.
    void setDialogValues();
    // The volume control and its label follow the check box.
    void soundCheck();
    // Defaults -> settings -> controls; nothing is stored.
    void resetSheet();
    // writeDefaults, then the sheet ends. There is no cancel.
    void closeSheet();
    // Whether the last closeSheet stored the values.
    bool SheetSaved() const { return m_bSheetSaved; }
    // Why the last closeSheet could not write or remove the idle daemon's
    // autostart entry; "" when it could.
    const std::string& AutostartError() const { return m_AutostartError; }
    void setSheetBackend(const SSheetBackend* backend) { m_pSheetBackend = backend; }
    const SSheetBackend* SheetBackend() const { return m_pSheetBackend; }

    // Values that override the stored ones for this process's runs (not
    // owned). They reach the record at each start and never the store.
    void setSettingOverrides(const SSettingOverrides* overrides) { m_pOverrides = overrides; }
    // Frames startAnimation draws at once (2). A host with several views
    // may take 0 and draw the first frames in its own turns, so that one
    // view's start (a new context compiles its shaders in its first frame)
    // does not hold the others' frames back.
    void setFramesAtStart(int frames) { m_nFramesAtStart = frames; }
    // One frame of the scene drawn into a single pixel and not shown: a new
    // context compiles its shaders at its first frame, and this takes that
    // time apart from the first frame drawn whole. The scene runs on by the
    // frame's time.
    void drawUnseenFrame();
    // -fps: frame rate and CPU load drawn over every frame.
    void setShowFps(bool show);

    const SCONFIG& Settings() const { return settings; }
    SCONFIG& MutableSettings() { return settings; }
    bool IsMainScreen() const { return isMainScreen; }
    COpenGLView* GLView() const { return glView; }
    CScreenSaver& Saver() { return m_Saver; }
    const CFpsOverlay* FpsOverlay() const { return m_pFps; }

private:
    // Lends the built-in error picture to a director whose scene did not
    // load when the pack has no picture of its own.
    void _ProvideErrorPicture();

    COpenGLView* glView;
    SCONFIG settings;
    CScreenSaver m_Saver;
    bool isMainScreen;
    SSheet* IBConfigSheet;
    const SSheetBackend* m_pSheetBackend;
    bool m_bSheetSaved;
    std::string m_AutostartError;
    const SSettingOverrides* m_pOverrides;
    CFpsOverlay* m_pFps;
    unsigned int m_nErrorTexture;  // the built-in picture, made on first need
    std::string m_PackPath;        // the pack this view opened, "" when none
    int m_nFramesAtStart = 2;
};
