#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The names of a scan's entries in listing order, packed: the bytes of every name in large
// blocks, and one word per name for where it lies. Names are only appended, and appended bytes
// never move, so that another thread may read any name below size() while the scan appends: the
// window shows the numbered lines from the very names the scan keeps. One thread appends at a
// time. Copies share the same names (a handle): what one appends, all see.
class NameList {
public:
    NameList();
    NameList(const NameList&) = default;
    NameList& operator=(const NameList&) = default;

    // Any thread: the names appended so far, each one readable once counted.
    size_t size() const;
    bool empty() const { return size() == 0; }
    // Valid for the life of the list.
    std::string_view View(size_t Index) const;
    std::string operator[](size_t Index) const { return std::string(View(Index)); }

    // Raises std::length_error for a name longer than any file system gives (64 KiB).
    void Append(std::string_view Name);

private:
    class Store;
    std::shared_ptr<Store> m_store;
};
