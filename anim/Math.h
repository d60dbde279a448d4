// Geometry value types and their conversions: math::vector (x, y, z),
// math::quat (x, y, z, w, scalar last) and math::matrix (sixteen floats,
// column-major for column vectors, translation in elements 12 to 14, the
// memory layout of OpenGL). All plain floats held by value; nothing here
// allocates. Where a step is computed in double precision, that is part of
// the result: keep the casts as they are.
#pragma once

#include <cmath>

namespace math
{

struct vector
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    vector() = default;
    vector(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    vector& operator+=(const vector& v) { x += v.x; y += v.y; z += v.z; return *this; }
    vector& operator-=(const vector& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    vector& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // A true division of each component, not a multiplication by 1/s.
    vector& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    // Divides in place by the length; a zero-length vector stays as it is
    // instead of turning into NaN.
    vector& normalize()
    {
        const float len = std::sqrt(x * x + y * y + z * z);
        if (len != 0.0f)
            *this /= len;
        return *this;
    }
};

inline vector operator+(const vector& a, const vector& b) { return vector(a.x + b.x, a.y + b.y, a.z + b.z); }
inline vector operator-(const vector& a, const vector& b) { return vector(a.x - b.x, a.y - b.y, a.z - b.z); }
inline vector operator-(const vector& a) { return vector(-a.x, -a.y, -a.z); }
inline vector operator*(const vector& a, float s) { return vector(a.x * s, a.y * s, a.z * s); }
inline vector operator*(float s, const vector& a) { return vector(a.x * s, a.y * s, a.z * s); }
inline vector operator/(const vector& a, float s) { return vector(a.x / s, a.y / s, a.z / s); }

inline float dot(const vector& a, const vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Right-handed cross product.
inline vector cross(const vector& a, const vector& b)
{
    return vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float length(const vector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// A copy divided by its length; a zero-length vector comes back unchanged.
inline vector normalize(const vector& a)
{
    vector v = a;
    return v.normalize();
}

struct matrix
{
    // Element c*4 + r is row r, column c.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    matrix() = default;  // the identity

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    const float* data() const { return m; }

    static matrix identity() { return matrix(); }
};

// T(p): the identity with p as translation.
inline matrix translation(const vector& p)
{
    matrix t;
    t.m[12] = p.x;
    t.m[13] = p.y;
    t.m[14] = p.z;
    return t;
}

// A·B, which applies B first; each element summed in single precision in the
// order k = 0, 1, 2, 3.
inline matrix operator*(const matrix& a, const matrix& b)
{
    matrix r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
        {
            float s = a.m[row] * b.m[c * 4];
            s += a.m[4 + row] * b.m[c * 4 + 1];
            s += a.m[8 + row] * b.m[c * 4 + 2];
            s += a.m[12 + row] * b.m[c * 4 + 3];
            r.m[c * 4 + row] = s;
        }
    return r;
}

// The image of point p (with the translation).
inline vector transform_point(const matrix& m, const vector& p)
{
    return vector(m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12],
                  m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
                  m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]);
}

// The image of direction d, such as a normal (no translation).
inline vector transform_direction(const matrix& m, const vector& d)
{
    return vector(m.m[0] * d.x + m.m[4] * d.y + m.m[8] * d.z,
                  m.m[1] * d.x + m.m[5] * d.y + m.m[9] * d.z,
                  m.m[2] * d.x + m.m[6] * d.y + m.m[10] * d.z);
}

struct quat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    quat() = default;  // the identity rotation
    quat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

    // R(q), the rotation matrix of this quaternion.
    operator matrix() const;
    // Sets the quaternion from the rotation part (the 3×3 block) of m.
    quat& operator=(const matrix& m);
};

// Component-wise blend t·b + (1 − t)·a; t is not clamped.
template <class T>
T linear(const T& a, const T& b, float t)
{
    return b * t + a * (1.0f - t);
}

// Uniform Catmull-Rom point between p1 (t = 0) and p2 (t = 1).
template <class T>
T catmull_rom(const T& p0, const T& p1, const T& p2, const T& p3, float t)
{
    const T a = p0 * ((((2.0f - t) * t - 1.0f) * t)) / 2.0f;
    const T b = p1 * (((3.0f * t - 5.0f) * t * t + 2.0f)) / 2.0f;
    const T c = p2 * ((((-3.0f * t + 4.0f) * t + 1.0f) * t)) / 2.0f;
    const T d = p3 * (((t - 1.0f) * t * t)) / 2.0f;
    return a + b + c + d;
}

// Spherical linear interpolation along the shorter arc; t is not clamped, so
// values outside 0..1 extrapolate. The result is not renormalised.
quat slerp(quat a, quat b, float t);

// Rotation spline between q1 (t = 0) and q2 (t = 1), built from slerps.
quat quat_catmull_rom(const quat& q0, const quat& q1, const quat& q2, const quat& q3, float t);

// Euler angles in radians: rotation about x, then y, then z.
quat gen_euler_quat(const vector& angles);
matrix gen_euler_matrix(const vector& angles);

// Gauss-Jordan inverse without row exchanges; rows are exchanged only where
// a pivot is exactly zero, so every other result is that of the plain
// elimination.
matrix invert_matrix(const matrix& m);

}  // namespace math
