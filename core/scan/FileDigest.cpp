/*
 * Cuts reads of grown files: size 4096, start 0, got 6000 gives 4096.
 */
#include "core/scan/FileDigest.h"

int64_t BytesInStreamDigest(int64_t Size, int64_t Start, int64_t Got) {
    if (Start < Size && Start + Got > Size && Size % kStreamPiece == 0)
        return Size - Start;
    return Got;
}
