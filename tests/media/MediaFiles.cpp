// Parsing and queries for the media tests.
#include "media/MediaFiles.h"

#include "resources/PackReader.h"
#include "resources/Tokenizer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace mediatest
{
// Reads text entries out of the media pack, parses them into parallel arrays and answers height
// queries over the resulting mesh. The pack is opened before Entry fetches a text, which then goes
// to ParseTerrain or ParseSequence. Both parsers pull tokens one at a time from a single
// forward-moving tokenizer, so each token has to be used before the next is fetched. CHeightQuery
// sorts a parsed mesh's faces into a grid once, and each query then tests only the faces listed in
// one cell.
std::string ShippedPack()
{
    return KESTRUNE_MEDIA_PACK;
}

std::string Tool()
{
    return KESTRUNE_MEDIA_TOOL;
}

bool OpenShippedPack()
{
    // The static keeps the first result, so a failed opening is remembered and not retried.
    static bool s_bOpen = CPackReader::Init(ShippedPack().c_str());
    return s_bOpen;
}

std::string Entry(const char* name)
{
    std::unique_ptr<IData> d = CPackReader::LoadData(name);
    if (!d)
        return std::string();
    // The explicit size keeps any zero bytes in the data. An entry of no length looks the same to
    // the caller as a missing one.
    return std::string(reinterpret_cast<const char*>(d->GetData()), static_cast<size_t>(d->GetSize()));
}

namespace
{
using TTok = TSimpleTokenizer<256u>;

bool Is(const TTok& t, const char* word) { return strcasecmp(t.Token(), word) == 0; }

// Reads n more tokens into out; false when the text ends first.
bool Take(TTok& t, int n, std::vector<std::string>* out)
{
    // Clearing first makes index 0 the first token of this call; after a failure out holds the
    // tokens read so far.
    out->clear();
    for (int i = 0; i < n; ++i)
    {
        if (!t.GetToken())
            return false;
        out->push_back(t.Token());
    }
    return true;
}
}

// Walks the text for section names and reads each section up to its closing brace. Results are
// appended to out, so it should start empty, and a false return leaves in it whatever was parsed
// before the failure.
bool ParseTerrain(const std::string& text, STerrainFile* out)
{
    TTok t(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()));
    std::vector<std::string> v;
    while (t.GetToken())
    {
        // The section is noted in flags now because the next GetToken replaces the word.
        bool shaders = Is(t, "shaders"), shadows = Is(t, "shadows"), vertices = Is(t, "vertices");
        bool faces = Is(t, "faces"), shadowFaces = Is(t, "shadowfaces");
        // Other blocks need no brace matching: their words and braces are dropped here one by one.
        if (!(shaders || shadows || vertices || faces || shadowFaces))
            continue;
        if (!t.GetToken() || !Is(t, "{"))
            return false;
        // Counts shadowfaces entries, which carry no face number and belong to faces by position.
        int n = 0;
        for (;;)
        {
            if (!t.GetToken())
                return false;
            if (Is(t, "}"))
                break;
            if (shaders || shadows)
            {
                // The current token, the first of the entry, is dropped; only the second is kept,
                // so list order alone gives the index.
                if (!Take(t, 1, &v))
                    return false;
                (shaders ? out->shaders : out->shadows).push_back(v[0]);
            }
            else if (vertices)
            {
                // x is already the current token and has to be converted before Take moves on. The
                // eight that follow complete the entry: y, z, three for the normal, two texture
                // coordinates and the bone.
                float x = static_cast<float>(std::atof(t.Token()));
                if (!Take(t, 8, &v))
                    return false;
                auto f = [&](int i) { return static_cast<float>(std::atof(v[i].c_str())); };
                out->positions.push_back(math::vector(x, f(0), f(1)));
                out->normals.push_back(math::vector(f(2), f(3), f(4)));
                out->us.push_back(f(5));
                out->vs.push_back(f(6));
                out->vertexBones.push_back(std::atoi(v[7].c_str()));
            }
            else if (faces)
            {
                // Tile and shadow keep their defaults until a shadowfaces section fills them in.
                STerrainFile::SFace f;
                f.v[0] = std::atoi(t.Token());
                if (!Take(t, 3, &v))
                    return false;
                f.v[1] = std::atoi(v[0].c_str());
                f.v[2] = std::atoi(v[1].c_str());
                f.shader = std::atoi(v[2].c_str());
                out->faces.push_back(f);
            }
            else
            {
                int tx = std::atoi(t.Token());
                if (!Take(t, 2, &v))
                    return false;
                // Entries attach only to faces already read, so the faces section has to come
                // first. Surplus entries are still counted, which lets a caller compare
                // shadowFaceEntries with the number of faces.
                if (n < static_cast<int>(out->faces.size()))
                {
                    out->faces[n].tileX = tx;
                    out->faces[n].tileY = std::atoi(v[0].c_str());
                    out->faces[n].shadow = std::atoi(v[1].c_str());
                }
                ++n;
            }
        }
        out->sawShaders |= shaders;
        out->sawShadows |= shadows;
        out->sawVertices |= vertices;
        out->sawFaces |= faces;
        if (shadowFaces)
        {
            out->sawShadowFaces = true;
            out->shadowFaceEntries = n;
        }
    }
    return true;
}

