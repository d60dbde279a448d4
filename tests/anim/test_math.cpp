// The math library: conversions, interpolation, Euler angles, inversion and
// the value operations, checked against exact values and against each other.
#include "anim/Math.h"

#include <gtest/gtest.h>

#include <cmath>

using math::matrix;
using math::quat;
using math::vector;

namespace
{
// As a float this is slightly more than π, so cos(kPi / 2) comes out near -4e-8 instead of 0.
// Angles built from it need a tolerance; the tests that need exact quarter turns write the matrix
// elements by hand.
const float kPi = 3.14159265358979f;

// A tolerance of 0 demands equal values, which callers use where the arithmetic has no rounding.
void ExpectNear(const vector& a, const vector& b, float tol, const char* what = "")
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Compares component by component, so q and -q count as different. Use it where the sign of the
// result matters, and ExpectSameRotation where it does not.
void ExpectNear(const quat& a, const quat& b, float tol, const char* what = "")
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
    EXPECT_NEAR(a.w, b.w, tol) << what;
}

void ExpectNear(const matrix& a, const matrix& b, float tol, const char* what = "")
{
    // Elements are stored by columns, so a reported element i is column i / 4, row i % 4: element
    // 13 is the y translation.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tol) << what << " element " << i;
}

// Equal element by element, with no tolerance (0 and -0 count as equal).
void ExpectSame(const matrix& a, const matrix& b, const char* what = "")
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a[i], b[i]) << what << " element " << i;
}

// q and -q are the same rotation.
void ExpectSameRotation(const quat& a, const quat& b, float tol, const char* what = "")
{
    // A negative dot product means the two lie in opposite hemispheres, so a is negated before the
    // component-wise comparison.
    const bool flip = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0;
    ExpectNear(flip ? quat(-a.x, -a.y, -a.z, -a.w) : a, b, tol, what);
}

// Rotation about the z axis by angle, as a quaternion.
quat Qz(float angle) { return quat(0, 0, std::sin(angle / 2), std::cos(angle / 2)); }

// Transposes the upper 3×3 and copies the rest. For a pure rotation this is the inverse, which
// gives the inversion tests an independent answer.
matrix Transpose3(const matrix& m)
{
    matrix t = m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t[c * 4 + r] = m[r * 4 + c];
    return t;
}

// 180° rotation about unit axis n: 2·n·nᵀ − I.
matrix HalfTurn(const vector& n)
{
    const float a[3] = {n.x, n.y, n.z};
    // Relies on a default matrix being the identity: the loops fill the 3×3 part and leave the
    // last row and column as constructed.
    matrix m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[c * 4 + r] = 2 * a[r] * a[c] - (r == c ? 1.0f : 0.0f);
    return m;
}

TEST(MathQuat, IdentityRoundTripsExactly)
{
    const matrix m = quat();
    ExpectSame(m, matrix::identity(), "R(identity)");
    // Starts from values that are wrong in each component, so the assignment has to write all four
    // to pass.
    quat q(5, 5, 5, 5);
    q = matrix::identity();
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
}

TEST(MathQuat, QuarterTurnAboutZMapsXToY)
{
    const matrix m = Qz(kPi / 2);
    ExpectNear(math::transform_direction(m, vector(1, 0, 0)), vector(0, 1, 0), 1e-6f);
    ExpectNear(math::transform_direction(m, vector(0, 1, 0)), vector(-1, 0, 0), 1e-6f);
}

