// CTerrain::Load over any text, as the second load of a terrain that loaded
// a small canyon first: whatever the outcome, every sorted face points into
// the face list and the draw lists match it, and no single allocation is
// out of proportion to the text; after a success, rays are traced down onto
// and across the mesh.
#include "FuzzSupport.h"
#include "FuzzSys.h"
#include "terrain/Terrain.h"

namespace
{
const char kFirst[] =
    "shaders { 0 rock.jpg } shadows { 0 shadow0.png }\n"
    "vertices {\n0 0 0 0 0 1 0 0 0\n300 0 0 0 0 1 1 0 0\n0 300 0 0 0 1 0 1 0\n}\n"
    "faces { 0 1 2 0 } shadowfaces { 16 40 0 }\n";

void CheckLists(const CTerrain& terrain)
{
    const auto& faces = terrain.Faces();
    const auto& sorted = terrain.SortedFaces();
    FUZZ_CHECK(sorted.empty() || sorted.size() == faces.size());
    for (const CTerrain::SFace* f : sorted)
        FUZZ_CHECK(!faces.empty() && f >= faces.data() && f < faces.data() + faces.size());
    FUZZ_CHECK(terrain.ReadDrawVertices().size() == sorted.size() * 3);
    for (const CTerrain::SBatch& b : terrain.Batches())
        FUZZ_CHECK(b.m_nFirstFace >= 0 && b.m_nFirstFace <= b.m_nLastFace &&
                   b.m_nLastFace < static_cast<int>(sorted.size()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzSys sys;
    CTerrain terrain;
    FUZZ_CHECK(terrain.Load(FuzzBlob(reinterpret_cast<const uint8_t*>(kFirst), sizeof kFirst - 1), &sys));
    FuzzResetLargestAllocation();
    const bool ok = terrain.Load(FuzzBlob(data, size), &sys);
    // A face costs at least 8 bytes of text and 3 draw vertices of 36 bytes
    // each; lists grow by doubling. The drawing cells are a fixed 1 MiB.
    FUZZ_CHECK(FuzzLargestAllocation() <= 32 * size + (1u << 20));
    CheckLists(terrain);
    if (!ok)
    {
        FUZZ_CHECK(terrain.SortedFaces().empty() && terrain.Batches().empty());
        return 0;
    }
    const auto& vertices = terrain.Vertices();
    for (size_t i = 0; i < vertices.size() && i < 8; ++i)
    {
        const math::vector& p = vertices[i * vertices.size() / 8].m_Pos;
        terrain.TraceRay(math::vector(p.x + 0.5f, p.y + 0.5f, p.z + 1000.0f), math::vector(0.0f, 0.0f, -1.0f));
        terrain.TraceRay(math::vector(p.x, p.y, p.z + 1.0f), math::vector(1.0f, 0.7f, 0.1f));
        terrain.TraceRay(math::vector(p.x, p.y, p.z + 1.0f), math::vector(-0.3f, -1.0f, 0.0f));
    }
    return 0;
}
