// Windows of a test's own on screen 0 of an X display. Kept in a file of
// their own: X's macros clash with GoogleTest's.
#pragma once

#include <string>

enum EVisualLack
{
    kLackDepth,
    kLackDoubleBuffer,
};

// White, 160 x 120 at (10, 10), made with a visual that can render OpenGL
// but lacks a depth buffer or double buffering.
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

// A plain grey window of the default visual, mapped at once, above the
// windows before it: to cover the saver's window, or to be one the saver
// borrows. A child of parent, or of the root window.
class CPlainWindow
{
public:
    CPlainWindow(const std::string& display, int x, int y, int width, int height, unsigned long parent = 0);
    ~CPlainWindow();
    CPlainWindow(const CPlainWindow&) = delete;
    CPlainWindow& operator=(const CPlainWindow&) = delete;
    unsigned long Id() const { return m_nWindow; }
    void Map();
    void Unmap();

private:
    void* m_pDisplay;
    unsigned long m_nWindow;
};
