#include "core/DigestMemory.h"

#include <algorithm>

namespace {

constexpr size_t kKeptPerBlock = 4096;
constexpr uint32_t kForgotten = UINT32_MAX; // a device number no file has
constexpr uint32_t kEmptySlot = 0;

} // namespace

struct DigestMemory::Kept {
    uint64_t inode;
    int64_t size;
    int64_t modifiedSeconds;
    int64_t changedSeconds;
    Md5Digest digest;
    uint32_t modifiedNanoseconds;
    uint32_t changedNanoseconds;
    uint32_t device; // its place among the devices seen, or kForgotten
};

// The kept digests in blocks, and open addressing over them by device and inode: each slot holds
// a place plus one, at most half of them taken.
class DigestMemory::Table {
public:
    bool Empty() const { return m_count == 0; }

    Kept* Find(uint32_t Device, uint64_t Inode) {
        if (m_slots.empty())
            return nullptr;
        for (size_t slot = SlotOf(Device, Inode);; slot = (slot + 1) & (m_slots.size() - 1)) {
            if (m_slots[slot] == kEmptySlot)
                return nullptr;
            Kept& kept = At(m_slots[slot] - 1);
            if (kept.device == Device && kept.inode == Inode)
                return &kept;
        }
    }

    // Room for Count more without a new table in between.
    void Reserve(size_t Count) {
        size_t slots = std::max<size_t>(m_slots.size(), 64);
        while (slots < 2 * (m_count + Count))
            slots *= 2;
        if (slots == m_slots.size())
            return;
        m_slots.assign(slots, kEmptySlot);
        for (size_t place = 0; place < m_count; ++place)
            Place(place);
    }

    Kept& Add(const Kept& New) {
        if (m_count % kKeptPerBlock == 0)
            m_blocks.emplace_back(new Kept[kKeptPerBlock]);
        const size_t place = m_count++;
        At(place) = New;
        Place(place);
        return At(place);
    }

    uint32_t DeviceNumber(dev_t Device, bool Add) {
        const auto known = std::find(m_devices.begin(), m_devices.end(), Device);
        if (known != m_devices.end())
            return static_cast<uint32_t>(known - m_devices.begin());
        if (!Add)
            return kForgotten;
        m_devices.push_back(Device);
        return static_cast<uint32_t>(m_devices.size() - 1);
    }

private:
    Kept& At(size_t Place) { return m_blocks[Place / kKeptPerBlock][Place % kKeptPerBlock]; }
    size_t SlotOf(uint32_t Device, uint64_t Inode) const {
        return static_cast<size_t>(((Inode ^ (uint64_t{Device} << 40)) * 0x9E3779B97F4A7C15u) >>
                                   20) &
               (m_slots.size() - 1);
    }
    void Place(size_t Place) {
        const Kept& kept = At(Place);
        size_t slot = SlotOf(kept.device, kept.inode);
        while (m_slots[slot] != kEmptySlot)
            slot = (slot + 1) & (m_slots.size() - 1);
        m_slots[slot] = static_cast<uint32_t>(Place + 1);
    }

    std::vector<std::unique_ptr<Kept[]>> m_blocks;
    size_t m_count = 0;
    std::vector<uint32_t> m_slots;
    std::vector<dev_t> m_devices;
};

DigestMemory::DigestMemory() : m_table(std::make_unique<Table>()) {}

DigestMemory::~DigestMemory() = default;

bool DigestMemory::SettledBefore(const struct stat& Status, const timespec& ReadStart) {
    const timespec& changed = Status.st_ctim;
    const time_t settled = ReadStart.tv_sec - kSettledSeconds;
    return changed.tv_sec < settled ||
           (changed.tv_sec == settled && changed.tv_nsec <= ReadStart.tv_nsec);
}

DigestMemory::Read DigestMemory::Of(const struct stat& Status, const Md5Digest& Digest) {
    return {Status.st_dev, Status.st_ino, Status.st_size, Status.st_mtim, Status.st_ctim, Digest};
}

void DigestMemory::Remember(const std::vector<Read>& Digests) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_table->Reserve(Digests.size());
    for (const Read& read : Digests) {
        const Kept kept{read.inode,
                        read.size,
                        read.modified.tv_sec,
                        read.changed.tv_sec,
                        read.digest,
                        static_cast<uint32_t>(read.modified.tv_nsec),
                        static_cast<uint32_t>(read.changed.tv_nsec),
                        m_table->DeviceNumber(read.device, true)};
        if (Kept* known = m_table->Find(kept.device, kept.inode))
            *known = kept;
        else
            m_table->Add(kept);
    }
}

bool DigestMemory::Empty() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_table->Empty();
}

std::optional<Md5Digest> DigestMemory::Recall(const struct stat& Status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint32_t device = m_table->DeviceNumber(Status.st_dev, false);
    Kept* kept = device == kForgotten ? nullptr : m_table->Find(device, Status.st_ino);
    if (!kept)
        return std::nullopt;
    if (kept->size != Status.st_size || kept->modifiedSeconds != Status.st_mtim.tv_sec ||
        kept->modifiedNanoseconds != static_cast<uint32_t>(Status.st_mtim.tv_nsec) ||
        kept->changedSeconds != Status.st_ctim.tv_sec ||
        kept->changedNanoseconds != static_cast<uint32_t>(Status.st_ctim.tv_nsec)) {
        kept->device = kForgotten;
        return std::nullopt;
    }
    return kept->digest;
}
