// The allocation record behind FuzzLargestAllocation, fed by the
// sanitizer's allocation hook.
#include "FuzzSupport.h"

#include <sanitizer/allocator_interface.h>

namespace
{
size_t g_nLargest = 0;

void OnMalloc(const volatile void*, size_t size)
{
    if (size > g_nLargest)
        g_nLargest = size;
}

void OnFree(const volatile void*) {}

struct SInstall
{
    SInstall() { __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree); }
} g_Install;
}  // namespace

void FuzzResetLargestAllocation()
{
    g_nLargest = 0;
}

size_t FuzzLargestAllocation()
{
    return g_nLargest;
}
