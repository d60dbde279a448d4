// Starting, running and stopping the saver for one view.
#include "core/ScreenSaver.h"

#include "core/Drawer.h"
#include "sound/AmbientSound.h"

#include <new>

CScreenSaver::~CScreenSaver()
{
    Done();
}

bool CScreenSaver::Init(const SCONFIG* config)
{
    m_pDrawer = new CDrawer();
    m_pDrawer->SetShareGroup(m_pShareGroup);
    // Sound runs before the scene loads, so that the scene can create sounds.
    if (config && SaverPlaysSound(*config))
    {
        m_bSound = true;
        AmbientSound.Init();
        AmbientSound.SetVolume((float)config->m_nSoundVolume / 100.0f);
    }
    // A scene that fails to load shows the error picture; the saver still
    // runs. Memory running out while it loads is such a failure too.
    try
    {
        m_pDrawer->Init(config);
    }
    catch (const std::bad_alloc&)
    {
        m_pDrawer->Done();
    }
    return true;
}

void CScreenSaver::Draw()
{
    // Without the memory for a frame (the error picture's texture, say), the
    // frame is not drawn and the next one tries again.
    try
    {
        if (m_pDrawer)
            m_pDrawer->Draw();
    }
    catch (const std::bad_alloc&)
    {
    }
    AmbientSound.Update();
}

void CScreenSaver::Done()
{
    // The layer is process-wide, and only the saver that started it shuts
    // it down: a view that goes while the main display's view runs on (a
    // monitor unplugged) leaves that view its sound.
    if (m_bSound)
        AmbientSound.Done();
    m_bSound = false;
    if (m_pDrawer)
    {
        m_pDrawer->Done();
        delete m_pDrawer;
        m_pDrawer = nullptr;
    }
}
