// The pterosaur's skeleton and skinned mesh in the bind pose (wings spread
// flat). Tubes are lofted along the spine, the arm chain and the legs; the
// wing membrane is a grid between the arm chain, the trailing edge and the
// body's flank and leg; the membranes get a top and an underside face.
// Every vertex follows one bone, so rings of vertices sit close to each
// joint on both sides and the membrane's joint columns lie on the joints'
// flex axes: a bend stretches one narrow band of triangles and never tears.
#include "tools/ptero/PteroModel.h"

#include "tools/common/Noise.h"

#include <cmath>
#include <map>
#include <tuple>

namespace gen
{
namespace
{
V3 CatmullRom(const V3& p0, const V3& p1, const V3& p2, const V3& p3, double t)
{
    double t2 = t * t, t3 = t2 * t;
    return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) * 0.5;
}

// A Catmull-Rom curve through points, parameter 0 .. n-1, with an arc
// length table for stations at even spacing.
class CCurve
{
public:
    explicit CCurve(std::vector<V3> points) : m_P(std::move(points))
    {
        const int samples = 64 * static_cast<int>(m_P.size());
        m_Arc.push_back(0);
        V3 prev = At(0);
        for (int i = 1; i <= samples; ++i)
        {
            V3 p = At(MaxT() * i / samples);
            m_Arc.push_back(m_Arc.back() + gen::Length(p - prev));
            prev = p;
        }
    }
    double MaxT() const { return static_cast<double>(m_P.size() - 1); }
    V3 At(double t) const
    {
        const int n = static_cast<int>(m_P.size());
        int i = static_cast<int>(Clamp(std::floor(t), 0, n - 2));
        double f = t - i;
        V3 p0 = i > 0 ? m_P[i - 1] : m_P[0] * 2 - m_P[1];
        V3 p3 = i + 2 < n ? m_P[i + 2] : m_P[n - 1] * 2 - m_P[n - 2];
        return CatmullRom(p0, m_P[i], m_P[i + 1], p3, f);
    }
    double Length() const { return m_Arc.back(); }
    // The parameter at an arc length.
    double Param(double arc) const
    {
        arc = Clamp(arc, 0, Length());
        size_t hi = static_cast<size_t>(std::lower_bound(m_Arc.begin(), m_Arc.end(), arc) - m_Arc.begin());
        if (hi == 0)
            return 0;
        size_t lo = hi - 1;
        double f = m_Arc[hi] > m_Arc[lo] ? (arc - m_Arc[lo]) / (m_Arc[hi] - m_Arc[lo]) : 0;
        return MaxT() * (lo + f) / (m_Arc.size() - 1);
    }
    // The arc length where the curve first reaches x (curves that run along +x).
    double ArcAtX(double x) const
    {
        for (size_t i = 1; i < m_Arc.size(); ++i)
            if (At(MaxT() * i / (m_Arc.size() - 1)).x >= x)
                return m_Arc[i];
        return Length();
    }

private:
    std::vector<V3> m_P;
    std::vector<double> m_Arc;
};

// A rectangle of the texture in image coordinates (0..1, rows from the top).
struct SRect
{
    double x0, y0, x1, y1;
};

// Collects vertices and faces; computes smooth normals per group and
// mirrors the left side (+y) to the right.
class CBuilder
{
public:
    explicit CBuilder(SPteroModel& m) : m_M(m) {}

    int Add(const V3& p, int bone, int part, double p0, double p1, const SRect& r, double a, double b, int group, bool mirror)
    {
        SPteroVertex v;
        v.pos = p;
        v.bone = bone;
        v.part = part;
        v.p0 = p0;
        v.p1 = p1;
        v.u = r.x0 + a * (r.x1 - r.x0);
        v.v = 1 - (r.y0 + b * (r.y1 - r.y0));
        m_M.vertices.push_back(v);
        m_Group.push_back(group);
        m_Mirror.push_back(mirror);
        return static_cast<int>(m_M.vertices.size()) - 1;
    }

    // A triangle wound counter-clockwise as seen from the side `outward` points to.
    void Tri(int a, int b, int c, const V3& outward, bool paint = true)
    {
        const V3& pa = m_M.vertices[a].pos;
        V3 n = Cross(m_M.vertices[b].pos - pa, m_M.vertices[c].pos - pa);
        if (Dot(n, outward) < 0)
            std::swap(b, c);
        m_M.faces.push_back(SPteroFace{{a, b, c}, paint});
    }
    // Quad a-b-c-d (in order around it), split along a-c.
    void Quad(int a, int b, int c, int d, const V3& outward, bool paint = true)
    {
        Tri(a, b, c, outward, paint);
        Tri(a, c, d, outward, paint);
    }
    const V3& Pos(int i) const { return m_M.vertices[i].pos; }
    SPteroVertex& Vertex(int i) { return m_M.vertices[i]; }

