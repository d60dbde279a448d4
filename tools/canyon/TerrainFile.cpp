// Terrain text output. Texture coordinates are written as 1 - s and 1 - t:
// the loader flips both back.
#include "tools/canyon/TerrainFile.h"

#include "tools/common/TextWriter.h"

namespace gen
{
// Writes the terrain as one text of five braced sections, in a single pass through a CTextWriter.
// Rows refer to each other by position, counted from zero: a face names its vertices and shader by
// row, and a shadow placement names its page the same way. Reordering one list therefore means
// renumbering whatever points into it.
std::string ShadowPageName(int page)
{
    return "textures/shadow" + std::to_string(page) + ".png";
}

std::string WriteTerrainText(const STerrainMesh& mesh, const SLightPages& light)
{
    CTextWriter w;
    w.Line("shaders {");
    for (int m = 0; m < MatCount; ++m)
    {
        w.Int(m);
        w.Word(MaterialTexture(m));
        w.EndLine();
    }
    w.Line("}");
    w.Line("shadows {");
    for (size_t p = 0; p < light.pages.size(); ++p)
    {
        w.Int(static_cast<long long>(p));
        w.Word(ShadowPageName(static_cast<int>(p)).c_str());
        w.EndLine();
    }
    w.Line("}");
    w.Line("vertices {");
    for (const SMeshVertex& v : mesh.vertices)
    {
        // Heights come in steps of 1/64, which is 0.015625, so they need all six decimals.
        w.Reals(v.pos, 6);
        w.Reals(v.normal, 3);
        w.Real(1.0 - v.s, 5);
        w.Real(1.0 - v.t, 5);
        w.Int(0);
        w.EndLine();
    }
    w.Line("}");
    w.Line("faces {");
    for (const SMeshFace& f : mesh.faces)
    {
        w.Int(f.v[0]);
        w.Int(f.v[1]);
        w.Int(f.v[2]);
        w.Int(f.shader);
        w.EndLine();
    }
    w.Line("}");
    w.Line("shadowfaces {");
    // These rows carry no face number, so light.faces must keep the order of mesh.faces.
    for (const SShadowPlacement& p : light.faces)
    {
        w.Int(p.tileX);
        w.Int(p.tileY);
        w.Int(p.page);
        w.EndLine();
    }
    w.Line("}");
    return w.Take();
}
}
