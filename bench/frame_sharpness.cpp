// frame_sharpness: how much fine detail the lower third of rendered frames
// holds, where the chase camera sees the ground nearest.
//
//   frame_sharpness FRAME.png...
//
// For each frame: the luma (0.299 R + 0.587 G + 0.114 B, in grey levels
// 0..255) of the lower third of the rows, and the finest band of its
// Laplacian pyramid, the image less its 5-tap binomial reduction expanded
// again (Burt and Adelson), which is the detail above half the frame's
// resolution. The measure is that band's RMS in grey levels, over the band
// less a 4-pixel margin. A frame counts as ground when under 1 % of its
// lower third looks like sky (blue over red); the last line is the median of
// those frames. One line a frame: "NAME rms ground|sky".
#include "resources/ImageDecode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
struct SGrey
{
    int w = 0, h = 0;
    std::vector<float> v;
    float& At(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
    float At(int x, int y) const { return v[static_cast<size_t>(y) * w + x]; }
};

const float kBinomial[5] = {1 / 16.f, 4 / 16.f, 6 / 16.f, 4 / 16.f, 1 / 16.f};

int Mirror(int i, int n) { return i < 0 ? -i : (i >= n ? 2 * n - 2 - i : i); }

// Blur with the binomial and keep every other sample on both axes.
SGrey Reduce(const SGrey& in)
{
    SGrey rows;
    rows.w = (in.w + 1) / 2;
    rows.h = in.h;
    rows.v.resize(static_cast<size_t>(rows.w) * rows.h);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < rows.w; ++x)
        {
            float s = 0;
            for (int k = -2; k <= 2; ++k)
                s += kBinomial[k + 2] * in.At(Mirror(2 * x + k, in.w), y);
            rows.At(x, y) = s;
        }
    SGrey out;
    out.w = rows.w;
    out.h = (in.h + 1) / 2;
    out.v.resize(static_cast<size_t>(out.w) * out.h);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
        {
            float s = 0;
            for (int k = -2; k <= 2; ++k)
                s += kBinomial[k + 2] * rows.At(x, Mirror(2 * y + k, rows.h));
            out.At(x, y) = s;
        }
    return out;
}

// The reduced image back at w x h: zeros between the samples, the binomial
// times two on each axis.
SGrey Expand(const SGrey& in, int w, int h)
{
    SGrey rows;
    rows.w = w;
    rows.h = in.h;
    rows.v.resize(static_cast<size_t>(w) * in.h);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float s = 0;
            for (int k = -2; k <= 2; ++k)
            {
                const int t = Mirror(x + k, w);
                if ((t & 1) == 0)
                    s += 2 * kBinomial[k + 2] * in.At(t / 2, y);
            }
            rows.At(x, y) = s;
        }
    SGrey out;
    out.w = w;
    out.h = h;
    out.v.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float s = 0;
            for (int k = -2; k <= 2; ++k)
            {
                const int t = Mirror(y + k, h);
                if ((t & 1) == 0)
                    s += 2 * kBinomial[k + 2] * rows.At(x, t / 2);
            }
            out.At(x, y) = s;
        }
    return out;
}

bool ReadFile(const char* path, std::vector<unsigned char>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The lower third's band RMS and whether it is ground; false when the file
// is no image of three or four channels.
bool Measure(const char* path, double* rms, bool* ground)
{
    std::vector<unsigned char> bytes;
    SImage image;
    if (!ReadFile(path, &bytes) || !DecodeImage(bytes.data(), bytes.size(), image) || image.m_nChannels < 3)
        return false;
    const int top = image.m_nHeight * 2 / 3;
    SGrey y;
    y.w = image.m_nWidth;
    y.h = image.m_nHeight - top;
    y.v.resize(static_cast<size_t>(y.w) * y.h);
    size_t sky = 0;
    for (int j = 0; j < y.h; ++j)
        for (int i = 0; i < y.w; ++i)
        {
            const unsigned char* p =
                &image.m_Pixels[(static_cast<size_t>(top + j) * image.m_nWidth + i) * image.m_nChannels];
            y.At(i, j) = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
            sky += p[2] > p[0] + 8;
        }
    const SGrey e = Expand(Reduce(y), y.w, y.h);
    double sum = 0;
    size_t n = 0;
    for (int j = 4; j < y.h - 4; ++j)
        for (int i = 4; i < y.w - 4; ++i)
        {
            const double d = y.At(i, j) - e.At(i, j);
            sum += d * d;
            ++n;
        }
    *rms = n ? std::sqrt(sum / n) : 0;
    *ground = sky * 100 < y.v.size();
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: frame_sharpness FRAME.png...\n");
        return 2;
    }
    std::vector<double> ground;
    for (int a = 1; a < argc; ++a)
    {
        double rms = 0;
        bool isGround = false;
        if (!Measure(argv[a], &rms, &isGround))
        {
            std::fprintf(stderr, "frame_sharpness: %s is no RGB image\n", argv[a]);
            return 1;
        }
        std::printf("%s %.3f %s\n", argv[a], rms, isGround ? "ground" : "sky");
        if (isGround)
            ground.push_back(rms);
    }
    if (ground.empty())
    {
        std::printf("median: no ground frames\n");
        return 0;
    }
    std::sort(ground.begin(), ground.end());
    const size_t m = ground.size();
    const double median = m % 2 ? ground[m / 2] : 0.5 * (ground[m / 2 - 1] + ground[m / 2]);
    std::printf("median of %zu ground frames: %.3f grey levels (lowest %.3f, highest %.3f)\n", m, median, ground[0],
                ground[m - 1]);
    return 0;
}
