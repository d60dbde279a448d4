// SCONFIG: the settings record that the host view fills and the core copies.
#pragma once

struct SCONFIG
{
    int m_nEnableSounds;      // non-zero: sound may play (persisted)
    int m_nSoundVolume;       // master volume in percent (persisted)
    int m_nClassicCamera;     // non-zero: ride "ClassicCamera"; zero: chase camera
    int m_nVelocity;          // speed along the camera path
    int m_nFog;               // non-zero: distance fog and the fog ring
    int m_nUseDesktopBitmap;  // read by nobody; Reset leaves it alone
    int m_nBatteryFrameRate;  // frames per second at most on battery (persisted; the host's)
    int m_nStartAfter;        // minutes without input before the idle daemon starts the saver (persisted)
    bool m_bPreview;          // the view is a preview thumbnail
    bool m_bMainScreen;       // the view is on the main display
    char* m_pScreenBuf;       // malloc'd buffer owned by the holder; unused

    SCONFIG() : m_nUseDesktopBitmap(0), m_pScreenBuf(nullptr) { Reset(); }

    void Reset()
    {
        m_nEnableSounds = 1;
        m_nSoundVolume = 30;
        m_nClassicCamera = 0;
        m_nVelocity = 30;
        m_nFog = 1;
        m_nBatteryFrameRate = 15;
        m_nStartAfter = 10;
        m_bPreview = false;
        m_bMainScreen = true;
    }
};
