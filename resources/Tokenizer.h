// TSimpleTokenizer<N>: cuts a text blob into whitespace-separated tokens,
// in place, without allocating or copying the text. N is the size of the
// token buffer, so the longest token is N - 1 bytes. The loaders of all text
// formats use TSimpleTokenizer<256u> and give the tokens their meaning.
//
//   TSimpleTokenizer<256u> tok(blob->GetData(), blob->GetSize());
//   while (tok.GetToken()) { ... tok.Token() ... }
#pragma once

#include <cstdint>

template <unsigned N>
class TSimpleTokenizer
{
    static_assert(N >= 1, "the token buffer needs room for the terminating zero");

public:
    TSimpleTokenizer() { m_szToken[0] = 0; }
    TSimpleTokenizer(const unsigned char* data, uint32_t size) { Set(data, size); }

    // Starts over on a new text; the text is not owned and must outlive the reads.
    void Set(const unsigned char* data, uint32_t size)
    {
        m_pData = data;
        m_nSize = size;
        m_nPos = 0;
        m_nLen = 0;
        m_szToken[0] = 0;
    }

    // Reads the next token into the token buffer. False at the end of the
    // text, on a null text, and on a token longer than N - 1 bytes (whose
    // bytes up to the overflow stay consumed).
    bool GetToken()
    {
        if (!m_pData)
            return false;
        // Works on locals: stores into the char buffer could alias the
        // members and would force them back to memory at every byte.
        const unsigned char* p = m_pData + m_nPos;
        const unsigned char* const end = m_pData + m_nSize;
        while (p < end && _IsSeparator(*p))
            ++p;
        if (p >= end)
        {
            m_nPos = m_nSize;
            return false;
        }

        // The separator that ends the token is consumed with it.
        uint32_t nLen = 0;
        char* const out = m_szToken;
        while (p < end)
        {
            const unsigned char c = *p++;
            if (_IsSeparator(c))
                break;
            if (nLen == N - 1)
            {
                m_nPos = static_cast<uint32_t>(p - m_pData);
                m_szToken[0] = 0;
                m_nLen = 0;
                return false;
            }
            out[nLen++] = static_cast<char>(c);
        }
        out[nLen] = 0;
        m_nPos = static_cast<uint32_t>(p - m_pData);
        m_nLen = nLen;
        return true;
    }

    // The last token read, zero-terminated; valid until the next GetToken.
    // A zero byte inside a token cuts this text short.
    const char* Token() const { return m_szToken; }

    // Bytes in the last token read (up to a zero byte inside it, if any,
    // Token() ends earlier).
    uint32_t Length() const { return m_nLen; }

    // Index of the next byte to read.
    uint32_t Position() const { return m_nPos; }

private:
    // Exactly space, tab, line feed and carriage return; every other byte,
    // including zero and bytes of 0x80 and above, belongs to a token.
    static bool _IsSeparator(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    const unsigned char* m_pData = nullptr;
    uint32_t m_nSize = 0;
    uint32_t m_nPos = 0;
    uint32_t m_nLen = 0;
    char m_szToken[N];
};
