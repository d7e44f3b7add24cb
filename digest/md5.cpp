// MD5 message digest, after the reference implementation of RFC 1321.

#include "md5.h"

#include "FileStream.h"
#include "NumberText.h"

#include <cstring>

namespace {

using UINT4 = uint32_t;
using TArray4UINT4 = UINT4[4];
using TArray2UINT4 = UINT4[2];
using TArray64Byte = uint8_t[64];
using PArray4UINT4 = UINT4*;
using PArray64Byte = const uint8_t*;
using PByteArray = uint8_t*;
using PUINT4Array = UINT4*;

// The number of bytes waiting in buffer is not stored: it is count in bytes modulo 64. State
// covers the whole blocks already transformed, so count and buffer must change together.
struct TMD5Context {
    TArray4UINT4 state; // A, B, C, D
    TArray2UINT4 count; // bits fed so far, modulo 2^64, low word first
    TArray64Byte buffer;
};

// Rotation amounts by round and position; each row of four repeats four times within its round.
constexpr int S11 = 7, S12 = 12, S13 = 17, S14 = 22;
constexpr int S21 = 5, S22 = 9, S23 = 14, S24 = 20;
constexpr int S31 = 4, S32 = 11, S33 = 16, S34 = 23;
constexpr int S41 = 6, S42 = 10, S43 = 15, S44 = 21;

// The remaining 63 bytes are zero. MD5Final takes a prefix of 1 to 64 bytes, so the array must be
// a full block long.
const TArray64Byte Padding = {0x80};

// The length test matters because memcpy requires valid pointers even for zero bytes.
void MD5_memcpy(PByteArray Output, const uint8_t* Input, unsigned Len) {
    if (Len != 0)
        std::memcpy(Output, Input, Len);
}

// The barrier tells the compiler the bytes may still be read, so a wipe of a dead buffer stays.
void MD5_memset(PByteArray Output, int32_t Value, unsigned Len) {
    std::memset(Output, Value, Len);
    __asm__ __volatile__("" : : "r"(Output) : "memory");
}

// Len must be a multiple of 4. The low byte goes first on any host: 0x67452301 is written as 01 23
// 45 67.
void MD5Encode(PByteArray Output, const UINT4* Input, unsigned Len) {
    for (unsigned i = 0, j = 0; j < Len; ++i, j += 4) {
        Output[j] = static_cast<uint8_t>(Input[i]);
        Output[j + 1] = static_cast<uint8_t>(Input[i] >> 8);
        Output[j + 2] = static_cast<uint8_t>(Input[i] >> 16);
        Output[j + 3] = static_cast<uint8_t>(Input[i] >> 24);
    }
}

// The inverse of MD5Encode, with the same need for a multiple of 4. memcpy also allows Input to be
// unaligned.
void MD5Decode(PUINT4Array Output, const uint8_t* Input, unsigned Len) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The words already lie in memory in this order; a byte loop would be vectorised badly.
    std::memcpy(Output, Input, Len);
#else
    for (unsigned i = 0, j = 0; j < Len; ++i, j += 4)
        Output[i] = UINT4(Input[j]) | (UINT4(Input[j + 1]) << 8) | (UINT4(Input[j + 2]) << 16) |
                    (UINT4(Input[j + 3]) << 24);
#endif
}

// The auxiliary functions, in forms with the same values as the RFC's that leave the step's
// dependency on b as short as possible: F and I need two operations after b, G and H one.
inline UINT4 F(UINT4 x, UINT4 y, UINT4 z) {
    // Selects y where x is 1 and z where x is 0.
    return z ^ (x & (y ^ z));
}
// The two halves never share a bit, so adding them equals or-ing them.
inline UINT4 G(UINT4 x, UINT4 y, UINT4 z) {
    return (y & ~z) + (x & z);
}
inline UINT4 H(UINT4 x, UINT4 y, UINT4 z) {
    return x ^ (y ^ z);
}
inline UINT4 I(UINT4 x, UINT4 y, UINT4 z) {
    return y ^ (x | ~z);
}

