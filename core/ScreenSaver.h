// CScreenSaver: the small front object that a host view owns and calls at
// start, at every frame and at stop. It creates and destroys the director.
#pragma once

#include "core/Config.h"

class CDrawer;
class CShareGroup;

// Whether a saver started with these settings plays sound: only in the main
// display's view, never in the preview, and only with sounds enabled.
inline bool SaverPlaysSound(const SCONFIG& config)
{
    return !config.m_bPreview && config.m_bMainScreen && config.m_nEnableSounds != 0;
}

class CScreenSaver
{
public:
    CScreenSaver() : m_pDrawer(nullptr), m_bSound(false) {}
    ~CScreenSaver();
    CScreenSaver(const CScreenSaver&) = delete;
    CScreenSaver& operator=(const CScreenSaver&) = delete;

    // The share group of the view's context, handed to every director
    // that Init makes (null: each director keeps its own).
    void SetShareGroup(CShareGroup* group) { m_pShareGroup = group; }
    bool Init(const SCONFIG* config);
    void Draw();
    void Done();

    CDrawer* Drawer() const { return m_pDrawer; }

private:
    CDrawer* m_pDrawer;
    bool m_bSound;  // this saver started the process-wide sound
    CShareGroup* m_pShareGroup = nullptr;
};
