// Run by the foundation tests to watch the global MemSeg pool at exit.
//   leak          leaves one 30-byte fast segment allocated and prints its
//                 address ("%08lx") on standard output;
//   global-frees  a global and a function-local static each hold a segment
//                 and give it back in their destructors, after main.
#include "foundation/memseg.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct SegmentHolder {
    void* data = nullptr;
    ~SegmentHolder()
    {
        if (data && !GlobalMemPool().Free(data, 40))
            std::printf("release failed\n");
    }
};

SegmentHolder globalHolder;

SegmentHolder& LocalHolder()
{
    static SegmentHolder holder;
    return holder;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    if (std::strcmp(argv[1], "leak") == 0) {
        void* data = GlobalMemPool().AllocPublic(30);
        if (!data)
            return 1;
        std::printf("%08lx\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(data)));
        return 0;
    }
    if (std::strcmp(argv[1], "global-frees") == 0) {
        globalHolder.data = GlobalMemPool().AllocPublic(40);
        LocalHolder().data = GlobalMemPool().AllocPublic(40);
        return globalHolder.data && LocalHolder().data ? 0 : 1;
    }
    return 2;
}
