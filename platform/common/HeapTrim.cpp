// malloc_trim soon after the start (and after new views), then once a period.
#include "platform/common/HeapTrim.h"

#include <malloc.h>

void CHeapTrim::Tick(double now)
{
    if (m_dNext < 0)
        m_dNext = now + m_dFirst;
    if (now < m_dNext)
        return;
    // Free pages anywhere in the heap, not only at its top.
    malloc_trim(0);
    m_dNext = now + m_dPeriod;
}

void CHeapTrim::Soon(double now)
{
    if (m_dNext < 0 || now + m_dFirst < m_dNext)
        m_dNext = now + m_dFirst;
}
