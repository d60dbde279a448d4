// Flight paths through the gorge: smooth periodic swings across the floor
// and in height, banked into the turns; keyed at equal arc length so the
// speed along the path stays even.
//
// The camera's flyer keeps to the middle height of the gorge: seen from the
// wandering chase eye it then stands against the walls and the sky, where
// lower down a downward look fills the frame with floor and higher up an
// upward look shows sky alone. The flock flies the gorge the other way round,
// well above the chase eye's reach, so that the camera meets it head-on three
// times as often as it would overtake it.
#include "tools/canyon/CameraPath.h"

#include "tools/common/Noise.h"
#include "tools/common/TextWriter.h"

#include <cmath>

namespace gen
{
const char* CameraBoneName(int bone)
{
    static const char* const s_Names[] = {"ClassicCamera", "PteroCamera", "Ptero"};
    return s_Names[bone];
}

V3 EulerFromAxes(const V3& x, const V3& y, const V3& z)
{
    // R = Rz * Ry * Rx: element 2 = -sin(ry), 6 = sin(rx)cos(ry), 10 = cos(rx)cos(ry),
    // 1 = cos(ry)sin(rz), 0 = cos(ry)cos(rz).
    double sy = -Clamp(x.z, -1.0, 1.0);
    double ry = std::asin(sy);
    if (std::fabs(sy) > 0.99999)
        return V3(std::atan2(y.x * sy, y.y), ry, 0.0);
    return V3(std::atan2(y.z, z.z), ry, std::atan2(x.y, x.x));
}

namespace
{
struct SPathShape
{
    double lateralFrac;  // of the floor half-width
    int lateralWaves;
    double lateralPhase;
    double height;       // above the floor
    double heightSwing;
    int heightWaves;
    double heightPhase;
    double direction;    // +1 along the centre line, -1 against it
};

V3 PathPoint(const CCanyon& c, const SPathShape& sh, double s)
{
    double L = c.LoopLength();
    V3 centre = c.CentreAt(s);
    V3 t = c.TangentAt(s);
    V3 side(-t.y, t.x, 0);
    double wf = c.FloorHalfWidth(s);
    double lat = sh.lateralFrac * wf * std::sin(2 * Pi * sh.lateralWaves * s / L + sh.lateralPhase);
    double h = sh.height + sh.heightSwing * std::sin(2 * Pi * sh.heightWaves * s / L + sh.heightPhase)
             + 0.3 * sh.heightSwing * std::sin(2 * Pi * (2 * sh.heightWaves + 3) * s / L + 2 * sh.heightPhase);
    return V3(centre.x + side.x * lat, centre.y + side.y * lat, centre.z + h);
}

// Frame of a flyer at s: heading the way it flies, banked into the turn.
void FlyerAxes(const CCanyon& c, const SPathShape& sh, double s, V3* heading, V3* up, V3* left)
{
    const double ds = 60.0 * sh.direction;
    V3 a = PathPoint(c, sh, s - ds), b = PathPoint(c, sh, s), d = PathPoint(c, sh, s + ds);
    V3 f = Normalize(d - a);
    // Sideways acceleration (per unit arc length squared) gives the bank.
    V3 acc = (d - b * 2 + a) * (1.0 / (ds * ds));
    V3 flatLeft = Normalize(Cross(V3(0, 0, 1), f));
    double bank = Clamp(Dot(acc, flatLeft) * 900.0, -0.55, 0.55);
    V3 u0 = Normalize(Cross(f, flatLeft));
    V3 u = Normalize(u0 * std::cos(bank) + flatLeft * std::sin(bank));
    *heading = f;
    *up = u;
    *left = Normalize(Cross(u, f));
}
}

SCameraRecording BuildCameraRecording(const CCanyon& canyon, int frames)
{
    SCameraRecording rec;
    const double L = canyon.LoopLength();
    CRandom rnd(canyon.Seed() * 6151u + 3u);
    SPathShape chase = {0.22, 7, rnd.Range(0, 2 * Pi), 480.0, 90.0, 4, rnd.Range(0, 2 * Pi), 1.0};
    SPathShape flock = {0.26, 5, rnd.Range(0, 2 * Pi), 950.0, 80.0, 3, rnd.Range(0, 2 * Pi), -1.0};
    for (auto& k : rec.keys)
        k.resize(frames);
    for (int i = 0; i < frames; ++i)
    {
        double s = L * i / frames;
        // Classic camera: a little behind and above the camera's flyer, looking past it.
        {
            V3 eye = PathPoint(canyon, chase, s - 170.0) + V3(0, 0, 30);
            V3 look = PathPoint(canyon, chase, s + 120.0);
            V3 f, u, l;
            FlyerAxes(canyon, chase, s - 170.0, &f, &u, &l);
            V3 fwd = Normalize(look - eye);
            V3 xAxis = -fwd;
            V3 yAxis = Normalize(Cross(u, xAxis));
            V3 zAxis = Cross(xAxis, yAxis);
            rec.keys[0][i].pos = eye;
            rec.keys[0][i].rot = EulerFromAxes(xAxis, yAxis, zAxis);
        }
        for (int b = 1; b < 3; ++b)
        {
            const SPathShape& sh = b == 1 ? chase : flock;
            const double sb = sh.direction > 0 ? s : L - s;
            V3 f, u, l;
            FlyerAxes(canyon, sh, sb, &f, &u, &l);
            rec.keys[b][i].pos = PathPoint(canyon, sh, sb);
            rec.keys[b][i].rot = EulerFromAxes(l, u, f);
        }
    }
    return rec;
}

std::string WriteSequenceText(const SCameraRecording& rec)
{
    CTextWriter w;
    w.Line("bones {");
    for (int b = 0; b < SCameraRecording::BoneCount; ++b)
    {
        w.Int(b);
        w.Word(CameraBoneName(b));
        w.Int(-1);
        w.EndLine();
    }
    w.Line("}");
    WriteAnimationBlock(w, rec.Frames(), SCameraRecording::BoneCount,
                        [&](int f, int b) -> const SBoneKey& { return rec.keys[b][f]; }, 3, 6);
    return w.Take();
}

void WriteAnimationBlock(CTextWriter& w, int frames, int bones, const std::function<const SBoneKey&(int, int)>& key,
                         int posDecimals, int rotDecimals)
{
    w.Line("animation {");
    for (int f = 0; f < frames; ++f)
    {
        w.Word("frame");
        w.Int(f);
        w.Word("{");
        w.EndLine();
        for (int b = 0; b < bones; ++b)
        {
            const SBoneKey& k = key(f, b);
            w.Reals(k.pos, posDecimals);
            w.Reals(k.rot, rotDecimals);
            w.EndLine();
        }
        w.Line("}");
    }
    w.Line("}");
}
}