// n must be 1 to 31; a count of 0 would make the right shift 32, which is undefined.
inline UINT4 ROTATE_LEFT(UINT4 x, int n) {
    return (x << n) | (x >> (32 - n));
}

// a + x + ac does not wait for b, so it is summed first.
inline void FF(UINT4& a, UINT4 b, UINT4 c, UINT4 d, UINT4 x, int s, UINT4 ac) {
    a = b + ROTATE_LEFT(a + x + ac + F(b, c, d), s);
}
inline void GG(UINT4& a, UINT4 b, UINT4 c, UINT4 d, UINT4 x, int s, UINT4 ac) {
    a = b + ROTATE_LEFT(a + x + ac + G(b, c, d), s);
}
inline void HH(UINT4& a, UINT4 b, UINT4 c, UINT4 d, UINT4 x, int s, UINT4 ac) {
    a = b + ROTATE_LEFT(a + x + ac + H(b, c, d), s);
}
inline void II(UINT4& a, UINT4 b, UINT4 c, UINT4 d, UINT4 x, int s, UINT4 ac) {
    a = b + ROTATE_LEFT(a + x + ac + I(b, c, d), s);
}

// Mixes one 64-byte block into State. The values never move between variables; instead the
// argument order turns by one place a step, so the variable just written serves as b in the next
// call.
void MD5Transform(PArray4UINT4 State, PArray64Byte Buffer) {
    UINT4 a = State[0], b = State[1], c = State[2], d = State[3];
    UINT4 x[16];
    MD5Decode(x, Buffer, 64);

    // Round 1
    FF(a, b, c, d, x[0], S11, 0xd76aa478);
    FF(d, a, b, c, x[1], S12, 0xe8c7b756);
    FF(c, d, a, b, x[2], S13, 0x242070db);
    FF(b, c, d, a, x[3], S14, 0xc1bdceee);
    FF(a, b, c, d, x[4], S11, 0xf57c0faf);
    FF(d, a, b, c, x[5], S12, 0x4787c62a);
    FF(c, d, a, b, x[6], S13, 0xa8304613);
    FF(b, c, d, a, x[7], S14, 0xfd469501);
    FF(a, b, c, d, x[8], S11, 0x698098d8);
    FF(d, a, b, c, x[9], S12, 0x8b44f7af);
    FF(c, d, a, b, x[10], S13, 0xffff5bb1);
    FF(b, c, d, a, x[11], S14, 0x895cd7be);
    FF(a, b, c, d, x[12], S11, 0x6b901122);
    FF(d, a, b, c, x[13], S12, 0xfd987193);
    FF(c, d, a, b, x[14], S13, 0xa679438e);
    FF(b, c, d, a, x[15], S14, 0x49b40821);

    // Round 2
    GG(a, b, c, d, x[1], S21, 0xf61e2562);
    // Round 2 takes word (5i + 1) mod 16, counting steps from 0: step 17 gives 86 mod 16 = 6.
    GG(d, a, b, c, x[6], S22, 0xc040b340);
    GG(c, d, a, b, x[11], S23, 0x265e5a51);
    GG(b, c, d, a, x[0], S24, 0xe9b6c7aa);
    GG(a, b, c, d, x[5], S21, 0xd62f105d);
    GG(d, a, b, c, x[10], S22, 0x02441453);
    GG(c, d, a, b, x[15], S23, 0xd8a1e681);
    GG(b, c, d, a, x[4], S24, 0xe7d3fbc8);
    GG(a, b, c, d, x[9], S21, 0x21e1cde6);
    GG(d, a, b, c, x[14], S22, 0xc33707d6);
    GG(c, d, a, b, x[3], S23, 0xf4d50d87);
    GG(b, c, d, a, x[8], S24, 0x455a14ed);
    GG(a, b, c, d, x[13], S21, 0xa9e3e905);
    GG(d, a, b, c, x[2], S22, 0xfcefa3f8);
    GG(c, d, a, b, x[7], S23, 0x676f02d9);
    GG(b, c, d, a, x[12], S24, 0x8d2a4c8a);

    // Round 3
    HH(a, b, c, d, x[5], S31, 0xfffa3942);
    // Round 3 takes word (3i + 5) mod 16: step 33 gives 104 mod 16 = 8.
    HH(d, a, b, c, x[8], S32, 0x8771f681);
    HH(c, d, a, b, x[11], S33, 0x6d9d6122);
    HH(b, c, d, a, x[14], S34, 0xfde5380c);
    HH(a, b, c, d, x[1], S31, 0xa4beea44);
    HH(d, a, b, c, x[4], S32, 0x4bdecfa9);
    HH(c, d, a, b, x[7], S33, 0xf6bb4b60);
    HH(b, c, d, a, x[10], S34, 0xbebfbc70);
    HH(a, b, c, d, x[13], S31, 0x289b7ec6);
    HH(d, a, b, c, x[0], S32, 0xeaa127fa);
    HH(c, d, a, b, x[3], S33, 0xd4ef3085);
    HH(b, c, d, a, x[6], S34, 0x04881d05);
    HH(a, b, c, d, x[9], S31, 0xd9d4d039);
    HH(d, a, b, c, x[12], S32, 0xe6db99e5);
    HH(c, d, a, b, x[15], S33, 0x1fa27cf8);
    HH(b, c, d, a, x[2], S34, 0xc4ac5665);

    // Round 4
    II(a, b, c, d, x[0], S41, 0xf4292244);
    // Round 4 takes word 7i mod 16: step 49 gives 343 mod 16 = 7.
    II(d, a, b, c, x[7], S42, 0x432aff97);
    II(c, d, a, b, x[14], S43, 0xab9423a7);
    II(b, c, d, a, x[5], S44, 0xfc93a039);
    II(a, b, c, d, x[12], S41, 0x655b59c3);
    II(d, a, b, c, x[3], S42, 0x8f0ccc92);
    II(c, d, a, b, x[10], S43, 0xffeff47d);
    II(b, c, d, a, x[1], S44, 0x85845dd1);
    II(a, b, c, d, x[8], S41, 0x6fa87e4f);
    II(d, a, b, c, x[15], S42, 0xfe2ce6e0);
    II(c, d, a, b, x[6], S43, 0xa3014314);
    II(b, c, d, a, x[13], S44, 0x4e0811a1);
    II(a, b, c, d, x[4], S41, 0xf7537e82);
    II(d, a, b, c, x[11], S42, 0xbd3af235);
    II(c, d, a, b, x[2], S43, 0x2ad7d2bb);
    II(b, c, d, a, x[9], S44, 0xeb86d391);

    // The block's result is added to the state it started from, modulo 2^32, which chains it to
    // all earlier blocks.
    State[0] += a;
    State[1] += b;
    State[2] += c;
    State[3] += d;

    // Decoded message words are not left on the stack.
    MD5_memset(reinterpret_cast<PByteArray>(x), 0, sizeof(x));
}

