/*
 * Keeps the MD5 digests of files already read and gives one back only while the file's device,
 * inode, size and both times are unchanged. Of turns a status and a digest into a Read, Remember
 * stores a batch of them, and Recall looks one up from a fresh status. Both sides pack the state
 * into the same words, so comparing them is enough. The table has no lock of its own: Remember,
 * Recall and Empty hold m_mutex while they use it.
 */
#include "core/DigestMemory.h"

#include <algorithm>

namespace {

constexpr size_t kRememberedPerBlock = 4096;
// Zero can mean empty because a slot holds its place plus one.
constexpr uint32_t kEmptySlot = 0;
// A file's size and its device's place among those seen share a word: sizes up to 256 TiB, and
// 65,535 devices.
constexpr int kSizeBits = 48;
constexpr uint32_t kForgotten = 0xFFFF; // a device place no file has
// A time in a word: seconds from 1698 to 2242, then nanoseconds.
constexpr int kNanosecondBits = 30;
constexpr int64_t kSecondsOffset = int64_t{1} << 33;

// Seconds take the upper 34 bits and nanoseconds the lower 30; second 0 is stored as 2^33. A time
// out of range gives nothing rather than wrapping round to another time's word.
std::optional<uint64_t> PackedTime(const timespec& Time) {
    if (Time.tv_sec < -kSecondsOffset || Time.tv_sec >= kSecondsOffset || Time.tv_nsec < 0 ||
        Time.tv_nsec >= (1 << kNanosecondBits))
        return std::nullopt;
    return static_cast<uint64_t>(Time.tv_sec + kSecondsOffset) << kNanosecondBits |
           static_cast<uint64_t>(Time.tv_nsec);
}

} // namespace

// One remembered digest: 48 bytes. A file whose size or times do not fit is not remembered, nor
// recalled.
struct DigestMemory::Remembered {
    uint64_t inode;
    uint64_t sizeAndDevice;
    uint64_t modified;
    uint64_t changed;
    Md5Digest digest;

    uint32_t Device() const { return static_cast<uint32_t>(sizeAndDevice >> kSizeBits); }
    // Setting every device bit gives a device no lookup asks for. The slot stays taken, so
    // searches that pass through it still reach the entries beyond.
    void Forget() { sizeAndDevice |= uint64_t{kForgotten} << kSizeBits; }
    // The state of a file on the device in place Device, if it fits.
    static std::optional<Remembered> Of(uint32_t Device, ino_t Inode, off_t Size,
                                        const timespec& Modified, const timespec& Changed) {
        const std::optional<uint64_t> modified = PackedTime(Modified);
        const std::optional<uint64_t> changed = PackedTime(Changed);
        if (!modified || !changed || Size < 0 || Size >= (int64_t{1} << kSizeBits) ||
            Device >= kForgotten)
            return std::nullopt;
        return Remembered{Inode,
                          static_cast<uint64_t>(Size) | uint64_t{Device} << kSizeBits,
                          *modified,
                          *changed,
                          {}};
    }
};

// The remembered digests in blocks, and open addressing over them by device and inode: each slot
// holds a place plus one, at most half of them taken.
class DigestMemory::Table {
public:
    bool Empty() const { return m_count == 0; }

    Remembered* Find(uint32_t Device, uint64_t Inode) {
        if (m_slots.empty())
            return nullptr;
        // Ends at an empty slot, which exists because at least half of them are free.
        for (size_t slot = SlotOf(Device, Inode);; slot = (slot + 1) & (m_slots.size() - 1)) {
            if (m_slots[slot] == kEmptySlot)
                return nullptr;
            Remembered& remembered = At(m_slots[slot] - 1);
            if (remembered.Device() == Device && remembered.inode == Inode)
                return &remembered;
        }
    }

    // Room for Count more without a new table in between.
    void Reserve(size_t Count) {
        // The slot count stays a power of two, which the masks rely on: an empty table asked for
        // 100 goes from 64 to 256, the first to hold 2 x 100. Only slots are rebuilt; the digests
        // stay in their blocks.
        size_t slots = std::max<size_t>(m_slots.size(), 64);
        while (slots < 2 * (m_count + Count))
            slots *= 2;
        if (slots == m_slots.size())
            return;
        m_slots.assign(slots, kEmptySlot);
        for (size_t place = 0; place < m_count; ++place)
            Place(place);
    }

