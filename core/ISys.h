// ISys: the director's services, the one door from scene objects (terrain,
// models, pterodactyls) to the scene director. Header-only, so those
// libraries use it without linking the core. Slot order is fixed.
#pragma once

class CModelManager;

class ISys
{
public:
    virtual double GetTime() = 0;                                   // raw scene clock
    virtual double GetFilteredTime() = 0;                           // filtered scene clock
    virtual double GetFrameTime() = 0;                              // raw last frame duration
    virtual double GetFilteredFrameTime() = 0;                      // filtered last frame duration
    virtual unsigned int GetTexture(const char* name, bool mipmaps) = 0;  // 0 on failure
    virtual CModelManager* GetModelManager() = 0;
    virtual bool IsMainScreen() = 0;

protected:
    // Nobody deletes through this interface.
    ~ISys() {}
};
