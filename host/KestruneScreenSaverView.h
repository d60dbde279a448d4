// KestruneScreenSaverView: the saver's view. Owns an OpenGL view covering it,
// opens the pack when created, fills the settings record from the stored
// preferences at every start and drives the saver core: Init at start, Draw
// on every tick, Done at stop, always with its own context current.
#pragma once

#include "core/Config.h"
#include "core/ScreenSaver.h"
#include "host/OpenGLView.h"
#include "host/ScreenSaverView.h"
#include "host/Settings.h"

class KestruneScreenSaverView : public ScreenSaverView
{
public:
    explicit KestruneScreenSaverView(const SViewTarget& target);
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

    // Store -> settings; then this run's command-line values, if any.
    void readDefaults();
    // Settings -> store, "SoundVolume" first, then written to disk.
    void writeDefaults();

    // Values that override the stored ones for this process (not owned).
    void setSettingOverrides(const SSettingOverrides* overrides) { m_pOverrides = overrides; }

    const SCONFIG& Settings() const { return settings; }
    SCONFIG& MutableSettings() { return settings; }
    bool IsMainScreen() const { return isMainScreen; }
    COpenGLView* GLView() const { return glView; }
    CScreenSaver& Saver() { return m_Saver; }

private:
    COpenGLView* glView;
    SCONFIG settings;
    CScreenSaver m_Saver;
    bool isMainScreen;
    const SSettingOverrides* m_pOverrides;
};