    void Finish()
    {
        _Normals();
        _MirrorLeft();
    }

private:
    void _Normals()
    {
        // Area-weighted face normals summed over vertices of one group at one place,
        // so u/v seams do not show in the shading.
        std::map<std::tuple<int, long, long, long>, V3> sums;
        auto key = [&](int i) {
            const V3& p = m_M.vertices[i].pos;
            return std::make_tuple(m_Group[i], std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
        };
        for (const SPteroFace& f : m_M.faces)
        {
            const V3& a = Pos(f.v[0]);
            V3 n = Cross(Pos(f.v[1]) - a, Pos(f.v[2]) - a);
            for (int k = 0; k < 3; ++k)
                sums[key(f.v[k])] += n;
        }
        for (size_t i = 0; i < m_M.vertices.size(); ++i)
            m_M.vertices[i].normal = Normalize(sums[key(static_cast<int>(i))]);
    }

    void _MirrorLeft()
    {
        std::vector<int> twin(m_M.vertices.size(), -1);
        const size_t count = m_M.vertices.size();
        for (size_t i = 0; i < count; ++i)
        {
            if (!m_Mirror[i])
                continue;
            SPteroVertex v = m_M.vertices[i];
            v.pos.y = -v.pos.y;
            v.normal.y = -v.normal.y;
            std::string name = m_M.bones[v.bone].name;
            if (name.compare(0, 2, "l_") == 0)
            {
                name[0] = 'r';
                v.bone = PteroBone(m_M, name.c_str());
            }
            twin[i] = static_cast<int>(m_M.vertices.size());
            m_M.vertices.push_back(v);
        }
        const size_t faces = m_M.faces.size();
        for (size_t f = 0; f < faces; ++f)
        {
            const SPteroFace face = m_M.faces[f];
            if (twin[face.v[0]] < 0)
                continue;
            // Mirroring turns the winding over: swap two corners back.
            m_M.faces.push_back(SPteroFace{{twin[face.v[0]], twin[face.v[2]], twin[face.v[1]]}, false});
        }
    }

    SPteroModel& m_M;
    std::vector<int> m_Group;
    std::vector<bool> m_Mirror;
};

// One ring of a tube: its centre, its points and the bone they follow.
struct SRing
{
    V3 centre;
    std::vector<V3> points;
    int bone;
    double along;  // 0..1 for u/v and the painter
};

// A closed tube through rings, optionally capped by a tip point at either
// end. u runs around (seam duplicated), v along.
void Loft(CBuilder& b, const std::vector<SRing>& rings, int part, const SRect& rect, int group, bool mirror,
          const V3* startTip, int startBone, const V3* endTip, int endBone, const std::vector<double>* ringP1 = nullptr)
{
    const int k = static_cast<int>(rings[0].points.size());
    std::vector<std::vector<int>> ids(rings.size());
    for (size_t r = 0; r < rings.size(); ++r)
        for (int j = 0; j <= k; ++j)
        {
            double p1 = ringP1 ? (*ringP1)[j % k] : static_cast<double>(j) / k;
            ids[r].push_back(b.Add(rings[r].points[j % k], rings[r].bone, part, rings[r].along, p1, rect,
                                   static_cast<double>(j) / k, rings[r].along, group, mirror));
        }
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int j = 0; j < k; ++j)
        {
            V3 c = (rings[r].centre + rings[r + 1].centre) * 0.5;
            V3 mid = (b.Pos(ids[r][j]) + b.Pos(ids[r + 1][j + 1])) * 0.5;
            b.Quad(ids[r][j], ids[r][j + 1], ids[r + 1][j + 1], ids[r + 1][j], mid - c);
        }
    auto cap = [&](size_t r, const V3& tip, int bone, double along) {
        for (int j = 0; j < k; ++j)
        {
            // One tip vertex per slice keeps the u/v of the slices apart.
            double p1 = ringP1 ? (*ringP1)[j] : static_cast<double>(j) / k;
            int t = b.Add(tip, bone, part, along, p1, rect, (j + 0.5) / k, along, group, mirror);
            b.Tri(ids[r][j], ids[r][j + 1], t, tip - rings[r].centre);
        }
    };
    if (startTip)
        cap(0, *startTip, startBone, 0.0);
    if (endTip)
        cap(rings.size() - 1, *endTip, endBone, 1.0);
}

// An elliptical ring around centre in the plane of side and up.
std::vector<V3> Ellipse(const V3& centre, const V3& side, const V3& up, double rSide, double rUp, int k, double start)
{
    std::vector<V3> pts;
    for (int j = 0; j < k; ++j)
    {
        double a = start + 2 * Pi * j / k;
        pts.push_back(centre + side * (rSide * std::cos(a)) + up * (rUp * std::sin(a)));
    }
    return pts;
}

// A tube along a polyline, its radii given at the points and each segment
// on one bone. Rings near an inner point are mitred (their plane halves the
// bend), so that the inside of a bend has room to close further.
struct STube
{
    std::vector<V3> points;
    std::vector<double> across, up;  // radius in the wing or ground plane, and upward
    std::vector<int> bones;          // per segment

    std::vector<double> Arcs() const
    {
        std::vector<double> a = {0};
        for (size_t i = 1; i < points.size(); ++i)
            a.push_back(a.back() + Length(points[i] - points[i - 1]));
        return a;
    }