// Clearing the whole context also sets count to zero, so the buffer counts as empty. Must come
// before the first MD5Update.
void MD5Init(TMD5Context& Context) {
    MD5_memset(reinterpret_cast<PByteArray>(&Context), 0, sizeof(Context));
    Context.state[0] = 0x67452301;
    Context.state[1] = 0xefcdab89;
    Context.state[2] = 0x98badcfe;
    Context.state[3] = 0x10325476;
}

void MD5Update(TMD5Context& Context, const uint8_t* Input, unsigned InputLen) {
    // Bytes already buffered, 0 to 63; must be taken before count is advanced below.
    unsigned index = (Context.count[0] >> 3) & 0x3F;
    // A sum smaller than what was added has wrapped, so a carry goes to the high word. With
    // count[0] = 0xFFFFFFF8 and one more byte, the sum is 0, less than 8.
    if ((Context.count[0] += (UINT4(InputLen) << 3)) < (UINT4(InputLen) << 3))
        Context.count[1]++;
    // Adds the three bits that the shift by 3 pushed out: 2^29 bytes are 2^32 bits, giving 0 in
    // the low word and 1 here.
    Context.count[1] += UINT4(InputLen) >> 29;
    const unsigned partLen = 64 - index;

    unsigned i;
    // With 60 bytes buffered and 70 arriving, 4 complete the buffer, bytes 4 to 67 are transformed
    // straight from Input, and the last 2 are buffered.
    if (InputLen >= partLen) {
        MD5_memcpy(&Context.buffer[index], Input, partLen);
        MD5Transform(Context.state, Context.buffer);
        for (i = partLen; i + 63 < InputLen; i += 64)
            MD5Transform(Context.state, &Input[i]);
        index = 0;
    } else {
        // Too little to fill a block: everything is appended after the bytes already waiting.
        i = 0;
    }
    MD5_memcpy(&Context.buffer[index], &Input[i], InputLen - i);
}

