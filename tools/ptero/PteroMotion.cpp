// The pterosaur's three looping tracks as key frames. Every track is one
// period of smooth periodic functions sampled at 19 points, so its last key
// leads into its first like any two neighbours. The wing joints bend about
// the flex axes the mesh was built around (SPteroBone::hinge); the local
// rotations are composed as matrices and written as Euler angles.
#include "tools/ptero/PteroModel.h"

#include "tools/common/Noise.h"

#include <cmath>

namespace gen
{
namespace
{
double Deg(double d) { return d * Pi / 180.0; }

// A 3x3 rotation by its columns.
struct SRot
{
    V3 c[3] = {V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1)};
    V3 operator*(const V3& v) const { return c[0] * v.x + c[1] * v.y + c[2] * v.z; }
    SRot operator*(const SRot& o) const
    {
        SRot r;
        for (int i = 0; i < 3; ++i)
            r.c[i] = *this * o.c[i];
        return r;
    }
};

SRot AxisAngle(const V3& axis, double a)
{
    V3 k = Normalize(axis);
    SRot r;
    for (int i = 0; i < 3; ++i)
    {
        V3 v = r.c[i];
        r.c[i] = v * std::cos(a) + Cross(k, v) * std::sin(a) + k * (Dot(k, v) * (1 - std::cos(a)));
    }
    return r;
}

// The same rotation seen in the mirror y -> -y.
SRot Mirror(const SRot& m)
{
    SRot r;
    for (int i = 0; i < 3; ++i)
    {
        double s = i == 1 ? -1 : 1;
        r.c[i] = V3(m.c[i].x * s, -m.c[i].y * s, m.c[i].z * s);
    }
    return r;
}

V3 Euler(const SRot& r) { return EulerFromAxes(r.c[0], r.c[1], r.c[2]); }

struct SWingPose
{
    double flap = 0, twist = 0, sweep = 0;       // shoulder: up, leading edge down, tip back
    double elbowFlex = 0, elbowFold = 0;         // about the elbow's flex axis; wrist back
    double wristFlex = 0, wristFold = 0;         // finger up; finger back
    double finger2 = 0, finger3 = 0;             // finger joints, up
    double thigh = 0, shin = 0, foot = 0, spread = 0;  // legs: up, up, up, outward
};

struct SPose
{
    V3 lift;
    double roll = 0, pitch = 0, yaw = 0;  // body: left wing up, nose down, nose left
    double tailPitch = 0, tailYaw = 0;
    double neckPitch[2] = {0, 0}, neckYaw[2] = {0, 0};
    double headRoll = 0, headPitch = 0, headYaw = 0;
    SWingPose side[2];  // left, right
};

// Small differences of gait from the seed.
struct SGait
{
    double look, sway, beat, phase;
    explicit SGait(uint32_t seed)
    {
        CRandom r(seed * 40503u + 5u);
        look = r.Range(0.85, 1.15);
        sway = r.Range(0.85, 1.15);
        beat = r.Range(0.95, 1.05);
        phase = r.Range(-0.3, 0.3);
    }
};

// Wings spread with a slight dihedral, a slow sway, the head looking about.
SPose Glide(double ph, const SGait& g)
{
    const double c = 2 * Pi * ph;
    SPose p;
    p.roll = Deg(1.5) * std::sin(c);
    p.pitch = Deg(0.6) * std::sin(2 * c + 0.5);
    p.lift = V3(0, 0, 0.06 * std::sin(c + 1));
    for (int s = 0; s < 2; ++s)
    {
        SWingPose& w = p.side[s];
        const double o = s == 0 ? 0 : 2.2;
        w.flap = Deg(6) + Deg(2.5) * g.sway * std::sin(c + o);
        w.sweep = Deg(1.5) * std::sin(c + o + 1);
        w.twist = Deg(1) * std::sin(c + o);
        w.wristFlex = Deg(-1.5) + Deg(2) * g.sway * std::sin(c + o - 0.7);
        w.finger2 = Deg(1.5) * std::sin(c + o - 1.2);
        w.finger3 = Deg(1.5) * std::sin(c + o - 1.6);
        w.thigh = Deg(4);
        w.foot = Deg(-8);
    }
    const double look = g.look, ph0 = g.phase;
    p.neckYaw[0] = Deg(4) * look * std::sin(c + ph0);
    p.neckYaw[1] = Deg(6) * look * std::sin(c + ph0 - 0.35);
    p.headYaw = Deg(9) * look * std::sin(c + ph0 - 0.7);
    p.neckPitch[0] = Deg(1.5) * std::sin(2 * c + 1);
    p.headPitch = Deg(3) * std::sin(2 * c);
    p.tailYaw = Deg(3) * std::sin(c + 0.5);
    return p;
}

// Banked into a left turn: the left wing lower, slow adjustments of the
// fingers, the head turned into the turn and held level.
SPose Soar(double ph, const SGait& g)
{
    const double c = 2 * Pi * ph;
    SPose p;
    p.roll = Deg(-11) + Deg(1.5) * std::sin(c);
    p.yaw = Deg(1.5) * std::sin(c);
    p.pitch = Deg(1) * std::sin(c + 1);
    for (int s = 0; s < 2; ++s)
    {
        SWingPose& w = p.side[s];
        const double o = s == 0 ? 0 : Pi;
        w.flap = (s == 0 ? Deg(2) : Deg(7)) + Deg(1.5) * g.sway * std::sin(c + o);
        w.wristFold = Deg(3) + Deg(2.5) * std::sin(c + o + 0.5);
        w.wristFlex = Deg(-1) + Deg(2) * std::sin(c + o + 0.2);
        w.finger2 = Deg(-1) + Deg(3) * g.sway * std::sin(c + o + 0.8);
        w.finger3 = Deg(-1) + Deg(3) * g.sway * std::sin(c + o + 1.2);
        w.twist = Deg(1.5) * std::sin(c + o - 0.4);
        w.thigh = Deg(5);
        w.foot = Deg(-8);
        w.spread = s == 0 ? Deg(3) : Deg(-1);
    }
    p.neckYaw[0] = Deg(6) * g.look;
    p.neckYaw[1] = Deg(8) * g.look;
    p.headYaw = Deg(12) * g.look + Deg(4) * std::sin(c + g.phase);
    p.headRoll = Deg(9);
    p.headPitch = Deg(2) * std::sin(c);
    p.tailYaw = Deg(6);
    return p;
}

// One wing beat: up at the start, the downstroke fastest at 4/19 of the lap
// (frame 45), wings fully spread on the way down and folded a little at the
// wrist on the way up, the body bobbing against the beat.
SPose Flap(double ph, const SGait& g)
{
    const double x = 2 * Pi * (ph - (4.0 / 19 - 0.25));
    const double up = std::pow((1 - std::sin(x)) / 2, 2);  // 1 in mid upstroke, 0 in mid downstroke
    SPose p;
    p.lift = V3(0, 0, -0.4 * std::cos(x - 0.5));
    p.pitch = Deg(2.5) * std::sin(x);
    for (int s = 0; s < 2; ++s)
    {
        SWingPose& w = p.side[s];
        w.flap = Deg(3) + Deg(22) * g.beat * std::cos(x);
        w.sweep = Deg(2) * up;
        w.twist = Deg(6) * std::sin(x);
        w.elbowFlex = Deg(5) * std::sin(x - 0.3);
        w.elbowFold = Deg(-9) * up;
        w.wristFlex = Deg(14) * g.beat * std::sin(x - 0.25);
        w.wristFold = Deg(14) * up;
        w.finger2 = Deg(5) * std::sin(x - 0.6);
        w.finger3 = Deg(5) * std::sin(x - 0.9);
        w.thigh = Deg(4) + Deg(3) * std::sin(x - 1);
        w.shin = Deg(2) * std::sin(x - 1.5);
        w.foot = Deg(-8);
    }
    p.neckPitch[0] = Deg(-4) * std::cos(x - 0.5);
    p.headPitch = -p.neckPitch[0] - p.pitch;
    p.tailPitch = Deg(3) * std::sin(x - 1);
    return p;
}

// Key frames of one pose: positions from the bind-pose joints, rotations
// local to the parent.
std::vector<SBoneKey> Keys(const SPteroModel& m, const SPose& p)
{
    std::vector<SBoneKey> keys(m.bones.size());
    auto local = [&](const char* name, const V3& euler) {
        int i = PteroBone(m, name);
        keys[i].rot = euler;
    };
    local("body", V3(p.roll, p.pitch, p.yaw));
    local("tail", V3(0, p.tailPitch, p.tailYaw));
    local("neck1", V3(0, p.neckPitch[0], p.neckYaw[0]));
    local("neck2", V3(0, p.neckPitch[1], p.neckYaw[1]));
    local("head", V3(p.headRoll, p.headPitch, p.headYaw));
    for (int s = 0; s < 2; ++s)
    {
        const SWingPose& w = p.side[s];
        const std::string pre = s == 0 ? "l_" : "r_";
        auto hinge = [&](const char* bone) { return m.bones[PteroBone(m, ("l_" + std::string(bone)).c_str())].hinge; };
        // Built for the left wing, mirrored for the right.
        SRot rot[5];
        rot[0] = AxisAngle(V3(0, 0, 1), w.sweep) * AxisAngle(V3(0, 1, 0), w.twist) * AxisAngle(V3(1, 0, 0), w.flap);
        rot[1] = AxisAngle(V3(0, 0, 1), w.elbowFold) * AxisAngle(hinge("forearm"), w.elbowFlex);
        rot[2] = AxisAngle(V3(0, 0, 1), w.wristFold) * AxisAngle(hinge("finger1"), w.wristFlex);
        rot[3] = AxisAngle(hinge("finger2"), w.finger2);
        rot[4] = AxisAngle(hinge("finger3"), w.finger3);
        const char* const names[5] = {"upperarm", "forearm", "finger1", "finger2", "finger3"};
        for (int j = 0; j < 5; ++j)
            local((pre + names[j]).c_str(), Euler(s == 0 ? rot[j] : Mirror(rot[j])));
        SRot root = AxisAngle(V3(0, 0, 1), w.sweep / 2) * AxisAngle(V3(0, 1, 0), w.twist / 2) * AxisAngle(V3(1, 0, 0), w.flap / 2);
        local((pre + "wingroot").c_str(), Euler(s == 0 ? root : Mirror(root)));
        const double sign = s == 0 ? 1 : -1;
        local((pre + "thigh").c_str(), V3(0, w.thigh, sign * w.spread));
        local((pre + "shin").c_str(), V3(0, w.shin, 0));
        local((pre + "foot").c_str(), V3(0, w.foot, 0));
    }
    for (size_t i = 0; i < m.bones.size(); ++i)
    {
        const SPteroBone& b = m.bones[i];
        keys[i].pos = b.parent < 0 ? b.joint + p.lift : b.joint - m.bones[b.parent].joint;
    }
    return keys;
}
}

void BuildPteroMotion(SPteroModel& m, uint32_t seed)
{
    const SGait gait(seed);
    m.frames.assign(PteroFrames, Keys(m, SPose()));
    for (int k = 0; k < PteroTrackLength; ++k)
    {
        const double ph = static_cast<double>(k) / PteroTrackLength;
        m.frames[PteroTrackStart[0] + k] = Keys(m, Glide(ph, gait));
        m.frames[PteroTrackStart[1] + k] = Keys(m, Soar(ph, gait));
        m.frames[PteroTrackStart[2] + k] = Keys(m, Flap(ph, gait));
    }
}

SPteroModel BuildPtero(uint32_t seed)
{
    SPteroModel m = BuildPteroShape(seed);
    BuildPteroMotion(m, seed);
    return m;
}
}