// Needs both a bones and an animation block, in either order, and appends to out as it reads. The
// number of rows in a frame is not compared with the number of bones.
bool ParseSequence(const std::string& text, SSequenceFile* out)
{
    TTok t(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()));
    std::vector<std::string> v;
    bool bones = false, anim = false;
    // Testing the flags before GetToken ends the reading once both blocks are complete; later text
    // is not looked at.
    while (!(bones && anim) && t.GetToken())
    {
        if (Is(t, "bones"))
        {
            if (!t.GetToken() || !Is(t, "{"))
                return false;
            for (;;)
            {
                if (!t.GetToken())
                    return false;
                if (Is(t, "}"))
                    break;
                // As with shaders, the leading token is dropped, leaving the name and the parent.
                if (!Take(t, 2, &v))
                    return false;
                out->bones.push_back(v[0]);
                out->parents.push_back(std::atoi(v[1].c_str()));
            }
            bones = true;
        }
        else if (Is(t, "animation"))
        {
            if (!t.GetToken() || !Is(t, "{"))
                return false;
            for (;;)
            {
                if (!t.GetToken())
                    return false;
                if (Is(t, "}"))
                    break;
                // The first GetToken passes over the token after "frame" and the second fetches
                // the brace. Frames are therefore stored in file order, whatever that token says.
                if (!Is(t, "frame") || !t.GetToken() || !t.GetToken() || !Is(t, "{"))
                    return false;
                out->pos.emplace_back();
                out->rot.emplace_back();
                for (;;)
                {
                    if (!t.GetToken())
                        return false;
                    if (Is(t, "}"))
                        break;
                    // Six numbers a bone: three of position, then three of rotation.
                    float x = static_cast<float>(std::atof(t.Token()));
                    if (!Take(t, 5, &v))
                        return false;
                    auto f = [&](int i) { return static_cast<float>(std::atof(v[i].c_str())); };
                    out->pos.back().push_back(math::vector(x, f(0), f(1)));
                    out->rot.back().push_back(math::vector(f(2), f(3), f(4)));
                }
            }
            anim = true;
        }
    }
    return bones && anim;
}

