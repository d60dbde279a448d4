// Builds the text files of the pack: tokens separated by single spaces,
// lines ended by '\n', numbers printed the same on every machine (no
// locale, trailing zeros trimmed).
#pragma once

#include "tools/common/GenMath.h"

#include <string>

namespace gen
{
class CTextWriter
{
public:
    void Word(const char* w);
    void Int(long long v);
    // A real with at most `decimals` decimals, trailing zeros removed.
    void Real(double v, int decimals);
    // The three components as reals.
    void Reals(const V3& v, int decimals);
    void EndLine();
    void Line(const char* text);
    std::string Take() { return std::move(m_Text); }

private:
    void _Sep();
    std::string m_Text;
    bool m_bLineStart = true;
};
}