TEST(MathQuat, HalfTurnsTakeLargestDiagonalWithLowerAxisOnTies)
{
    // These factors give the tie axes length 1, which HalfTurn requires.
    const float h = std::sqrt(0.5f), t = 1 / std::sqrt(3.0f);
    // For "tie x,z" the axis (-h, 0, h) gives the diagonal 0, -1, 0. Picking x makes the x
    // component positive, hence (h, 0, -h, 0), the negated axis.
    struct
    {
        const char* name;
        vector axis;
        quat expected;  // positive in the component of the axis picked
    } cases[] = {
        {"about x", vector(1, 0, 0), quat(1, 0, 0, 0)},
        {"about y", vector(0, 1, 0), quat(0, 1, 0, 0)},
        {"about z", vector(0, 0, 1), quat(0, 0, 1, 0)},
        {"tie x,y", vector(h, -h, 0), quat(h, -h, 0, 0)},
        {"tie y,z", vector(0, -h, h), quat(0, h, -h, 0)},
        {"tie x,z", vector(-h, 0, h), quat(h, 0, -h, 0)},
        {"tie x,y,z", vector(t, -t, -t), quat(t, -t, -t, 0)},
    };
    for (const auto& c : cases)
    {
        // The tie cases have equal largest diagonals; picking a later axis
        // would give the negated quaternion.
        const matrix m = HalfTurn(c.axis);
        // The trace of a half turn is 2 - 3 = -1 and w is 0, so the conversion cannot divide by w
        // and has to work from a diagonal element.
        EXPECT_LE(m[0] + m[5] + m[10], 0.0f) << c.name;
        quat q;
        q = m;
        ExpectNear(q, c.expected, 1e-6f, c.name);
        // Both signs of a quaternion give the same matrix, so this checks the rotation
        // independently of the sign checked above.
        ExpectNear(matrix(q), m, 1e-6f, c.name);
    }
}

TEST(MathQuat, MatrixRoundTripThroughEulerAngles)
{
    // The trace is 4w² - 1. The first triple has w near 0.77 and a positive trace; the other three
    // have a small w and a negative one, so both ways of extracting a quaternion are exercised.
    const vector angles[] = {vector(0.3f, -0.7f, 1.1f), vector(2.5f, 0.4f, -2.9f), vector(-1.2f, 1.4f, 3.0f),
                             vector(3.1f, 0.0f, 0.0f)};
    for (const vector& a : angles)
    {
        const quat q = math::gen_euler_quat(a);
        quat back;
        back = matrix(q);
        // The matrix does not keep the quaternion's sign. The second triple has w near -0.15 and
        // its largest component, y, is negative, so the way back may return the negated
        // quaternion.
        ExpectSameRotation(back, q, 2e-6f);
    }
}

TEST(MathEuler, QuatAndMatrixAgreeAndRotateXThenYThenZ)
{
    // sin(0) and cos(0) are exact, so zero angles must give the identity without any tolerance.
    ExpectSame(math::gen_euler_matrix(vector(0, 0, 0)), matrix::identity(), "zero angles");
    const quat q0 = math::gen_euler_quat(vector(0, 0, 0));
    EXPECT_EQ(q0.x, 0.0f);
    EXPECT_EQ(q0.y, 0.0f);
    EXPECT_EQ(q0.z, 0.0f);
    EXPECT_EQ(q0.w, 1.0f);

    // The triples with three non-zero angles are the ones that can reveal a wrong rotation order;
    // the single-axis ones check each axis and its direction.
    const vector angles[] = {vector(0.3f, -0.7f, 1.1f), vector(2.5f, 0.4f, -2.9f), vector(-1.2f, 1.4f, 3.0f),
                             vector(kPi / 2, 0, 0), vector(0, kPi / 2, 0), vector(0, 0, kPi)};
    for (const vector& a : angles)
    {
        const matrix m = math::gen_euler_matrix(a);
        ExpectNear(matrix(math::gen_euler_quat(a)), m, 1e-6f, "quat vs matrix");
        // Vectors are multiplied on the right, so the rightmost factor, the x rotation, acts
        // first.
        const matrix composed = math::gen_euler_matrix(vector(0, 0, a.z)) * math::gen_euler_matrix(vector(0, a.y, 0)) *
                                math::gen_euler_matrix(vector(a.x, 0, 0));
        ExpectNear(composed, m, 1e-6f, "Rz·Ry·Rx");
    }
    // Right-handed: +90° about x takes y to z.
    ExpectNear(math::transform_direction(math::gen_euler_matrix(vector(kPi / 2, 0, 0)), vector(0, 1, 0)),
               vector(0, 0, 1), 1e-6f);
}

