// Token text output.
#include "tools/common/TextWriter.h"

#include <cmath>
#include <cstdio>

namespace gen
{
// Puts the space before a token instead of after it, so lines carry no trailing space.
void CTextWriter::_Sep()
{
    if (!m_bLineStart)
        m_Text += ' ';
    m_bLineStart = false;
}

void CTextWriter::Word(const char* w)
{
    _Sep();
    m_Text += w;
}

void CTextWriter::Int(long long v)
{
    _Sep();
    m_Text += std::to_string(v);
}

void CTextWriter::Real(double v, int decimals)
{
    _Sep();
    double scale = std::pow(10.0, decimals);
    double r = std::round(v * scale) / scale;
    if (r == 0)
        r = 0;  // no "-0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, r);
    std::string s(buf);
    // Trims only behind a decimal point: 1.500 becomes 1.5 and 2.000 becomes 2, while 100 printed
    // with 0 decimals keeps its zeros.
    if (s.find('.') != std::string::npos)
    {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    if (s == "-0")
        s = "0";
    m_Text += s;
}

void CTextWriter::Reals(const V3& v, int decimals)
{
    Real(v.x, decimals);
    Real(v.y, decimals);
    Real(v.z, decimals);
}

void CTextWriter::EndLine()
{
    m_Text += '\n';
    m_bLineStart = true;
}

// Ends a half-written line first, so text starts on a line of its own. It goes in as it stands,
// without a separator.
void CTextWriter::Line(const char* text)
{
    if (!m_bLineStart)
        EndLine();
    m_Text += text;
    EndLine();
}
}
