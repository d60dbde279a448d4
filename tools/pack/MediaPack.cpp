// The generation pipeline: canyon, mesh, light, camera path, images, sounds.
#include "tools/pack/MediaPack.h"

#include "tools/canyon/CameraPath.h"
#include "tools/canyon/Canyon.h"
#include "tools/canyon/LightBake.h"
#include "tools/common/Parallel.h"
#include "tools/ptero/PteroModel.h"
#include "tools/sounds/Sounds.h"
#include "tools/canyon/TerrainFile.h"
#include "tools/canyon/TerrainMesh.h"
#include "tools/textures/Textures.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace gen
{
namespace
{
// Times the stages of the pipeline: each Lap reports the time since the previous one, or since
// construction, and starts the next.
class CStopwatch
{
public:
    explicit CStopwatch(bool verbose) : m_bVerbose(verbose), m_Start(std::chrono::steady_clock::now()) {}
    void Lap(const char* what)
    {
        auto now = std::chrono::steady_clock::now();
        if (m_bVerbose)
            std::fprintf(stderr, "%-12s %6.2f s\n", what, std::chrono::duration<double>(now - m_Start).count());
        m_Start = now;
    }

private:
    bool m_bVerbose;
    std::chrono::steady_clock::time_point m_Start;
};

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
}

std::vector<SPackEntry> GenerateMedia(const SMediaOptions& o)
{
    CStopwatch watch(o.verbose);
    std::vector<SPackEntry> entries;
    // The order of the add calls is the order of the entries in the pack.
    auto add = [&](const std::string& name, std::vector<uint8_t> data) { entries.push_back({name, std::move(data)}); };

    CCanyon canyon;
    // Mesh, light and camera path are all derived from this canyon, so it has to be generated
    // before them.
    canyon.Generate(o.seed, o.gridSize);
    watch.Lap("heights");
    STerrainMesh mesh = BuildTerrainMesh(canyon, o.maxFaces);
    watch.Lap("mesh");
    CLightField light;
    light.Build(canyon);
    // The pages are needed twice: the terrain text is written with them, and each one becomes a
    // PNG entry further down.
    SLightPages pages = BakeLightPages(light, mesh);
    watch.Lap("light");
    if (o.verbose)
        std::fprintf(stderr, "terrain: %zu faces, %zu vertices, %zu light pages\n", mesh.faces.size(),
                     mesh.vertices.size(), pages.pages.size());

    add("models/canyon.smd", Bytes(WriteTerrainText(mesh, pages)));
    add("models/camera.ani", Bytes(WriteSequenceText(BuildCameraRecording(canyon, o.frames))));
    const SPteroModel ptero = BuildPtero(o.seed);
    // The texture name written into the model must match the name the skin is stored under in case
    // 14.
    add("models/ptero.smd", Bytes(WritePteroText(ptero, "textures/ptero.jpg")));
    watch.Lap("text");
    if (o.verbose)
        std::fprintf(stderr, "ptero: %zu faces, %zu vertices, %zu bones, %zu frames\n", ptero.faces.size(),
                     ptero.vertices.size(), ptero.bones.size(), ptero.frames.size());

    // Images are independent: encode them in parallel, then add in order.
    const int fixedImages = 15;
    // One slot per image, made up front: each index fills its own slot, so the body needs no lock
    // and the entry order does not depend on which image finishes first.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> images(pages.pages.size() + fixedImages);
    const int d = o.textureDivisor;
    ParallelFor(static_cast<int>(images.size()), [&](int i) {
        // The seed depends on the slot number: with seed 1, slot 2 paints from 9. Renumbering a
        // case therefore changes its picture as well as its place in the pack.
        uint32_t s = o.seed * 7u + static_cast<uint32_t>(i);
        switch (i)
        {
        case 0: images[i] = {"textures/rock.jpg", EncodeJpeg(PaintRock(canyon, s, d))}; break;
        case 1: images[i] = {"textures/scree.jpg", EncodeJpeg(PaintScree(s, d))}; break;
        case 2: images[i] = {"textures/sand.jpg", EncodeJpeg(PaintSand(s, d))}; break;
        case 3: images[i] = {"textures/riverbed.jpg", EncodeJpeg(PaintRiverBed(s, d))}; break;
        case 4: images[i] = {"textures/caprock.jpg", EncodeJpeg(PaintCaprock(s, d))}; break;
        case 5: images[i] = {"textures/details.jpg", EncodeJpeg(PaintDetails(s, d))}; break;
        case 6: images[i] = {"textures/sky.png", EncodePng(PaintSky(s, d))}; break;
        case 7: images[i] = {"textures/fog.tga", EncodeTga(PaintClouds(s, d))}; break;
        // Slots 8 to 12 become f0.jpg to f4.jpg, with the same number choosing the flare.
        case 8: case 9: case 10: case 11: case 12:
            images[i] = {"textures/f" + std::to_string(i - 8) + ".jpg", EncodeJpeg(PaintFlare(i - 8, s, d), 95)};
            break;
        case 13: images[i] = {"textures/err.png", EncodePng(PaintErrorPicture())}; break;
        // Painted from the same model that was written out above, so the skin fits its u/v layout.
        case 14: images[i] = {"textures/ptero.jpg", EncodeJpeg(PaintPteroSkin(ptero, s, d), 90)}; break;
        default:
        {
            // Slots from 15 on are light pages: slot 15 is page 0.
            int p = i - fixedImages;
            SImage img(ShadowPageSize, ShadowPageSize, 3);
            // Replaces the zeroed buffer, so a page must hold ShadowPageSize * ShadowPageSize * 3
            // bytes to agree with the image's dimensions.
            img.pixels = pages.pages[p];
            images[i] = {ShadowPageName(p), EncodePng(img)};
        }
        }
    });
    watch.Lap("images");
    // ParallelFor has joined its threads by now, so the finished images can be moved out.
    for (auto& img : images)
        add(img.first, std::move(img.second));

    add("sound/fly8bit.wav", EncodeWav8(SynthWingBeat(o.seed)));
    // Variants count from 0, file names from 1: variant 0 is cry8bit1.wav.
    for (int v = 0; v < 3; ++v)
        add("sound/cry8bit" + std::to_string(v + 1) + ".wav", EncodeWav8(SynthScreech(v, o.seed)));
    add("sound/wind8bit.wav", EncodeWav8(SynthWind(o.seed)));
    add("sound/ptero8bit.wav", EncodeWav8(SynthCall(0, o.seed)));
    add("sound/ptero8bit2.wav", EncodeWav8(SynthCall(1, o.seed)));
    watch.Lap("sounds");
    return entries;
}

// Rebuilds the canyon and its light without a mesh: each pixel samples height, normal, material
// and light directly, and the flight path is drawn over the result.
std::vector<uint8_t> RenderRelief(const SMediaOptions& o, int size)
{
    CCanyon canyon;
    canyon.Generate(o.seed, o.gridSize);
    CLightField light;
    light.Build(canyon);
    SImage img(size, size, 3);
    // One index is one image row, so threads write separate pixels. They share canyon and light,
    // whose lookups must therefore bear being called from several threads at once.
    ParallelFor(size, [&](int y) {
        for (int x = 0; x < size; ++x)
        {
            // North (+y) up.
            double wx = -CCanyon::Extent + (x + 0.5) * 2 * CCanyon::Extent / size;
            // The 0.5 samples pixel centres: with size 4, row 0 lies at 0.75 * Extent and row 3 at
            // -0.75 * Extent.
            double wy = CCanyon::Extent - (y + 0.5) * 2 * CCanyon::Extent / size;
            V3 p(wx, wy, canyon.HeightAt(wx, wy));
            V3 n = canyon.NormalAt(wx, wy);
            V3 a = MaterialAlbedo(ChooseMaterial(canyon, p, n));
            V3 l = light.Light(p, n);
            // The factor 1.25 brightens the map; Set clamps what rises above 1.
            img.Set(x, y, a.x * l.x * 1.25, a.y * l.y * 1.25, a.z * l.z * 1.25);
        }
    });
    // The camera's flight path.
    SCameraRecording rec = BuildCameraRecording(canyon, o.frames);
    // Runs after the rows are finished, or they would paint over the path. Eight points fill the
    // stretch from one key to the next; k stops at 7/8 because the next key supplies the end
    // point, and the modulo joins the last key to the first.
    for (int f = 0; f < rec.Frames(); ++f)
        for (int k = 0; k < 8; ++k)
        {
            V3 a = rec.keys[1][f].pos, b = rec.keys[1][(f + 1) % rec.Frames()].pos;
            V3 p = Lerp(a, b, k / 8.0);
            // Inverts the pixel-to-world mapping above: x = 0 falls in column 512 of 1024.
            int px = static_cast<int>((p.x + CCanyon::Extent) / (2 * CCanyon::Extent) * size);
            int py = static_cast<int>((CCanyon::Extent - p.y) / (2 * CCanyon::Extent) * size);
            // A point exactly on the east edge gives px == size, one past the last column, and the
            // path may leave the map; Set must not get such positions.
            if (px >= 0 && py >= 0 && px < size && py < size)
                img.Set(px, py, 0.35, 0.75, 1.0);
        }
    return EncodePng(img);
}
}
