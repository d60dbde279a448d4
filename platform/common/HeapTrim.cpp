// malloc_trim once a period.
#include "platform/common/HeapTrim.h"

#include <malloc.h>

void CHeapTrim::Tick(double now)
{
    if (m_dNext < 0)
        m_dNext = now + m_dPeriod;
    if (now < m_dNext)
        return;
    // Free pages anywhere in the heap, not only at its top.
    malloc_trim(0);
    m_dNext = now + m_dPeriod;
}
