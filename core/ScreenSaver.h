// CScreenSaver: the small front object that a host view owns and calls at
// start, at every frame and at stop. It creates and destroys the director.
#pragma once

#include "core/Config.h"

class CDrawer;

class CScreenSaver
{
public:
    CScreenSaver() : m_pDrawer(nullptr) {}
    ~CScreenSaver();
    CScreenSaver(const CScreenSaver&) = delete;
    CScreenSaver& operator=(const CScreenSaver&) = delete;

    bool Init(const SCONFIG* config);
    void Draw();
    void Done();

    CDrawer* Drawer() const { return m_pDrawer; }

private:
    CDrawer* m_pDrawer;
};
