// Quaternion and matrix conversions, interpolation, Euler angles and matrix
// inversion. The mix of single and double precision steps is deliberate:
// animation and placement depend on these exact roundings.
#include "anim/Math.h"

#include <cmath>
#include <utility>

namespace math
{

quat::operator matrix() const
{
    matrix r;
    float* e = r.m;
    // Diagonal: bracket in single precision, the rest in double.
    e[0] = (float)(1.0 - 2.0 * (double)(y * y + z * z));
    e[1] = 2.0f * (x * y + z * w);
    e[2] = 2.0f * (x * z - y * w);
    e[3] = 0.0f;
    e[4] = 2.0f * (x * y - z * w);
    e[5] = (float)(1.0 - 2.0 * (double)(z * z + x * x));
    e[6] = 2.0f * (y * z + x * w);
    e[7] = 0.0f;
    e[8] = 2.0f * (x * z + y * w);
    e[9] = 2.0f * (y * z - x * w);
    e[10] = (float)(1.0 - 2.0 * (double)(x * x + y * y));
    e[11] = 0.0f;
    e[12] = e[13] = e[14] = 0.0f;
    e[15] = 1.0f;
    return r;
}

quat& quat::operator=(const matrix& mat)
{
    const float* e = mat.m;
    const float trace = e[0] + e[5] + e[10];
    if (trace > 0.0f)
    {
        const double s = std::sqrt((double)trace + 1.0);
        const double r = 0.5 / s;
        w = (float)(s / 2.0);
        x = (float)((double)(e[6] - e[9]) * r);
        y = (float)((double)(e[8] - e[2]) * r);
        z = (float)((double)(e[1] - e[4]) * r);
        return *this;
    }

    // Largest diagonal element; ties keep the lower axis.
    static const int next[3] = {1, 2, 0};
    int i = (e[5] > e[0]) ? 1 : 0;
    if (e[10] > e[i * 5])
        i = 2;
    const int j = next[i];
    const int k = next[j];

    const double s = std::sqrt((double)e[i * 5] - ((double)e[j * 5] + (double)e[k * 5]) + 1.0);
    const double r = 0.5 / s;
    float q[3];
    q[i] = (float)(s / 2.0);
    w = (float)((double)(e[j * 4 + k] - e[k * 4 + j]) * r);
    q[j] = (float)((double)(e[i * 4 + j] + e[j * 4 + i]) * r);
    q[k] = (float)((double)(e[i * 4 + k] + e[k * 4 + i]) * r);
    x = q[0];
    y = q[1];
    z = q[2];
    return *this;
}

quat slerp(quat a, quat b, float t)
{
    // Take the shorter arc: flip b when it is nearer to −a than to a.
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z, dw = a.w - b.w;
    const float sx = a.x + b.x, sy = a.y + b.y, sz = a.z + b.z, sw = a.w + b.w;
    if (dx * dx + dy * dy + dz * dz + dw * dw > sx * sx + sy * sy + sz * sz + sw * sw)
        b = quat(-b.x, -b.y, -b.z, -b.w);

    const float cosom = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    double s0, s1;
    if (1.0 + (double)cosom > 1e-6 && 1.0 - (double)cosom > 1e-6)
    {
        const double om = std::acos((double)cosom);
        const double sinom = std::sin(om);
        s0 = std::sin((1.0 - (double)t) * om) / sinom;
        s1 = std::sin((double)t * om) / sinom;
    }
    else
    {
        // Nearly the same rotation: blend linearly.
        s0 = 1.0 - (double)t;
        s1 = (double)t;
    }
    return quat((float)(s0 * a.x + s1 * b.x), (float)(s0 * a.y + s1 * b.y),
                (float)(s0 * a.z + s1 * b.z), (float)(s0 * a.w + s1 * b.w));
}

// Pyramidal form of the uniform Catmull-Rom spline; the outer slerps
// extrapolate, which slerp allows.
quat quat_catmull_rom(const quat& q0, const quat& q1, const quat& q2, const quat& q3, float t)
{
    const quat a1 = slerp(q0, q1, t + 1.0f);
    const quat a2 = slerp(q1, q2, t);
    const quat a3 = slerp(q2, q3, t - 1.0f);
    const quat b1 = slerp(a1, a2, (1.0f + t) / 2.0f);
    const quat b2 = slerp(a2, a3, t / 2.0f);
    return slerp(b1, b2, t);
}

quat gen_euler_quat(const vector& angles)
{
    const double hx = (double)angles.x / 2.0, hy = (double)angles.y / 2.0, hz = (double)angles.z / 2.0;
    const double sx = std::sin(hx), cx = std::cos(hx);
    const double sy = std::sin(hy), cy = std::cos(hy);
    const double sz = std::sin(hz), cz = std::cos(hz);
    return quat((float)(sx * cy * cz - cx * sy * sz), (float)(cx * sy * cz + sx * cy * sz),
                (float)(cx * cy * sz - sx * sy * cz), (float)(cx * cy * cz + sx * sy * sz));
}

matrix gen_euler_matrix(const vector& angles)
{
    const double sx = std::sin((double)angles.x), cx = std::cos((double)angles.x);
    const double sy = std::sin((double)angles.y), cy = std::cos((double)angles.y);
    const double sz = std::sin((double)angles.z), cz = std::cos((double)angles.z);
    matrix r;
    float* e = r.m;
    e[0] = (float)(cy * cz);
    e[1] = (float)(cy * sz);
    e[2] = (float)(-sy);
    e[3] = 0.0f;
    e[4] = (float)(sx * sy * cz - cx * sz);
    e[5] = (float)(sx * sy * sz + cx * cz);
    e[6] = (float)(sx * cy);
    e[7] = 0.0f;
    e[8] = (float)(cx * sy * cz + sx * sz);
    e[9] = (float)(cx * sy * sz - sx * cz);
    e[10] = (float)(cx * cy);
    e[11] = 0.0f;
    e[12] = e[13] = e[14] = 0.0f;
    e[15] = 1.0f;
    return r;
}

matrix invert_matrix(const matrix& m)
{
    // A "row" is a group of four consecutive elements; every step acts on the
    // working copy and on the result alike.
    matrix work = m;
    matrix res;
    float* a = work.m;
    float* b = res.m;
    for (int i = 0; i < 4; ++i)
    {
        // A pivot that is exactly zero would give non-finite elements: swap in
        // the later row with the largest element in this place. Non-zero
        // pivots never trigger this, so their results stay as they were.
        if (a[i * 4 + i] == 0.0f)
        {
            int best = i;
            for (int p = i + 1; p < 4; ++p)
                if (std::fabs(a[p * 4 + i]) > std::fabs(a[best * 4 + i]))
                    best = p;
            if (best != i)
                for (int c = 0; c < 4; ++c)
                {
                    std::swap(a[i * 4 + c], a[best * 4 + c]);
                    std::swap(b[i * 4 + c], b[best * 4 + c]);
                }
        }

        const float pivot = a[i * 4 + i];
        if (pivot != 1.0f)
            for (int c = 0; c < 4; ++c)
            {
                a[i * 4 + c] /= pivot;
                b[i * 4 + c] /= pivot;
            }

        for (int j = 0; j < 4; ++j)
        {
            if (j == i)
                continue;
            const float f = a[j * 4 + i];
            if (f == 0.0f)
                continue;
            for (int c = 0; c < 4; ++c)
            {
                a[j * 4 + c] -= f * a[i * 4 + c];
                b[j * 4 + c] -= f * b[i * 4 + c];
            }
        }
    }
    return res;
}

}  // namespace math
