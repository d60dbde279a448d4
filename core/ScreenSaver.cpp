// Starting, running and stopping the saver for one view.
#include "core/ScreenSaver.h"

#include "core/Drawer.h"

CScreenSaver::~CScreenSaver()
{
    Done();
}

bool CScreenSaver::Init(const SCONFIG* config)
{
    m_pDrawer = new CDrawer();
    // A scene that fails to load shows the error picture; the saver still runs.
    m_pDrawer->Init(config);
    return true;
}

void CScreenSaver::Draw()
{
    if (m_pDrawer)
        m_pDrawer->Draw();
}

void CScreenSaver::Done()
{
    if (m_pDrawer)
    {
        m_pDrawer->Done();
        delete m_pDrawer;
        m_pDrawer = nullptr;
    }
}
