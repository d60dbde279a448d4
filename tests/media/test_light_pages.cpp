// The light pages as the terrain draws them: the faces of a smooth surface
// carry the same light to the vertices they share, so the canyon does not
// read as a mesh of flat-lit triangles. A faceted bake of the same pack
// (each face one colour) must fail the same measure.
#include "media/LightSpread.h"
#include "media/MediaFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mediatest;

namespace
{
struct SPack
{
    STerrainFile terrain;
    std::vector<SImage> pages;
};

const SPack& Pack()
{
    static SPack s_Pack;
    static bool s_bOk = [] {
        if (!OpenShippedPack() || !ParseTerrain(Entry("models/canyon.smd"), &s_Pack.terrain))
            return false;
        for (const std::string& name : s_Pack.terrain.shadows)
        {
            const std::string bytes = Entry(name.c_str());
            SImage img;
            if (!DecodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), img))
                return false;
            s_Pack.pages.push_back(std::move(img));
        }
        return true;
    }();
    EXPECT_TRUE(s_bOk);
    return s_Pack;
}

bool MeetsGoal(const SLightSpread& s)
{
    return s.median <= 2.0 && s.p90 <= 6.0 && s.over8 <= 0.05;
}

std::string Figures(const SLightSpread& s)
{
    return "median " + std::to_string(s.median) + ", p90 " + std::to_string(s.p90) + ", over 8: " +
           std::to_string(100 * s.over8) + " % of " + std::to_string(s.vertices) + " vertices";
}

// The same pages with every face's texels set to the mean light of its corners.
std::vector<SImage> Faceted(const SPack& pack)
{
    std::vector<SImage> pages = pack.pages;
    for (const STerrainFile::SFace& f : pack.terrain.faces)
    {
        double s[3], t[3];
        FaceShadowTexels(pack.terrain, f, s, t);
        SImage& page = pages[f.shadow];
        double mean[4] = {0, 0, 0, 0};
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < page.m_nChannels; ++c)
                mean[c] += SampleLinear(pack.pages[f.shadow], s[k], t[k], c) / 3;
        const STexelBlock b = FaceTexelBlock(s, t);
        for (int y = std::max(0, b.y0); y <= std::min(page.m_nHeight - 1, b.y1); ++y)
            for (int x = std::max(0, b.x0); x <= std::min(page.m_nWidth - 1, b.x1); ++x)
                for (int c = 0; c < page.m_nChannels; ++c)
                    page.m_Pixels[(static_cast<size_t>(y) * page.m_nWidth + x) * page.m_nChannels + c] =
                        static_cast<unsigned char>(std::lround(mean[c]));
    }
    return pages;
}
}

TEST(LightPages, SmoothSurfacesCarryOneLightAcrossTheirFaces)
{
    const SPack& pack = Pack();
    ASSERT_FALSE(pack.pages.empty());
    const SLightSpread shipped = MeasureLightSpread(pack.terrain, pack.pages);
    RecordProperty("spread", Figures(shipped));
    std::printf("light spread at smooth vertices: %s\n", Figures(shipped).c_str());
    EXPECT_GT(shipped.vertices, static_cast<int>(pack.terrain.positions.size() / 4));
    EXPECT_TRUE(MeetsGoal(shipped)) << Figures(shipped);

    const SLightSpread faceted = MeasureLightSpread(pack.terrain, Faceted(pack));
    std::printf("the same light baked flat per face: %s\n", Figures(faceted).c_str());
    EXPECT_FALSE(MeetsGoal(faceted)) << "a faceted bake passes: " << Figures(faceted);
}
