// Fitting a face's light texels (see PageFit.h).
#include "tools/canyon/PageFit.h"

#include <algorithm>
#include <cmath>

namespace gen
{
namespace
{
// Bilinear read of a small block of texel values at (u, v), as linear
// filtering does: the four texels around the point and their weights.
struct STap
{
    int index[4];
    double weight[4];
};

// Barycentric weights of texel points in a face's texel plane.
class CBarycentric
{
public:
    explicit CBarycentric(const SFaceTexels& f) : m_F(f)
    {
        m_dE1u = f.u[1] - f.u[0];
        m_dE1v = f.v[1] - f.v[0];
        m_dE2u = f.u[2] - f.u[0];
        m_dE2v = f.v[2] - f.v[0];
        m_dDet = m_dE1u * m_dE2v - m_dE2u * m_dE1v;
    }
    bool Flat() const { return std::fabs(m_dDet) < 1e-12; }
    void At(double u, double v, double w[3]) const
    {
        const double du = u - m_F.u[0], dv = v - m_F.v[0];
        w[1] = Flat() ? 1.0 / 3 : (du * m_dE2v - m_dE2u * dv) / m_dDet;
        w[2] = Flat() ? 1.0 / 3 : (m_dE1u * dv - du * m_dE1v) / m_dDet;
        w[0] = 1 - w[1] - w[2];
    }
    V3 Plane(double u, double v) const
    {
        double w[3];
        At(u, v, w);
        return m_F.light[0] * w[0] + m_F.light[1] * w[1] + m_F.light[2] * w[2];
    }

private:
    const SFaceTexels& m_F;
    double m_dE1u, m_dE1v, m_dE2u, m_dE2v, m_dDet;
};

STap Tap(double u, double v, int x0, int y0, int width, int height)
{
    const double x = u - 0.5 - x0, y = v - 0.5 - y0;
    const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
    const double fx = x - i, fy = y - j;
    STap t;
    const int di[4] = {0, 1, 0, 1}, dj[4] = {0, 0, 1, 1};
    const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    for (int k = 0; k < 4; ++k)
    {
        const int ii = std::max(0, std::min(width - 1, i + di[k]));
        const int jj = std::max(0, std::min(height - 1, j + dj[k]));
        t.index[k] = jj * width + ii;
        t.weight[k] = w[k];
    }
    return t;
}
}

V3 LightScaleThatFits(const SFaceTexels& f, double lo, double hi)
{
    const CBarycentric bary(f);
    const V3 mean = (f.light[0] + f.light[1] + f.light[2]) * (1.0 / 3);
    double scale[3] = {1, 1, 1};
    // The rectangle's first row and column lie a texel before the face's
    // minimum and are never read.
    for (int j = 1; j < f.height; ++j)
        for (int i = 1; i < f.width; ++i)
        {
            const V3 a = bary.Plane(f.x0 + i + 0.5, f.y0 + j + 0.5);
            for (int c = 0; c < 3; ++c)
            {
                const double m = mean[c], d = a[c] - m;
                if (d > 1e-9)
                    scale[c] = std::min(scale[c], std::max(0.0, hi - m) / d);
                else if (d < -1e-9)
                    scale[c] = std::min(scale[c], std::max(0.0, m - lo) / -d);
            }
        }
    return V3(scale[0], scale[1], scale[2]);
}

void FitFaceTexels(const SFaceTexels& f, const std::function<V3(const double w[3])>& interior, uint8_t* page,
                   int stride)
{
    const int n = f.width * f.height;
    const CBarycentric bary(f);
    const bool flat = bary.Flat();
    // How far inside every edge a texel centre lies, in texels along the
    // axes: reads along an edge touch only texels less than one texel away
    // on both axes.
    double edgeN[3][3];  // a u + b v + c >= 0 inside, scaled by |a| + |b|
    for (int e = 0; e < 3; ++e)
    {
        const int a = e, b = (e + 1) % 3, c = (e + 2) % 3;
        double nu = -(f.v[b] - f.v[a]), nv = f.u[b] - f.u[a];
        double k = -(nu * f.u[a] + nv * f.v[a]);
        if (nu * f.u[c] + nv * f.v[c] + k < 0)
        {
            nu = -nu;
            nv = -nv;
            k = -k;
        }
        const double s = std::fabs(nu) + std::fabs(nv);
        edgeN[e][0] = s > 0 ? nu / s : 0;
        edgeN[e][1] = s > 0 ? nv / s : 0;
        edgeN[e][2] = s > 0 ? k / s : -1;
    }

    std::vector<double> texels(static_cast<size_t>(n) * 3);
    for (int j = 0; j < f.height; ++j)
        for (int i = 0; i < f.width; ++i)
        {
            const double u = f.x0 + i + 0.5, v = f.y0 + j + 0.5;
            double w[3];
            bary.At(u, v, w);
            V3 value = bary.Plane(u, v);
            double inside = 1e9;
            for (const auto& e : edgeN)
                inside = std::min(inside, e[0] * u + e[1] * v + e[2]);
            if (!flat && inside > 1.0)
            {
                const double k = SmoothStep(1.0, 2.0, inside);
                value = value + (interior(w) - value) * k;
            }
            // The first row and column are never read: keep them within the
            // corners' light rather than where the plane runs off to.
            const bool margin = i == 0 || j == 0;
            for (int c = 0; c < 3; ++c)
            {
                double lo = 0, hi = 255;
                if (margin)
                {
                    lo = std::min({f.light[0][c], f.light[1][c], f.light[2][c]});
                    hi = std::max({f.light[0][c], f.light[1][c], f.light[2][c]});
                }
                texels[(static_cast<size_t>(j) * f.width + i) * 3 + c] = Clamp(value[c], lo, hi);
            }
        }

    // Where clamping moved a corner's read, spread the difference over the
    // four texels the corner reads (projections onto each corner's
    // constraint in turn, clamped, a few rounds).
    STap taps[3];
    for (int k = 0; k < 3; ++k)
        taps[k] = Tap(f.u[k], f.v[k], f.x0, f.y0, f.width, f.height);
    for (int c = 0; c < 3; ++c)
        for (int round = 0; round < 24; ++round)
        {
            double worst = 0;
            for (int k = 0; k < 3; ++k)
            {
                double read = 0, norm = 0;
                for (int q = 0; q < 4; ++q)
                {
                    read += taps[k].weight[q] * texels[static_cast<size_t>(taps[k].index[q]) * 3 + c];
                    norm += taps[k].weight[q] * taps[k].weight[q];
                }
                const double miss = f.light[k][c] - read;
                worst = std::max(worst, std::fabs(miss));
                if (std::fabs(miss) < 0.05 || norm <= 0)
                    continue;
                for (int q = 0; q < 4; ++q)
                {
                    double& t = texels[static_cast<size_t>(taps[k].index[q]) * 3 + c];
                    t = Clamp(t + miss * taps[k].weight[q] / norm, 0.0, 255.0);
                }
            }
            if (worst < 0.25)
                break;
        }

    for (int j = 0; j < f.height; ++j)
        for (int i = 0; i < f.width; ++i)
            for (int c = 0; c < 3; ++c)
                page[(static_cast<size_t>(f.y0 + j) * stride + f.x0 + i) * 3 + c] =
                    static_cast<uint8_t>(std::lround(texels[(static_cast<size_t>(j) * f.width + i) * 3 + c]));
}
}
