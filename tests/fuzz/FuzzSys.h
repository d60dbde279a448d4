// The services a loader asks for, in the fuzz build: textures by name (a
// made-up non-zero name, or none for names that begin with '!', so that the
// missing-texture paths are reachable), clocks at zero, no model manager.
#pragma once

#include "core/ISys.h"

#include <cstring>

class CFuzzSys : public ISys
{
public:
    double GetTime() override { return 0.0; }
    double GetFilteredTime() override { return 0.0; }
    double GetFrameTime() override { return 0.0; }
    double GetFilteredFrameTime() override { return 0.0; }
    unsigned int GetTexture(const char* name, bool) override
    {
        if (!name || name[0] == '!')
            return 0;
        return 1u + static_cast<unsigned>(std::strlen(name) % 97);
    }
    CModelManager* GetModelManager() override { return nullptr; }
    bool IsMainScreen() override { return true; }
};
