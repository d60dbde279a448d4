// A services object for scene-object tests: hands out real 1 x 1 textures
// (one colour per name) and records what was asked of it; its clock, model
// manager and main-display flag are plain fields. Needs a current GL context.
#pragma once

#include "core/ISys.h"

#include <GL/gl.h>
#include <map>
#include <set>
#include <string>
#include <vector>

class CTestSys final : public ISys
{
public:
    struct SRequest
    {
        std::string m_Name;
        bool m_bMipmaps;
    };

    double GetTime() override { return m_dTime; }
    double GetFilteredTime() override { return m_dTime; }
    double GetFrameTime() override { return 0; }
    double GetFilteredFrameTime() override { return 0; }
    CModelManager* GetModelManager() override { return m_pModels; }
    bool IsMainScreen() override { return m_bMainScreen; }

    // A white texture unless a colour was given for the name; 0 for names
    // marked missing.
    unsigned int GetTexture(const char* name, bool mipmaps) override
    {
        m_Requests.push_back({name, mipmaps});
        if (m_Missing.count(name))
            return 0;
        auto found = m_Textures.find(name);
        if (found != m_Textures.end())
            return found->second;
        unsigned int rgba = m_Colours.count(name) ? m_Colours[name] : 0xffffffffu;
        const unsigned char texel[4] = {static_cast<unsigned char>(rgba >> 24), static_cast<unsigned char>(rgba >> 16),
                                        static_cast<unsigned char>(rgba >> 8), static_cast<unsigned char>(rgba)};
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        m_Textures[name] = texture;
        return texture;
    }

    const SRequest* Find(const std::string& name) const
    {
        for (const SRequest& r : m_Requests)
            if (r.m_Name == name)
                return &r;
        return nullptr;
    }

    double m_dTime = 0;
    CModelManager* m_pModels = nullptr;
    bool m_bMainScreen = true;
    std::set<std::string> m_Missing;
    std::map<std::string, unsigned int> m_Colours;  // 0xRRGGBBAA
    std::map<std::string, unsigned int> m_Textures;
    std::vector<SRequest> m_Requests;
};