// Pads the message, appends its length and writes the digest. The context is wiped at the end and
// needs MD5Init before another message.
void MD5Final(TMD5Digest& Digest, TMD5Context& Context) {
    uint8_t bits[8];
    // The length must be saved before padding, since MD5Update counts the padding bytes too.
    MD5Encode(bits, Context.count, 8);
    const unsigned index = (Context.count[0] >> 3) & 0x3F;
    // Brings the buffer to 56 bytes, leaving 8 for the length. At least one byte is always added:
    // index 55 needs 1, while 56 needs 64 and spills into another block.
    const unsigned padLen = index < 56 ? 56 - index : 120 - index;
    MD5Update(Context, Padding, padLen);
    // These 8 bytes complete the block, so this call runs the last transform and state is final.
    MD5Update(Context, bits, 8);
    MD5Encode(Digest.v, Context.state, 16);
    MD5_memset(reinterpret_cast<PByteArray>(&Context), 0, sizeof(Context));
}

constexpr int32_t kStreamBufferSize = 4096;

} // namespace

// Reads in chunks from the start until the size is reached or a read delivers nothing, then puts
// the position back on success and failure alike.
TMD5Digest MD5Stream(TStream& Stream) {
    TMD5Context Context;
    MD5Init(Context);
    const int64_t Size = Stream.Size();
    const int64_t SavedPosition = Stream.Position();
    int64_t Total = 0;
    uint8_t Buffer[kStreamBufferSize];
    try {
        Stream.Seek(0);
        int32_t Delivered;
        do {
            Delivered = Stream.Read(Buffer, kStreamBufferSize);
            Total += Delivered;
            // A read of 0 bytes adds nothing to the digest and ends the loop, so a stream that
            // ends before Size still terminates. Reaching Size exactly saves one empty read.
            MD5Update(Context, Buffer, static_cast<unsigned>(Delivered));
        } while (Delivered != 0 && static_cast<uint64_t>(Total) != static_cast<uint64_t>(Size));
    } catch (...) {
        // The position is restored before the error goes on to the caller.
        Stream.Seek(SavedPosition);
        throw;
    }
    Stream.Seek(SavedPosition);

    TMD5Digest Digest;
    MD5Final(Digest, Context);
    return Digest;
}

TMD5Digest MD5File(const std::string& FileName) {
    TFileStream Stream(FileName, fmOpenRead);
    return MD5Stream(Stream);
}

// Bytes are written in order from v[0], two digits each, hence the reserve of 32.
std::string MD5DigestToStr(const TMD5Digest& Digest) {
    std::string Text;
    Text.reserve(32);
    for (const uint8_t byte : Digest.v)
        Text += IntToHex(byte, 2);
    return Text;
}
