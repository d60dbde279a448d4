// Small real packs of images for the director's tests: images made in
// memory and written into encrypted zip files, opened in place of the scene
// pack (which the fixtures put back).
#pragma once

#include "ScenePack.h"
#include "resources/PackReader.h"

#include "support/ImageFiles.h"
#include "support/TestPack.h"

#include <memory>
#include <string>

namespace scenepack
{
inline std::string Bytes(const testimg::TBytes& b)
{
    return std::string(b.begin(), b.end());
}

// A 2x2 RGB PNG: top row red, green; bottom row blue, white.
inline std::string ErrorPicture()
{
    return Bytes(testimg::Png(2, 2, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
}

// A plain 4x4 PNG of one colour.
inline std::string PlainPng(unsigned char r, unsigned char g, unsigned char b)
{
    testimg::TBytes pixels;
    for (int i = 0; i < 16; ++i)
        pixels.insert(pixels.end(), {r, g, b});
    return Bytes(testimg::Png(4, 4, PNG_COLOR_TYPE_RGB, 8, pixels));
}

// A 2x2 32-bit TGA that is fully transparent: a cloud layer that adds nothing.
inline std::string ClearTga()
{
    return Bytes(testimg::Tga(2, 2, 2, 32, true, testimg::TBytes(16, 0)));
}

// Builds the pack and opens it as the process-wide pack; null on failure.
// withCanyon adds the scene pack's canyon and camera path, so that a
// director can initialise.
inline std::unique_ptr<CTestPack> Open(std::vector<STestPackEntry> entries, bool withCanyon = false)
{
    if (withCanyon)
    {
        entries.push_back({"models/canyon.smd", SceneCanyonText()});
        entries.push_back({"models/ptero.smd", ScenePteroText()});
        entries.push_back({"models/camera.ani", SceneCameraText()});
    }
    std::unique_ptr<CTestPack> pack(new CTestPack(entries));
    if (!pack->Ok() || !CPackReader::Init(pack->Path().c_str()))
        return nullptr;
    return pack;
}
}  // namespace scenepack
