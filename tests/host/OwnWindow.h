// A window of a test's own on screen 0 of an X display, white, 160 x 120 at
// (10, 10), made with a visual that can render OpenGL but lacks a depth
// buffer or double buffering. Kept in a file of its own: X's macros clash
// with GoogleTest's.
#pragma once

#include <string>

enum EVisualLack
{
    kLackDepth,
    kLackDoubleBuffer,
};

class COwnWindow
{
public:
    COwnWindow(const std::string& display, EVisualLack lack);
    ~COwnWindow();
    COwnWindow(const COwnWindow&) = delete;
    COwnWindow& operator=(const COwnWindow&) = delete;
    // 0 when the display has no such visual.
    unsigned long Id() const { return m_nWindow; }

private:
    void* m_pDisplay;
    unsigned long m_nWindow;
};