TEST(MathSlerp, EndPointsMidpointAndExtrapolationAlongShorterArc)
{
    const quat a = Qz(0.2f), b = Qz(0.8f), negB(-b.x, -b.y, -b.z, -b.w);
    // The expected angle is 0.2 + 0.6t, also outside 0..1: t = 2 gives 1.4 and t = -1 gives -0.4,
    // so slerp must not clamp t.
    const struct
    {
        float t, angle;
    } cases[] = {{0.0f, 0.2f}, {0.5f, 0.5f}, {1.0f, 0.8f}, {2.0f, 1.4f}, {-1.0f, -0.4f}};
    for (const auto& c : cases)
    {
        ExpectNear(math::slerp(a, b, c.t), Qz(c.angle), 1e-6f, "b");
        // The dot product of a and negB is -cos(0.3), about -0.96. Without the flip the path would
        // run the long way round; the result must also keep a's sign, as the comparison is
        // component-wise.
        ExpectNear(math::slerp(a, negB, c.t), Qz(c.angle), 1e-6f, "-b is flipped");
    }
}

TEST(MathSlerp, CoincidentAndOppositeQuaternionsGiveA)
{
    const quat a = math::gen_euler_quat(vector(0.4f, -1.0f, 2.0f));
    const quat negA(-a.x, -a.y, -a.z, -a.w);
    for (float t : {0.0f, 0.3f, 1.0f, 2.0f, -0.5f})
    {
        // The angle between the inputs is 0, so the usual weights, divided by its sine, would be 0
        // / 0. The same holds for -a once it is flipped.
        ExpectNear(math::slerp(a, a, t), a, 1e-7f, "a, a");
        ExpectNear(math::slerp(a, negA, t), a, 1e-7f, "a, -a");
    }
}

TEST(MathSpline, QuatSplineHitsKeysAndFollowsEvenSteps)
{
    const quat q = math::gen_euler_quat(vector(0.4f, -1.0f, 2.0f));
    // The curve runs from k[1] to k[2], with the outer keys shaping it: t = 0.5 must give the
    // angle 0.3 + 0.15 = 0.45.
    const quat k[4] = {Qz(0.0f), Qz(0.3f), Qz(0.6f), Qz(0.9f)};
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        ExpectNear(math::quat_catmull_rom(q, q, q, q, t), q, 1e-6f, "equal keys");
        // Evenly spaced keys on one great circle: the spline moves evenly.
        ExpectNear(math::quat_catmull_rom(k[0], k[1], k[2], k[3], t), Qz(0.3f + 0.3f * t), 1e-6f, "even steps");
    }
    const quat u = math::gen_euler_quat(vector(1.0f, 0.2f, -0.3f)), v = math::gen_euler_quat(vector(-0.5f, 0.9f, 1.2f));
    // At t = 0 the sign must match u as well, unlike at the other end.
    ExpectNear(math::quat_catmull_rom(q, u, v, q, 0.0f), u, 1e-6f, "t = 0");
    // The shorter-arc flips inside the spline may end it on -v, the same rotation.
    ExpectSameRotation(math::quat_catmull_rom(q, u, v, q, 1.0f), v, 1e-6f, "t = 1");
}