    std::vector<SRing> Rings(const std::vector<double>& stations, int k) const
    {
        const std::vector<double> arcs = Arcs();
        std::vector<SRing> rings;
        for (double a : stations)
        {
            size_t seg = 1;
            while (seg + 1 < arcs.size() && a > arcs[seg])
                ++seg;
            double f = (a - arcs[seg - 1]) / (arcs[seg] - arcs[seg - 1]);
            V3 c = Lerp(points[seg - 1], points[seg], f);
            V3 tan = Normalize(points[seg] - points[seg - 1]);
            if (seg > 1 && a - arcs[seg - 1] < 0.3)
                tan = Normalize(tan + Normalize(points[seg - 1] - points[seg - 2]));
            else if (seg + 1 < points.size() && arcs[seg] - a < 0.3)
                tan = Normalize(tan + Normalize(points[seg + 1] - points[seg]));
            V3 upDir = Normalize(V3(0, 0, 1) - tan * tan.z);
            V3 side = Cross(tan, upDir);
            double ra = Mix(across[seg - 1], across[seg], f), ru = Mix(up[seg - 1], up[seg], f);
            rings.push_back(SRing{c, Ellipse(c, side, upDir, ra, ru, k, 0), bones[seg - 1], a / arcs.back()});
        }
        return rings;
    }
};

// Stations along [0, length]: even steps, plus a station just before and
// after each joint so that the band that stretches in a bend is narrow.
std::vector<double> Stations(double length, double step, const std::vector<double>& joints, double gap)
{
    std::vector<double> s;
    int n = std::max(1, static_cast<int>(std::ceil(length / step)));
    for (int i = 0; i <= n; ++i)
        s.push_back(length * i / n);
    for (double j : joints)
    {
        s.push_back(j - gap);
        s.push_back(j + gap);
    }
    std::sort(s.begin(), s.end());
    std::vector<double> out;
    for (double v : s)
    {
        if (v < 0 || v > length)
            continue;
        bool nearJoint = false;
        for (double j : joints)
            nearJoint |= std::fabs(v - j) < gap * 2.5 && std::fabs(std::fabs(v - j) - gap) > 1e-9;
        if (nearJoint)
            continue;  // an even station crowding a joint's pair
        if (!out.empty() && v - out.back() < 0.05)
            continue;
        out.push_back(v);
    }
    return out;
}

// Which of the bones between joints an arc position belongs to: bone i
// covers [joints[i-1], joints[i]).
int BoneAt(double arc, const std::vector<double>& joints, const std::vector<int>& bones)
{
    size_t i = 0;
    while (i < joints.size() && arc >= joints[i])
        ++i;
    return bones[i];
}

// Texture layout: the wing's top and underside share the left half
// (FlattenWingUV); the rest share the right.
const SRect RectBody = {0.535, 0.004, 0.775, 0.996};
const SRect RectCrest = {0.785, 0.004, 0.996, 0.19};
const SRect RectArm = {0.785, 0.2, 0.86, 0.996};
const SRect RectLeg = {0.87, 0.2, 0.93, 0.45};
const SRect RectClaw = {0.87, 0.46, 0.9, 0.49};

enum EGroup
{
    GroupBody,
    GroupCrest,
    GroupArm,
    GroupLeg,
    GroupClaw,
    GroupWingTop,
    GroupWingBottom,
};

// The proportions, a little different for every seed.
struct SProportions
{
    double upperArm, forearm, span, crestLength, crestHeight, beakLength, neckRise;
    explicit SProportions(uint32_t seed)
    {
        CRandom r(seed * 2654435761u + 17u);
        upperArm = 3.2 * r.Range(0.96, 1.04);
        forearm = 4.9 * r.Range(0.96, 1.04);
        span = 40.0 * r.Range(0.98, 1.02);
        crestLength = 3.7 * r.Range(0.9, 1.1);
        crestHeight = 1.05 * r.Range(0.85, 1.15);
        beakLength = r.Range(0.95, 1.05);
        neckRise = r.Range(0.9, 1.1);
    }
};

void AddBone(SPteroModel& m, const char* name, const char* parent, const V3& joint, const V3& hinge = V3())
{
    m.bones.push_back(SPteroBone{name, parent ? PteroBone(m, parent) : -1, joint, hinge});
}

// Unit direction from a (x, y, z) triple.
V3 Dir(double x, double y, double z) { return Normalize(V3(x, y, z)); }
V3 Flat(const V3& v) { return Normalize(V3(v.x, v.y, 0)); }
// The wing plane's normal to a chain direction, pointing aft.
V3 AftOf(const V3& d) { return Flat(V3(-d.y, d.x, 0)); }

struct SWingLayout
{
    std::vector<V3> lead;          // shoulder, elbow, wrist, finger joints, tip
    std::vector<double> leadArc;   // arc length of each from the shoulder
    std::vector<V3> trail;         // trailing edge point of each joint's column (ankle at the shoulder)
    std::vector<V3> root;          // the membrane's edge along the flank and leg, shoulder to ankle
    std::vector<int> rootBones;    // bone of each root point
};

V3 LeadAt(const SWingLayout& w, double arc)
{
    size_t i = 1;
    while (i + 1 < w.leadArc.size() && arc > w.leadArc[i])
        ++i;
    double f = (arc - w.leadArc[i - 1]) / (w.leadArc[i] - w.leadArc[i - 1]);
    return Lerp(w.lead[i - 1], w.lead[i], Clamp(f, 0, 1));
}

V3 TrailAt(const SWingLayout& w, double arc)
{
    size_t i = 1;
    while (i + 1 < w.leadArc.size() && arc > w.leadArc[i])
        ++i;
    double f = Clamp((arc - w.leadArc[i - 1]) / (w.leadArc[i] - w.leadArc[i - 1]), 0, 1);
    const std::vector<V3>& t = w.trail;
    const int n = static_cast<int>(t.size());
    int a = static_cast<int>(i) - 1;
    V3 p0 = a > 0 ? t[a - 1] : t[0] * 2 - t[1];
    V3 p3 = a + 2 < n ? t[a + 2] : t[n - 1] * 2 - t[n - 2];
    return CatmullRom(p0, t[a], t[a + 1], p3, f);
}

// A point of a polyline at a fraction of its length, and the segment it lies on.
V3 PolylineAt(const std::vector<V3>& p, double f, int* segment)
{
    double total = 0;
    for (size_t i = 1; i < p.size(); ++i)
        total += Length(p[i] - p[i - 1]);
    double at = f * total;
    for (size_t i = 1; i < p.size(); ++i)
    {
        double l = Length(p[i] - p[i - 1]);
        if (at <= l + 1e-12 || i + 1 == p.size())
        {
            *segment = static_cast<int>(i) - 1;
            return Lerp(p[i - 1], p[i], Clamp(at / l, 0, 1));
        }
        at -= l;
    }
    *segment = 0;
    return p[0];
}

// Bone indices in the order AddSkeleton adds them; the left side's bones
// from bArm on are followed by their mirrored twins.
const int bBody = 0, bTail = 1, bNeck1 = 2, bNeck2 = 3, bHead = 4;
const int bArm = 5, bFore = 6, bF1 = 7, bF2 = 8, bF3 = 9, bThigh = 10, bShin = 11, bFoot = 12, bWingRoot = 13;

// The spine from tail tip to beak tip as a curve, with the half-width and
// half-height along it and the arc lengths of its joints.
struct SSpine
{
    CCurve curve, size;
    double length, arcTail, arcNeck1, arcNeck2, arcHead;

