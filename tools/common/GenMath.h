// Double-precision helpers for the offline generator: a small 3-vector for
// baking and path work, clamps, smooth steps and bilinear grid reads. The run-time code uses
// math::vector (single precision); the generator computes in double so
// that its output does not depend on float rounding order.
#pragma once

#include <algorithm>
#include <cmath>

namespace gen
{
const double Pi = 3.14159265358979323846;

struct V3
{
    double x = 0, y = 0, z = 0;
    V3() = default;
    V3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
    V3 operator+(const V3& o) const { return V3(x + o.x, y + o.y, z + o.z); }
    V3 operator-(const V3& o) const { return V3(x - o.x, y - o.y, z - o.z); }
    V3 operator*(double s) const { return V3(x * s, y * s, z * s); }
    V3 operator-() const { return V3(-x, -y, -z); }
    V3& operator+=(const V3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    // Component i: x, y, z (a colour's red, green, blue).
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
};

inline double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(const V3& a, const V3& b)
{
    return V3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline double Length(const V3& a) { return std::sqrt(Dot(a, a)); }
inline V3 Normalize(const V3& a)
{
    double l = Length(a);
    return l > 0 ? a * (1.0 / l) : V3(0, 0, 1);
}
inline V3 Lerp(const V3& a, const V3& b, double t) { return a + (b - a) * t; }
// Component by component: a colour filtered by another.
inline V3 Mul(const V3& a, const V3& b) { return V3(a.x * b.x, a.y * b.y, a.z * b.z); }

inline double Clamp(double v, double lo, double hi) { return std::min(hi, std::max(lo, v)); }
inline double Saturate(double v) { return Clamp(v, 0.0, 1.0); }
inline double Mix(double a, double b, double t) { return a + (b - a) * t; }
inline double SmoothStep(double e0, double e1, double x)
{
    double t = Saturate((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// A cell of a square grid of n x n samples spaced `cell` apart, the first at
// (-origin, -origin): its corner (i, j) and the fractions (u, v) within it.
// Points off the grid clamp to its border.
struct SGridPoint
{
    int i, j;
    double u, v;
};

inline SGridPoint LocateOnGrid(double x, double y, double origin, double cell, int n)
{
    double fx = Clamp((x + origin) / cell, 0, n - 1.000001);
    double fy = Clamp((y + origin) / cell, 0, n - 1.000001);
    int i = static_cast<int>(fx), j = static_cast<int>(fy);
    return SGridPoint{i, j, fx - i, fy - j};
}

// Bilinear blend of sample(i, j) around the point (doubles or V3).
template <typename F>
auto Bilinear(const SGridPoint& g, F sample)
{
    auto mix = [](const auto& a, const auto& b, double t) { return a + (b - a) * t; };
    return mix(mix(sample(g.i, g.j), sample(g.i + 1, g.j), g.u), mix(sample(g.i, g.j + 1), sample(g.i + 1, g.j + 1), g.u), g.v);
}

// Pearson's correlation of pairs added one at a time; 0 when either side
// does not vary.
struct SCorrelation
{
    double m_dSa = 0, m_dSb = 0, m_dSaa = 0, m_dSbb = 0, m_dSab = 0;
    int m_nCount = 0;
    void Add(double a, double b)
    {
        m_dSa += a;
        m_dSb += b;
        m_dSaa += a * a;
        m_dSbb += b * b;
        m_dSab += a * b;
        ++m_nCount;
    }
    double Value() const
    {
        if (m_nCount == 0)
            return 0;
        const double m = m_nCount;
        const double cov = m_dSab - m_dSa * m_dSb / m, va = m_dSaa - m_dSa * m_dSa / m, vb = m_dSbb - m_dSb * m_dSb / m;
        return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0;
    }
};
}