    // The caller has reserved room and made sure the file is not yet known; neither is checked
    // here.
    Remembered& Add(const Remembered& New) {
        if (m_count % kRememberedPerBlock == 0)
            m_blocks.emplace_back(new Remembered[kRememberedPerBlock]);
        const size_t place = m_count++;
        At(place) = New;
        Place(place);
        return At(place);
    }

    // The device's place in the list of those seen. With Add false an unknown device is not
    // listed, so a mere question leaves the list alone. kForgotten means no place, and
    // Remembered::Of refuses it.
    uint32_t DeviceNumber(dev_t Device, bool Add) {
        const auto known = std::find(m_devices.begin(), m_devices.end(), Device);
        if (known != m_devices.end())
            return static_cast<uint32_t>(known - m_devices.begin());
        if (!Add || m_devices.size() >= kForgotten)
            return kForgotten;
        m_devices.push_back(Device);
        return static_cast<uint32_t>(m_devices.size() - 1);
    }

private:
    Remembered& At(size_t Place) {
        return m_blocks[Place / kRememberedPerBlock][Place % kRememberedPerBlock];
    }
    size_t SlotOf(uint32_t Device, uint64_t Inode) const {
        return static_cast<size_t>(((Inode ^ (uint64_t{Device} << 40)) * 0x9E3779B97F4A7C15u) >>
                                   20) &
               (m_slots.size() - 1);
    }
    void Place(size_t Place) {
        const Remembered& remembered = At(Place);
        size_t slot = SlotOf(remembered.Device(), remembered.inode);
        while (m_slots[slot] != kEmptySlot)
            slot = (slot + 1) & (m_slots.size() - 1);
        m_slots[slot] = static_cast<uint32_t>(Place + 1);
    }

    std::vector<std::unique_ptr<Remembered[]>> m_blocks;
    size_t m_count = 0;
    std::vector<uint32_t> m_slots;
    std::vector<dev_t> m_devices;
};

DigestMemory::DigestMemory() : m_table(std::make_unique<Table>()) {}

DigestMemory::~DigestMemory() = default;

// True when the last status change lies at least kSettledSeconds before the reading began; exactly
// that long still counts.
bool DigestMemory::SettledBefore(const struct stat& Status, const timespec& ReadStart) {
    const timespec& changed = Status.st_ctim;
    const time_t settled = ReadStart.tv_sec - kSettledSeconds;
    return changed.tv_sec < settled ||
           (changed.tv_sec == settled && changed.tv_nsec <= ReadStart.tv_nsec);
}

DigestMemory::Read DigestMemory::Of(const struct stat& Status, const Md5Digest& Digest) {
    return {FileIdentity::Of(Status), Status.st_size, Status.st_mtim, Status.st_ctim, Digest};
}

void DigestMemory::Remember(const std::vector<Read>& Digests) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reserved for the whole batch, files already known included, so the table cannot fill up
    // during the loop.
    m_table->Reserve(Digests.size());
    for (const Read& read : Digests) {
        std::optional<Remembered> remembered =
            Remembered::Of(m_table->DeviceNumber(read.file.Device, true), read.file.Inode,
                           read.size, read.modified, read.changed);
        if (!remembered)
            continue;
        remembered->digest = read.digest;
        // Overwrites the entry of a known file, so for a file given twice in a batch the later
        // digest stays.
        if (Remembered* known = m_table->Find(remembered->Device(), remembered->inode))
            *known = *remembered;
        else
            m_table->Add(*remembered);
    }
}

bool DigestMemory::Empty() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_table->Empty();
}

std::optional<Md5Digest> DigestMemory::Recall(const struct stat& Status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint32_t device = m_table->DeviceNumber(Status.st_dev, false);
    // An unknown device must not be searched for: its number is the one forgotten entries carry,
    // and one with the same inode would match.
    Remembered* remembered = device == kForgotten ? nullptr : m_table->Find(device, Status.st_ino);
    if (!remembered)
        return std::nullopt;
    const std::optional<Remembered> now =
        Remembered::Of(device, Status.st_ino, Status.st_size, Status.st_mtim, Status.st_ctim);
    if (!now || now->sizeAndDevice != remembered->sizeAndDevice ||
        now->modified != remembered->modified || now->changed != remembered->changed) {
        // The file has changed since its digest was taken, so the entry is dropped until Remember
        // stores a new one.
        remembered->Forget();
        return std::nullopt;
    }
    return remembered->digest;
}