// Keeps a reference to t, so the mesh has to outlive the query and its faces and positions must
// stay unchanged after the grid is built.
CHeightQuery::CHeightQuery(const STerrainFile& t) : m_T(t)
{
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (const math::vector& p : t.positions)
    {
        minX = std::fmin(minX, p.x);
        minY = std::fmin(minY, p.y);
        maxX = std::fmax(maxX, p.x);
        maxY = std::fmax(maxY, p.y);
    }
    m_nCells = 256;
    m_fMinX = minX;
    m_fMinY = minY;
    // Cells are square, sized by the longer side. The small addition keeps the largest coordinate
    // inside the last cell and the size above zero: a side of 25600 gives cells of 100.001, so the
    // far edge falls in cell 255, not 256.
    m_fCell = std::fmax(maxX - minX, maxY - minY) / m_nCells + 1e-3f;
    m_Cells.assign(static_cast<size_t>(m_nCells) * m_nCells, {});
    for (size_t f = 0; f < t.faces.size(); ++f)
    {
        const math::vector* c[3] = {&t.positions[t.faces[f].v[0]], &t.positions[t.faces[f].v[1]], &t.positions[t.faces[f].v[2]]};
        int x0 = static_cast<int>((std::fmin(std::fmin(c[0]->x, c[1]->x), c[2]->x) - minX) / m_fCell);
        int x1 = static_cast<int>((std::fmax(std::fmax(c[0]->x, c[1]->x), c[2]->x) - minX) / m_fCell);
        int y0 = static_cast<int>((std::fmin(std::fmin(c[0]->y, c[1]->y), c[2]->y) - minY) / m_fCell);
        int y1 = static_cast<int>((std::fmax(std::fmax(c[0]->y, c[1]->y), c[2]->y) - minY) / m_fCell);
        // A face is listed in every cell its bounding box touches, so a query never has to look at
        // neighbouring cells.
        for (int y = y0; y <= y1 && y < m_nCells; ++y)
            for (int x = x0; x <= x1 && x < m_nCells; ++x)
                m_Cells[static_cast<size_t>(y) * m_nCells + x].push_back(static_cast<int>(f));
    }
}

bool CHeightQuery::Height(float x, float y, float* z) const
{
    return Face(x, y, z) >= 0;
}

int CHeightQuery::Face(float x, float y, float* z) const
{
    int cx = static_cast<int>((x - m_fMinX) / m_fCell), cy = static_cast<int>((y - m_fMinY) / m_fCell);
    // The minimum is compared directly because the cast truncates towards zero: a position half a
    // cell outside would otherwise pass as cell 0.
    if (x < m_fMinX || y < m_fMinY || cx >= m_nCells || cy >= m_nCells)
        return -1;
    for (int f : m_Cells[static_cast<size_t>(cy) * m_nCells + cx])
    {
        const math::vector& a = m_T.positions[m_T.faces[f].v[0]];
        const math::vector& b = m_T.positions[m_T.faces[f].v[1]];
        const math::vector& c = m_T.positions[m_T.faces[f].v[2]];
        // Twice the signed area of the face seen from above. It is zero for a vertical or
        // collapsed face, which has no single height at (x, y).
        double d = (double(b.y) - c.y) * (double(a.x) - c.x) + (double(c.x) - b.x) * (double(a.y) - c.y);
        if (d == 0)
            continue;
        // Weights of the three corners, adding up to 1. Dividing by the signed area makes them
        // independent of winding. For corners (0,0), (10,0), (0,10) and the point (2,3) they are
        // 0.5, 0.2 and 0.3; corner heights 100, 200 and 300 then give 180.
        double l0 = ((double(b.y) - c.y) * (x - c.x) + (double(c.x) - b.x) * (y - c.y)) / d;
        double l1 = ((double(c.y) - a.y) * (x - c.x) + (double(a.x) - c.x) * (y - c.y)) / d;
        double l2 = 1 - l0 - l1;
        // The slight negative tolerance keeps rounding from losing a point on a shared edge. Where
        // several faces accept the point, the one earliest in the file wins.
        const double eps = -1e-6;
        if (l0 >= eps && l1 >= eps && l2 >= eps)
        {
            *z = static_cast<float>(l0 * a.z + l1 * b.z + l2 * c.z);
            return f;
        }
    }
    return -1;
}
}
