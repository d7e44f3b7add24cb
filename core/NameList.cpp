/*
 * Stores names as raw bytes in 1 MiB chunks and, in separate blocks, one 64-bit word per name that
 * packs its start and length. Append writes the bytes, then the word, then raises the count; a
 * reader that loads the count first may view any lower index without a lock. Copies of a NameList
 * share one Store.
 */
#include "core/NameList.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

constexpr size_t kNamesPerBlock = size_t{1} << 16;
constexpr size_t kBytesPerChunk = size_t{1} << 20;
// Directories of blocks and chunks, made zeroed by calloc: their untouched pages cost nothing.
// 2^32 names, 64 GiB of name bytes.
constexpr size_t kMostBlocks = size_t{1} << 16;
constexpr size_t kMostChunks = size_t{1} << 16;
// A name's word: where its bytes start among all chunks, and its length.
constexpr int kLengthBits = 16;
constexpr size_t kLongestName = (size_t{1} << kLengthBits) - 1;

template <class T> T* ZeroedArray(size_t Count) {
    void* memory = std::calloc(Count, sizeof(T));
    if (!memory)
        throw std::bad_alloc();
    return static_cast<T*>(memory);
}

} // namespace

class NameList::Store {
public:
    Store()
        : m_blocks(ZeroedArray<uint64_t*>(kMostBlocks)), m_chunks(ZeroedArray<char*>(kMostChunks)) {
    }
    ~Store() {
        // Blocks and chunks are allocated in order without gaps, so the first null entry ends each
        // walk.
        for (size_t block = 0; block < kMostBlocks && m_blocks[block]; ++block)
            delete[] m_blocks[block];
        for (size_t chunk = 0; chunk < kMostChunks && m_chunks[chunk]; ++chunk)
            delete[] m_chunks[chunk];
        std::free(m_blocks);
        std::free(m_chunks);
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    size_t Size() const { return m_count.load(std::memory_order_acquire); }

    std::string_view View(size_t Index) const {
        // Nothing is checked here: Index must be below a Size() the caller has seen.
        const uint64_t word = m_blocks[Index / kNamesPerBlock][Index % kNamesPerBlock];
        const uint64_t start = word >> kLengthBits;
        return {m_chunks[start / kBytesPerChunk] + start % kBytesPerChunk,
                static_cast<size_t>(word & kLongestName)};
    }

    void Append(std::string_view Name) {
        if (Name.size() > kLongestName)
            throw std::length_error("a file name longer than any file system gives");
        // Relaxed is enough, as only the appending thread changes the count.
        const size_t index = m_count.load(std::memory_order_relaxed);
        // A name never straddles two chunks.
        if (m_nextByte % kBytesPerChunk + Name.size() > kBytesPerChunk)
            m_nextByte += kBytesPerChunk - m_nextByte % kBytesPerChunk;
        // With m_nextByte at 1048570, a 10-byte name would pass 1048576, so it starts at offset 0
        // of chunk 1 and 6 bytes stay unused.
        const size_t chunk = m_nextByte / kBytesPerChunk;
        const size_t block = index / kNamesPerBlock;
        if (chunk >= kMostChunks || block >= kMostBlocks)
            throw std::length_error("more names than a scan keeps");
        if (!m_chunks[chunk])
            m_chunks[chunk] = new char[kBytesPerChunk];
        if (!m_blocks[block])
            m_blocks[block] = new uint64_t[kNamesPerBlock];
        if (!Name.empty())
            std::memcpy(m_chunks[chunk] + m_nextByte % kBytesPerChunk, Name.data(), Name.size());
        // Starts stay below 2^36, so shifted by 16 bits they still fit the word, with the length,
        // at most 65535, beneath.
        m_blocks[block][index % kNamesPerBlock] =
            (static_cast<uint64_t>(m_nextByte) << kLengthBits) | Name.size();
        m_nextByte += Name.size();
        // Pairs with the acquire in Size(): a reader that sees the new count also sees the name's
        // bytes, its word and the table pointers.
        m_count.store(index + 1, std::memory_order_release);
    }

private:
    uint64_t** m_blocks;
    char** m_chunks;
    size_t m_nextByte = 0; // the appending thread's
    std::atomic<size_t> m_count{0};
};

NameList::NameList() : m_store(std::make_shared<Store>()) {}

size_t NameList::size() const {
    return m_store->Size();
}

std::string_view NameList::View(size_t Index) const {
    return m_store->View(Index);
}

void NameList::Append(std::string_view Name) {
    m_store->Append(Name);
}