    V3 At(double arc) const { return curve.At(curve.Param(arc)); }
    V3 SizeAt(double arc) const { return size.At(curve.Param(arc)); }
};

SSpine MakeSpine(const SProportions& pr)
{
    const double beak = pr.beakLength, rise = pr.neckRise;
    struct SSpinePoint
    {
        double x, z, w, h;
    };
    const SSpinePoint spine[] = {
        {-4.4, 0.22, 0.05, 0.05},   {-3.7, 0.14, 0.17, 0.15},  {-3.0, 0.06, 0.38, 0.34},  {-2.2, 0.0, 0.74, 0.68},
        {-1.0, 0.0, 1.06, 0.98},    {0.4, 0.06, 1.1, 1.02},    {1.6, 0.22, 0.9, 0.86},    {2.5, 0.52, 0.52, 0.54},
        {3.3, 0.52 + 0.55 * rise, 0.36, 0.39}, {4.2, 0.52 + 1.05 * rise, 0.31, 0.35}, {5.1, 0.52 + 1.4 * rise, 0.36, 0.43},
        {6.0, 0.77 + 1.4 * rise, 0.5, 0.62}, {7.1, 0.72 + 1.4 * rise, 0.37, 0.47},
        {5.1 + 5.1 * beak, 0.47 + 1.4 * rise, 0.18, 0.25}, {5.1 + 7.5 * beak, 0.24 + 1.4 * rise, 0.075, 0.1},
        {5.1 + 8.7 * beak, 0.12 + 1.4 * rise, 0.012, 0.016}};
    std::vector<V3> spinePos, spineSize;
    for (const SSpinePoint& s : spine)
    {
        spinePos.push_back(V3(s.x, 0, s.z));
        spineSize.push_back(V3(s.w, s.h, 0));
    }
    CCurve curve(spinePos), size(spineSize);
    return SSpine{curve, size, curve.Length(), curve.ArcAtX(-3.0), curve.ArcAtX(2.45), curve.ArcAtX(3.75),
                  curve.ArcAtX(5.05)};
}

// The limbs' joints on the left side, the finger's segment directions and
// the wing joints' flex axes.
struct SLimbs
{
    V3 shoulder, elbow, wrist, f2, f3, tip;
    V3 hip, knee, ankle, toe;
    V3 fingerDir[3];
    V3 hingeAt[3], hingeF3;
};

SLimbs PlaceLimbs(const SProportions& pr)
{
    SLimbs l;
    l.shoulder = V3(1.45, 0.8, 0.55);
    l.elbow = l.shoulder + Dir(-0.28, 1, 0.04) * pr.upperArm;
    l.wrist = l.elbow + Dir(0.3, 1, 0.03) * pr.forearm;
    const V3 fingerDir[3] = {Dir(-0.3, 1, 0.01), Dir(-0.5, 1, 0), Dir(-0.8, 1, -0.01)};
    const double fingerShare[3] = {0.38, 0.34, 0.28};
    double yPerUnit = 0;
    for (int i = 0; i < 3; ++i)
    {
        l.fingerDir[i] = fingerDir[i];
        yPerUnit += fingerShare[i] * fingerDir[i].y;
    }
    const double finger = (pr.span / 2 - l.wrist.y) / yPerUnit;
    l.f2 = l.wrist + fingerDir[0] * (finger * fingerShare[0]);
    l.f3 = l.f2 + fingerDir[1] * (finger * fingerShare[1]);
    l.tip = l.f3 + fingerDir[2] * (finger * fingerShare[2]);
    l.hip = V3(-2.45, 0.55, -0.3);
    l.knee = l.hip + Dir(-1, 0.3, -0.12) * 1.8;
    l.ankle = l.knee + Dir(-1, 0.16, -0.05) * 2.0;
    l.toe = l.ankle + Dir(-1, 0.05, -0.3) * 0.75;
    l.hingeAt[0] = -Flat(AftOf(Dir(-0.28, 1, 0)) + AftOf(Dir(0.3, 1, 0)));
    l.hingeAt[1] = -Flat(AftOf(Dir(0.3, 1, 0)) + AftOf(fingerDir[0]));
    l.hingeAt[2] = -Flat(AftOf(fingerDir[0]) + AftOf(fingerDir[1]));
    l.hingeF3 = -Flat(AftOf(fingerDir[1]) + AftOf(fingerDir[2]));
    return l;
}

// The skeleton, parents first, the right side mirrored from the left.
void AddSkeleton(SPteroModel& m, const SSpine& s, const SLimbs& l)
{
    AddBone(m, "body", nullptr, s.At(s.curve.ArcAtX(0.8)));
    AddBone(m, "tail", "body", s.At(s.arcTail));
    AddBone(m, "neck1", "body", s.At(s.arcNeck1));
    AddBone(m, "neck2", "neck1", s.At(s.arcNeck2));
    AddBone(m, "head", "neck2", s.At(s.arcHead));
    AddBone(m, "l_upperarm", "body", l.shoulder, V3(1, 0, 0));
    AddBone(m, "l_forearm", "l_upperarm", l.elbow, l.hingeAt[0]);
    AddBone(m, "l_finger1", "l_forearm", l.wrist, l.hingeAt[1]);
    AddBone(m, "l_finger2", "l_finger1", l.f2, l.hingeAt[2]);
    AddBone(m, "l_finger3", "l_finger2", l.f3, l.hingeF3);
    AddBone(m, "l_thigh", "body", l.hip);
    AddBone(m, "l_shin", "l_thigh", l.knee);
    AddBone(m, "l_foot", "l_shin", l.ankle);
    // The membrane next to the body turns half as far as the upper arm, so
    // that the fold at the flank is shared by two bands of the grid.
    AddBone(m, "l_wingroot", "body", l.shoulder, V3(1, 0, 0));
    const int firstLeft = bArm, leftBones = static_cast<int>(m.bones.size());
    for (int i = firstLeft; i < leftBones; ++i)
    {
        SPteroBone r = m.bones[i];
        r.name[0] = 'r';
        r.joint.y = -r.joint.y;
        r.hinge.y = -r.hinge.y;
        if (r.parent >= firstLeft)
            r.parent += leftBones - firstLeft;
        m.bones.push_back(r);
    }
}

// The spine loft, seam along the belly; then, for the painter, the eye on
// the skull's side above the middle and the jaw line from below the eye to
// the beak tip.
void ShapeBody(CBuilder& b, SPteroModel& m, const SSpine& s)
{
    const std::vector<double> joints = {s.arcTail, s.arcNeck1, s.arcNeck2, s.arcHead};
    const std::vector<int> bones = {bTail, bBody, bNeck1, bNeck2, bHead};
    std::vector<double> st = Stations(s.length, 0.42, joints, 0.1);
    std::vector<SRing> rings;
    for (double a : st)
    {
        if (a < 0.08 || a > s.length - 0.08)
            continue;  // the caps close the ends
        double t = s.curve.Param(a);
        V3 c = s.curve.At(t);
        V3 tan = Normalize(s.curve.At(std::min(t + 0.01, s.curve.MaxT())) - s.curve.At(std::max(t - 0.01, 0.0)));
        V3 side(0, 1, 0), up = Cross(tan, side);
        V3 sz = s.SizeAt(a);
        rings.push_back(SRing{c, Ellipse(c, side, up, sz.x, sz.y, 12, -Pi / 2), BoneAt(a, joints, bones), a / s.length});
    }
    V3 tail = s.At(0), nose = s.At(s.length);
    Loft(b, rings, PartBody, RectBody, GroupBody, false, &tail, bTail, &nose, bHead);

    double eyeArc = s.curve.ArcAtX(6.1);
    V3 ec = s.At(eyeArc), es = s.SizeAt(eyeArc);
    m.eye = ec + V3(0, es.x * std::cos(0.5), es.y * std::sin(0.5));
    m.eyeRadius = 0.17;
    for (int i = 0; i <= 24; ++i)
    {
        double a = Mix(s.curve.ArcAtX(6.5), s.length - 0.05, i / 24.0);
        V3 c = s.At(a), sz = s.SizeAt(a);
        const double ang = -0.22;
        m.mouthLine.push_back(c + V3(0, sz.x * std::cos(ang), sz.y * std::sin(ang)));
    }
}

// The crest: a thin blade rising from the skull roof, sweeping back and up
// over the neck and tapering to a point.
void ShapeCrest(CBuilder& b, const SSpine& s, const SProportions& pr)
{
    double skullArc = s.curve.ArcAtX(6.5);
    V3 top = s.At(skullArc) + V3(0, 0, s.SizeAt(skullArc).y * 0.8);
    const double len = pr.crestLength, up = std::tan(Pi * 25 / 180);
    V3 q0 = top, q2 = top + V3(-len, 0, len * up);
    V3 q1 = top + V3(-len * 0.5, 0, len * up * 0.35);
    std::vector<SRing> rings;
    const int n = 12;
    const std::vector<double> heights = {0, 0.2, 0.8, 1, 0.8, 0.2};
    for (int i = 0; i < n; ++i)
    {
        double a = (i + 0.5) / n;
        V3 c = q0 * ((1 - a) * (1 - a)) + q1 * (2 * a * (1 - a)) + q2 * (a * a);
        V3 tan = Normalize((q1 - q0) * (2 * (1 - a)) + (q2 - q1) * (2 * a));
        V3 nrm = Cross(V3(0, 1, 0), tan);  // up and forward of the centre line
        if (nrm.z < 0)
            nrm = -nrm;
        double h = pr.crestHeight * (0.3 + 0.7 * SmoothStep(0, 0.3, a)) * std::pow(1 - a, 0.85) + 0.03;
        double th = 0.07 * (1 - 0.5 * a) + 0.015;
        V3 lo = c - nrm * (h * 0.4), hi = c + nrm * (h * 0.6);
        std::vector<V3> pts;
        for (int j = 0; j < 6; ++j)
        {
            double side = j == 0 || j == 3 ? 0 : (j < 3 ? th : -th);
            pts.push_back(Lerp(lo, hi, heights[j]) + V3(0, side, 0));
        }
        rings.push_back(SRing{c, pts, bHead, a});
    }
    V3 front = q0 + V3(0.3, 0, -0.1), back = q2 + Normalize(q2 - q1) * 0.25;
    Loft(b, rings, PartCrest, RectCrest, GroupCrest, false, &front, bHead, &back, bHead, &heights);
}

// The arm chain: upper arm, forearm and the wing finger as one tube, from
// inside the body to the finger tip; then three small claws at the wrist,
// pointing forward.
void ShapeArm(CBuilder& b, const SLimbs& l)
{
    const V3 armIn = Dir(-0.28, 1, 0.04);
    STube arm;
    arm.points = {l.shoulder - armIn * 0.45, l.shoulder, l.elbow, l.wrist, l.f2, l.f3, l.tip};
    arm.across = {0.42, 0.46, 0.33, 0.3, 0.2, 0.13, 0.02};
    arm.up = {0.42, 0.44, 0.3, 0.27, 0.15, 0.1, 0.02};
    arm.bones = {bArm, bArm, bFore, bF1, bF2, bF3};
    const std::vector<double> arcs = arm.Arcs();
    // The shoulder end, a bulge on the upper arm, the middle of the
    // forearm, the finger near its tip, and a pair around each joint.
    std::vector<double> st = {0, arcs[1] + 0.2, Mix(arcs[1], arcs[2], 0.5), Mix(arcs[2], arcs[3], 0.5), arcs[6] - 0.6};
    for (int j = 2; j <= 5; ++j)
    {
        st.push_back(arcs[j] - 0.15);
        st.push_back(arcs[j] + 0.15);
    }
    std::sort(st.begin(), st.end());
    V3 inner = arm.points[0] - armIn * 0.2;
    Loft(b, arm.Rings(st, 8), PartArm, RectArm, GroupArm, true, &inner, bArm, &l.tip, bF3);

    const V3 clawDir[3] = {Dir(1, 0.3, -0.3), Dir(1, 0.02, -0.4), Dir(1, -0.25, -0.3)};
    const double clawLen[3] = {0.5, 0.62, 0.48};
    for (int c = 0; c < 3; ++c)
    {
        // Each claw in its own third of the claws' patch.
        const double w = (RectClaw.x1 - RectClaw.x0) / 3;
        const SRect patch = {RectClaw.x0 + c * w, RectClaw.y0, RectClaw.x0 + (c + 0.8) * w, RectClaw.y1};
        V3 base = l.wrist + V3(0.18, (c - 1) * 0.12, -0.05);
        V3 d = clawDir[c];
        V3 s1 = Normalize(Cross(d, V3(0, 0, 1))), s2 = Cross(s1, d);
        // A three-sided cone; the seam's corner and the tip once per side,
        // so that the sides' u/v do not overlap.
        int ring[4];
        for (int j = 0; j <= 3; ++j)
        {
            double a = 2 * Pi * j / 3;
            ring[j] = b.Add(base + s1 * (0.07 * std::cos(a)) + s2 * (0.07 * std::sin(a)), bFore, PartClaw, 0, j / 3.0,
                            patch, j / 3.0, 0, GroupClaw, true);
        }
        for (int j = 0; j < 3; ++j)
        {
            int t = b.Add(base + d * clawLen[c], bFore, PartClaw, 1, (j + 0.5) / 3, patch, (j + 0.5) / 3, 1, GroupClaw, true);
            b.Tri(ring[j], ring[j + 1], t, (b.Pos(ring[j]) + b.Pos(ring[j + 1])) * 0.5 - base);
        }
    }
}

// A leg, trailing behind; the foot flat and wide.
void ShapeLeg(CBuilder& b, const SLimbs& l)
{
    STube leg;
    leg.points = {l.hip + V3(0.35, -0.15, 0.05), l.hip, l.knee, l.ankle, l.toe};
    leg.across = {0.3, 0.3, 0.19, 0.15, 0.07};
    leg.up = {0.32, 0.3, 0.18, 0.1, 0.03};
    leg.bones = {bThigh, bThigh, bShin, bFoot};
    const std::vector<double> arcs = leg.Arcs();
    const std::vector<double> st = {0, arcs[1] + 0.3, Mix(arcs[1], arcs[2], 0.55), arcs[2] - 0.12, arcs[2] + 0.12,
                                    arcs[3] - 0.1, arcs[3] + 0.1, arcs[4] - 0.3};
    V3 inner = leg.points[0] + V3(0.15, 0, 0);
    Loft(b, leg.Rings(st, 6), PartLeg, RectLeg, GroupLeg, true, &inner, bThigh, &l.toe, bFoot);
}

// The wing membrane's grid: columns along the arm chain from the root edge
// (flank and leg) to the finger tip, rows from the arm to the trailing edge.
struct SWingGrid
{
    SWingLayout w;
    std::vector<double> cols;    // arc lengths of the columns; joint columns on the flex axes
    std::vector<double> joints;  // arc lengths of the wing joints
    double span;
    static const int Rows = 6;
};

SWingGrid LayOutWing(const SPteroModel& m, const SLimbs& l)
{
    SWingGrid g;
    SWingLayout& w = g.w;
    w.lead = {l.shoulder, l.elbow, l.wrist, l.f2, l.f3, l.tip};
    w.leadArc = {0};
    for (size_t i = 1; i < w.lead.size(); ++i)
        w.leadArc.push_back(w.leadArc.back() + Length(w.lead[i] - w.lead[i - 1]));
    // Broad near the body, narrowing to the tip.
    const double chord[] = {0, 6.25, 3.8, 2.75, 1.5};
    w.trail.push_back(l.ankle);
    for (int j = 1; j <= 4; ++j)
    {
        V3 hinge = m.bones[bArm + j].hinge;
        V3 t = w.lead[j] - hinge * chord[j];
        t.z = w.lead[j].z - 0.2 * chord[j] / 5.0 - (j == 1 ? 0.35 : 0);
        w.trail.push_back(t);
    }
    w.trail.push_back(l.tip);
    w.root = {l.shoulder, V3(0.1, 1.0, 0.2), V3(-1.6, 0.85, -0.08), l.hip + V3(0, 0.05, 0), l.knee, l.ankle};
    w.rootBones = {bBody, bBody, bBody, bThigh, bShin, bShin};

    g.cols = {0};
    const int perSegment[] = {4, 5, 4, 4, 3};
    for (int s = 0; s < 5; ++s)
        for (int i = 1; i <= perSegment[s]; ++i)
        {
            if (s == 4 && i == perSegment[s])
                break;  // the tip is one vertex
            g.cols.push_back(Mix(w.leadArc[s], w.leadArc[s + 1], static_cast<double>(i) / perSegment[s]));
        }
    g.span = w.leadArc.back();
    g.joints = {w.leadArc[1] + 1e-9, w.leadArc[2] + 1e-9, w.leadArc[3] + 1e-9, w.leadArc[4] + 1e-9};
    return g;
}

// The membrane's point at an arc along the leading edge and a chord
// fraction t, and the bone it follows.
V3 WingPoint(const SWingGrid& g, const SLimbs& l, double arc, double t, int* bone)
{
    const SWingLayout& w = g.w;
    if (arc == 0)
    {
        int seg;
        V3 p = PolylineAt(w.root, t, &seg);
        // Root points follow the body in front of the hip, the leg behind it.
        *bone = p.x > l.hip.x ? bBody : (p.x > l.knee.x ? bThigh : bShin);
        return p;
    }
    const std::vector<int> bones = {bArm, bFore, bF1, bF2, bF3};
    *bone = arc <= g.cols[1] + 1e-9 ? bWingRoot : BoneAt(arc, g.joints, bones);
    V3 lead = LeadAt(w, arc), trail = TrailAt(w, arc);
    V3 p = Lerp(lead, trail, t);
    // Near the body the grid bends to the root edge.
    double a = std::max(0.0, 1 - arc / w.leadArc[1]);
    a *= a;
    int seg;
    p += (PolylineAt(w.root, t, &seg) - Lerp(l.shoulder, l.ankle, t)) * a;
    // A little camber, none at the root.
    double chordLen = Length(trail - lead);
    p.z += 0.06 * chordLen * std::sin(Pi * t) * (1 - a);
    return p;
}

// A membrane vertex of one side (0 the top, 1 the underside); FlattenWingUV
// gives it its u/v.
int AddMembraneVertex(CBuilder& b, const V3& p, int bone, int part, double s, double t, int side)
{
    int id = b.Add(p, bone, part, s, t, SRect{0, 0, 0, 0}, 0, 0, side == 0 ? GroupWingTop : GroupWingBottom, true);
    b.Vertex(id).under = side == 1;
    return id;
}

// One side (top or underside) of the main membrane.
void ShapeMembrane(CBuilder& b, const SWingGrid& g, const SLimbs& l, int side)
{
    const V3 out = side == 0 ? V3(0, 0, 1) : V3(0, 0, -1);
    std::vector<std::vector<int>> ids;
    for (double arc : g.cols)
    {
        ids.emplace_back();
        for (int r = 0; r <= SWingGrid::Rows; ++r)
        {
            int bone;
            double t = static_cast<double>(r) / SWingGrid::Rows;
            V3 p = WingPoint(g, l, arc, t, &bone);
            ids.back().push_back(AddMembraneVertex(b, p, bone, PartMembrane, arc / g.span, t, side));
        }
    }
    for (size_t c = 0; c + 1 < g.cols.size(); ++c)
        for (int r = 0; r < SWingGrid::Rows; ++r)
            b.Quad(ids[c][r], ids[c + 1][r], ids[c + 1][r + 1], ids[c][r + 1], out);
    int tipId = AddMembraneVertex(b, l.tip, bF3, PartMembrane, 1, 0, side);
    for (int r = 0; r < SWingGrid::Rows; ++r)
        b.Tri(ids.back()[r], tipId, ids.back()[r + 1], out);
}

// One side of the small forward membrane from the shoulder to the wrist.
void ShapeForeMembrane(CBuilder& b, const SWingGrid& g, const SLimbs& l, int side)
{
    const V3 out = side == 0 ? V3(0, 0, 1) : V3(0, 0, -1);
    const V3 p0 = l.shoulder + V3(0.5, -0.15, 0.02), p2 = l.wrist + V3(0.28, 0.1, 0);
    const V3 p1 = Lerp(p0, p2, 0.5) + (l.elbow - Lerp(p0, p2, 0.5)) * 0.25;
    std::vector<std::vector<int>> fore;
    for (double arc : g.cols)
    {
        if (arc > g.w.leadArc[2] + 1e-9)
            break;
        double u = arc / g.w.leadArc[2];
        V3 front = p0 * ((1 - u) * (1 - u)) + p1 * (2 * u * (1 - u)) + p2 * (u * u);
        V3 lead = LeadAt(g.w, arc);
        int bone = arc <= g.w.leadArc[1] + 1e-9 ? bArm : bFore;
        fore.emplace_back();
        for (int r = 0; r <= 2; ++r)
        {
            double t = r / 2.0;
            V3 p = Lerp(lead, front, t);
            p.z += 0.05 * std::sin(Pi * t);
            fore.back().push_back(AddMembraneVertex(b, p, bone, PartForeMembrane, u, t, side));
        }
    }
    for (size_t c = 0; c + 1 < fore.size(); ++c)
        for (int r = 0; r < 2; ++r)
            b.Quad(fore[c][r], fore[c + 1][r], fore[c + 1][r + 1], fore[c][r + 1], out);
}
}

int PteroBone(const SPteroModel& model, const char* name)
{
    for (size_t i = 0; i < model.bones.size(); ++i)
        if (model.bones[i].name == name)
            return static_cast<int>(i);
    return -1;
}

SPteroModel BuildPteroShape(uint32_t seed)
{
    const SProportions pr(seed);
    SPteroModel m;
    m.scale = PteroScale;
    CBuilder b(m);
    const SSpine spine = MakeSpine(pr);
    const SLimbs limbs = PlaceLimbs(pr);
    AddSkeleton(m, spine, limbs);
    ShapeBody(b, m, spine);
    ShapeCrest(b, spine, pr);
    ShapeArm(b, limbs);
    ShapeLeg(b, limbs);
    const SWingGrid wing = LayOutWing(m, limbs);
    for (int side = 0; side < 2; ++side)
    {
        ShapeMembrane(b, wing, limbs, side);
        ShapeForeMembrane(b, wing, limbs, side);
    }
    FlattenWingUV(m);
    b.Finish();
    return m;
}
}
