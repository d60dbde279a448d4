// The canyon as a height field: a gorge that winds along a closed loop,
// cut into a high, terraced tableland with mesas and buttes, its walls
// stepped by horizontal rock strata, a sandy floor with a dry river bed.
// Heights are sampled on a square grid of (2^k + 1) points per side.
#pragma once

#include "tools/common/GenMath.h"

#include <cstdint>
#include <vector>

namespace gen
{
// What covers the bottom of the gorge: sand, the dry river bed along the
// channel, and scree fanning out from the foot of the walls. Higher up the
// cover is none: the ground there is bare rock or ledges.
enum EGroundCover
{
    CoverNone = 0,
    CoverSand,
    CoverRiverBed,
    CoverScree,
};

// What the generator knows about a point besides its height.
struct SCanyonSample
{
    double z = 0;          // surface height
    double floorZ = 0;     // floor height of the nearest gorge section
    double dist = 0;       // horizontal distance from the gorge's centre line
    double lateral = 0;    // signed distance (left positive)
    double along = 0;      // arc length of the nearest centre-line point
    int cover = CoverNone; // EGroundCover
    // The same cover as soft shares over about 40 units either side of each
    // boundary, indexed by EGroundCover (CoverNone: bare rock); they add up to 1.
    double share[4] = {0, 0, 0, 0};
};

class CCanyon
{
public:
    static constexpr double Extent = 15000.0;  // the grid spans [-Extent, Extent]
    static constexpr double StrataPeriod = 2048.0;
    static constexpr double StrataBase = 60.0;  // strata start above the floor

    // Builds the centre line and samples the grid (gridSize = 2^k + 1).
    void Generate(uint32_t seed, int gridSize);

    int GridSize() const { return m_nGrid; }
    double Cell() const { return 2 * Extent / (m_nGrid - 1); }
    double GridX(int i) const { return -Extent + i * Cell(); }
    double H(int i, int j) const { return m_Heights[static_cast<size_t>(j) * m_nGrid + i]; }
    const std::vector<double>& Heights() const { return m_Heights; }
    // The ground cover at each grid point (EGroundCover), in the order of Heights().
    const std::vector<uint8_t>& Covers() const { return m_Covers; }
    // Bilinear height at a world point (clamped to the grid).
    double HeightAt(double x, double y) const;
    // Surface normal from the grid, bilinear between grid normals.
    V3 NormalAt(double x, double y) const;

    // The full evaluation at a world point (independent of the grid).
    SCanyonSample Evaluate(double x, double y) const;

    // Centre line: closed, sampled at equal arc length.
    double LoopLength() const { return m_dLength; }
    V3 CentreAt(double s) const;  // z = floor height there
    V3 TangentAt(double s) const;
    double FloorHalfWidth(double s) const;
    double ChannelOffset(double s) const;  // lateral position of the dry river bed

    // Strata: which layer a height lies in, and its boundaries.
    int StratumAt(double z, double* bottom = nullptr, double* top = nullptr) const;
    double StratumHardness(int layer) const;
    uint32_t Seed() const { return m_nSeed; }

private:
    double _Terrace(double z) const;
    double _Plateau(double x, double y) const;
    void _Nearest(double x, double y, double* dist, double* lateral, double* along) const;
    double _Periodic(double s, uint32_t salt, double wavelength) const;
    // Gorge dimensions as slow fields over the plane, read at any point.
    double _FloorHalfWidthAt(double x, double y) const;
    double _WallWidthAt(double x, double y) const;
    double _FloorZAt(double x, double y) const;
    void _CoverAt(double x, double y, double height, double floorHalfWidth, double channelDist,
                  double channelHalfWidth, SCanyonSample* at) const;

    uint32_t m_nSeed = 1;
    int m_nGrid = 0;
    std::vector<double> m_Heights;
    std::vector<uint8_t> m_Covers;
    std::vector<V3> m_Normals;

    std::vector<V3> m_Line;        // centre line points (closed, last != first)
    double m_dLength = 0;
    double m_dStep = 0;            // arc length between line points
    int m_nMeanders = 0;
    double m_dMeanderPhase = 0;

    // Buckets of centre-line segments for nearest-point queries.
    int m_nBuckets = 0;
    double m_dBucket = 0;
    std::vector<std::vector<int>> m_BucketSegs;

    std::vector<double> m_StrataBounds;  // within one period, ascending, from 0
    std::vector<double> m_StrataHard;
};
}