TEST(MathSpline, VectorSplineAndLinearBlend)
{
    const vector p0(1, -2, 3), p1(4, 0.5f, -1), p2(-3, 2, 7), p3(0, 9, -4);
    const vector s0 = math::catmull_rom(p0, p1, p2, p3, 0.0f), s1 = math::catmull_rom(p0, p1, p2, p3, 1.0f);
    // The ends must reproduce the keys exactly, so this compares with == and allows no rounding
    // error.
    EXPECT_TRUE(s0.x == p1.x && s0.y == p1.y && s0.z == p1.z);
    EXPECT_TRUE(s1.x == p2.x && s1.y == p2.y && s1.z == p2.z);

    const vector step(1, 2, -3);
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
    {
        ExpectNear(math::catmull_rom(p1, p1, p1, p1, t), p1, 1e-6f, "equal points");
        // Evenly spaced points on a line must give even motion along it: t = 0.5 gives step * 1.5
        // = (1.5, 3, -4.5).
        ExpectNear(math::catmull_rom(step * 0, step * 1, step * 2, step * 3, t), step * (1 + t), 1e-5f, "a line");
    }
    // At t = 0.5 the Catmull-Rom weights are -1/16, 9/16, 9/16, -1/16. For x that is (4 - 3) *
    // 0.5625 - (1 + 0) * 0.0625 = 0.5.
    ExpectNear(math::catmull_rom(p0, p1, p2, p3, 0.5f), (p1 + p2) * 0.5625f - (p0 + p3) * 0.0625f, 1e-5f, "midpoint");

    ExpectNear(math::linear(p0, p1, 0.0f), p0, 0);
    ExpectNear(math::linear(p0, p1, 1.0f), p1, 0);
    ExpectNear(math::linear(p0, p1, 2.0f), p1 * 2 - p0, 1e-6f, "unclamped");
}

// The elimination without row exchanges, written out plainly.
matrix PlainElimination(const matrix& m)
{
    // r starts as the identity and receives each operation applied to a, so it holds the inverse
    // once a is reduced to the identity. Each group of four stored elements is treated as a row;
    // this inverts the transpose, whose result is stored as the transposed inverse, so the layout
    // comes out right.
    matrix a = m, r;
    for (int i = 0; i < 4; ++i)
    {
        // Copied first, because the loop overwrites the pivot with 1 at c == i while later
        // elements still need the old value. It must not be 0: there is no fallback here.
        const float p = a[i * 4 + i];
        if (p != 1.0f)
            for (int c = 0; c < 4; ++c)
                a[i * 4 + c] /= p, r[i * 4 + c] /= p;
        for (int j = 0; j < 4; ++j)
        {
            // Also a copy, since the subtraction clears this element at c == i before the row is
            // finished.
            const float f = a[j * 4 + i];
            if (j != i && f != 0.0f)
                for (int c = 0; c < 4; ++c)
                    a[j * 4 + c] -= f * a[i * 4 + c], r[j * 4 + c] -= f * r[i * 4 + c];
        }
    }
    return r;
}

TEST(MathInvert, IdentityTranslationAndRotations)
{
    ExpectSame(math::invert_matrix(matrix::identity()), matrix::identity(), "identity");
    const vector p(3.5f, -2.25f, 100.0f);
    // The pivots are all 1 and the offsets are merely subtracted from 0, so nothing rounds and the
    // result must be exact.
    ExpectSame(math::invert_matrix(math::translation(p)), math::translation(-p), "T(p)");

    const matrix r = math::gen_euler_matrix(vector(0.3f, -0.7f, 1.1f));
    ExpectNear(math::invert_matrix(r), Transpose3(r), 1e-6f, "rotation");

    matrix general = math::translation(p) * r;
    // Changing these elements makes the 3×3 part no longer a rotation, so an inverse that just
    // transposed it would fail.
    general[0] *= 2.0f, general[5] *= 0.5f, general[9] += 0.25f;
    ExpectNear(math::invert_matrix(general) * general, matrix::identity(), 1e-5f, "general affine");
}

TEST(MathInvert, ZeroPivotsFallBackToRowExchange)
{
    // Exact quarter turns: each has a zero on the diagonal where a pivot is read.
    matrix rz, rx, ry;
    rz[0] = 0, rz[1] = 1, rz[4] = -1, rz[5] = 0;
    rx[5] = 0, rx[6] = 1, rx[9] = -1, rx[10] = 0;
    ry[0] = 0, ry[2] = -1, ry[8] = 1, ry[10] = 0;
    // The zero pivot turns up at different steps: the first for rz, ry and the translated rz, the
    // second for rx and for the product, whose first pivot is -1.
    const matrix cases[] = {rz, rx, ry, math::translation(vector(1, 2, 3)) * rz, rz * rx * ry};
    for (const matrix& m : cases)
    {
        // Dividing by a zero pivot would leave infinities or NaN here, so the elements are checked
        // before the product is formed.
        const matrix inv = math::invert_matrix(m);
        for (float e : inv.m)
            ASSERT_TRUE(std::isfinite(e));
        ExpectNear(inv * m, matrix::identity(), 1e-6f, "inverse · m");
    }
    ExpectSame(math::invert_matrix(rz), Transpose3(rz), "rotation about z");
}

