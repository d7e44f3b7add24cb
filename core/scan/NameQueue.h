#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

// Names in the order they came, packed: each one's length in two bytes and its bytes, in chunks
// that go as soon as every name in them is taken. The listing runs far ahead of the digests in a
// large folder; what waits costs its bytes, not a string each.
class NameQueue {
public:
    size_t size() const { return m_count; }

    void Push(std::string_view Name) {
        if (m_chunks.empty() || m_chunks.back().size() + 2 + Name.size() > kChunk) {
            m_chunks.emplace_back();
            m_chunks.back().reserve(kChunk);
        }
        std::string& chunk = m_chunks.back();
        chunk += static_cast<char>(Name.size() & 0xFF);
        chunk += static_cast<char>(Name.size() >> 8);
        chunk += Name;
        ++m_count;
    }

    // The first name; the queue holds one.
    std::string Pop() {
        const std::string& chunk = m_chunks.front();
        const size_t length = static_cast<unsigned char>(chunk[m_taken]) |
                              static_cast<size_t>(static_cast<unsigned char>(chunk[m_taken + 1]))
                                  << 8;
        std::string name = chunk.substr(m_taken + 2, length);
        m_taken += 2 + length;
        if (m_taken == chunk.size()) {
            m_chunks.pop_front();
            m_taken = 0;
        }
        --m_count;
        return name;
    }

private:
    // Longer than any name (NameList holds at most 64 KiB - 1).
    static constexpr size_t kChunk = 96 * 1024;

    std::deque<std::string> m_chunks;
    size_t m_taken = 0; // bytes of the first chunk already taken
    size_t m_count = 0;
};
