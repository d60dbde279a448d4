// IData: an owned, immutable byte blob holding one whole pack entry.
// _data is its one implementation: a malloc'd buffer of exactly GetSize()
// bytes, with no terminating zero byte.
#pragma once

#include <cstdint>
#include <cstdlib>

class IData
{
public:
    virtual const unsigned char* GetData() const = 0;
    virtual int32_t GetSize() const = 0;
    virtual ~IData() {}
};

class _data : public IData
{
public:
    // Takes ownership of a buffer allocated with malloc.
    _data(unsigned char* bytes, int32_t size) : m_pBytes(bytes), m_nSize(size) {}
    ~_data() override
    {
        std::free(m_pBytes);
        m_pBytes = nullptr;
        m_nSize = 0;
    }
    _data(const _data&) = delete;
    _data& operator=(const _data&) = delete;

    const unsigned char* GetData() const override { return m_pBytes; }
    int32_t GetSize() const override { return m_nSize; }

private:
    unsigned char* m_pBytes;
    int32_t m_nSize;
};