TEST(MathInvert, NonZeroPivotsKeepPlainEliminationBitForBit)
{
    // A tiny first pivot: any pivoting would pick another row and round differently.
    matrix m = math::gen_euler_matrix(vector(0.9f, -0.4f, 1.3f));
    m[0] = 1e-3f, m[12] = 4.0f, m[13] = -7.5f, m[14] = 0.125f;
    // Exact equality holds only while both sides perform the same operations in the same order.
    // Rearranging the arithmetic in either one can change the last bits and fail this test.
    ExpectSame(math::invert_matrix(m), PlainElimination(m), "small pivot");
    const matrix r = math::gen_euler_matrix(vector(2.0f, 1.0f, -0.5f));
    ExpectSame(math::invert_matrix(r), PlainElimination(r), "rotation");
}

TEST(MathVector, NormalizeGuardsZeroLength)
{
    vector v(3, 0, -4);
    v.normalize();
    ExpectNear(v, vector(0.6f, 0, -0.8f), 1e-7f);
    const vector w(0, 6, 8);
    // The free function returns the unit vector and leaves w alone, while the member above changes
    // its own object.
    ExpectNear(math::normalize(w), vector(0, 0.6f, 0.8f), 1e-7f);
    ExpectNear(w, vector(0, 6, 8), 0, "argument unchanged");

    vector zero;
    zero.normalize();
    // Dividing by a zero length would give NaN, which is not equal to 0; both forms must return
    // the zero vector instead.
    const vector z2 = math::normalize(vector(0, 0, 0));
    for (float e : {zero.x, zero.y, zero.z, z2.x, z2.y, z2.z})
        EXPECT_EQ(e, 0.0f);
}

TEST(MathVector, ValueOperationsAndTransforms)
{
    // These values and the results below are exactly representable as floats, which is why the
    // tolerance is 0.
    const vector a(1, 2, 3), b(-4, 0.5f, 2);
    ExpectNear(a + b, vector(-3, 2.5f, 5), 0);
    ExpectNear(a - b, vector(5, 1.5f, 1), 0);
    ExpectNear(-a, vector(-1, -2, -3), 0);
    ExpectNear(a * 2.0f, vector(2, 4, 6), 0);
    ExpectNear(a / 4.0f, vector(0.25f, 0.5f, 0.75f), 0);
    EXPECT_EQ(math::dot(a, b), 3.0f);
    EXPECT_EQ(math::length(vector(2, 3, 6)), 7.0f);
    ExpectNear(math::cross(vector(1, 0, 0), vector(0, 1, 0)), vector(0, 0, 1), 0, "x × y = z");
    ExpectNear(math::cross(a, b), vector(2.5f, -14, 8.5f), 0);

    // T·R rotates first, then translates; directions ignore the translation.
    matrix rz;
    rz[0] = 0, rz[1] = 1, rz[4] = -1, rz[5] = 0;
    const matrix tr = math::translation(vector(10, 20, 30)) * rz;
    ExpectNear(math::transform_point(tr, vector(1, 0, 0)), vector(10, 21, 30), 0);
    ExpectNear(math::transform_direction(tr, vector(1, 0, 0)), vector(0, 1, 0), 0);
    // In the other order the translation acts first: (1, 0, 0) becomes (11, 20, 30), and the
    // quarter turn takes that to (-20, 11, 30).
    ExpectNear(math::transform_point(rz * math::translation(vector(10, 20, 30)), vector(1, 0, 0)), vector(-20, 11, 30), 0);
}
}  // namespace
