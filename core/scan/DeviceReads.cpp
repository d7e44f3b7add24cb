/*
 * Reads queued files chunk by chunk on threads of its own and posts each chunk to the inbox named
 * with its file. A reader waits for a free buffer and a file it may take, reads without the lock,
 * then posts; GiveBack returns the buffer and wakes the readers. One mutex guards the queue, the
 * buffers and the reader choice, while each inbox has its own. A chunk not given back keeps its
 * buffer, and once none is free reading stands still.
 */
#include "core/scan/DeviceReads.h"

#include "core/scan/FileDigest.h"
#include "core/scan/ThreadStart.h"
#include "platform/ReadOnlyFile.h"

#include <algorithm>

namespace {

// Buffers for every lane of every worker together: a couple each.
constexpr size_t kBuffers = 64;

// Steady, so that a change of the wall clock cannot distort the intervals measured.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void ChunkInbox::Post(DeviceChunk Chunk) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_chunks.push_back(std::move(Chunk));
    m_any.store(true, std::memory_order_release);
    m_posted.notify_one();
}

void ChunkInbox::Take(std::vector<DeviceChunk>& Chunks, std::chrono::milliseconds Wait) {
    // Without a wait, an empty inbox costs one atomic load and no lock; a chunk posted just after
    // is found by a later call.
    if (Wait.count() == 0 && !m_any.load(std::memory_order_acquire))
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_chunks.empty())
        m_posted.wait_for(lock, Wait, [this] { return !m_chunks.empty(); });
    for (DeviceChunk& chunk : m_chunks)
        Chunks.push_back(std::move(chunk));
    m_chunks.clear();
    m_any.store(false, std::memory_order_relaxed);
}

DeviceReads::DeviceReads(int FewestReaders, int MostReaders, bool StartWithFewest, int Workers,
                         std::function<void(std::exception_ptr)> Broken)
    : m_mostReaders(MostReaders), m_broken(std::move(Broken)),
      m_choice(FewestReaders, MostReaders, StartWithFewest) {
    // Held by pointer, since a mutex cannot be moved and queued files keep the address of their
    // inbox.
    for (int worker = 0; worker < Workers; ++worker)
        m_inboxes.push_back(std::make_unique<ChunkInbox>());
}

DeviceReads::~DeviceReads() {
    Stop();
}

bool DeviceReads::Queue(DeviceFile File) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool moreReaders =
        !m_stopped && m_freeReaders == 0 && static_cast<int>(m_readers.size()) < m_mostReaders;
    // A refused thread matters only when there is no reader at all: otherwise those already
    // started take the file later.
    if (moreReaders && !StartReader() && m_readers.empty())
        return false;
    // Made at the first need, in one block, which goes back to the system with the scan. Left
    // untouched: a small folder pays only for the pages its reads fill, and the reads before any
    // trial of the readers (ReaderChoice::kBytesToDecide) fill those the trials use.
    if (!m_buffers) {
        m_buffers.reset(new unsigned char[kBuffers * kDeviceChunk]);
        for (size_t buffer = 0; buffer < kBuffers; ++buffer)
            m_free.push_back(m_buffers.get() + buffer * kDeviceChunk);
    }
    m_choice.Wanted(Now(), File.Size - File.Offset);
    const size_t index = File.Index;
    m_files.emplace(index, Queued{std::move(File)});
    m_wake.notify_all();
    return true;
}

bool DeviceReads::StartReader() {
    return StartThread(m_readers, [this] {
        try {
            RunReader();
        } catch (...) {
            // An exception leaving a thread would end the process. Failed reads do not come here:
            // they travel in their chunk.
            m_broken(std::current_exception());
        }
    });
}

void DeviceReads::GiveBack(size_t Index, unsigned char* Buffer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_free.push_back(Buffer);
    // The file has left the map after its last chunk or a withdrawal, but its buffer still has to
    // come back.
    const auto file = m_files.find(Index);
    if (file != m_files.end())
        --file->second.waiting;
    m_wake.notify_all();
}

bool DeviceReads::Withdraw(size_t Index) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto file = m_files.find(Index);
    if (file == m_files.end())
        return true;
    // The reader at work holds a reference to this entry without the lock, so erasing it now would
    // leave that dangling.
    if (file->second.beingRead)
        return false;
    m_files.erase(file);
    if (m_files.empty())
        m_choice.Unwanted(Now());
    return true;
}

DeviceReads::Queued* DeviceReads::NextFile() {
    // The map runs by listing index, so an earlier file goes first even when queued later.
    for (auto& [index, queued] : m_files)
        if (ReaderMayTake(queued.beingRead, queued.waiting))
            return &queued;
    return nullptr;
}

void DeviceReads::RunReader() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (Queued* next = WaitForFile(lock))
        ReadChunk(lock, *next);
}

DeviceReads::Queued* DeviceReads::WaitForFile(std::unique_lock<std::mutex>& Lock) {
    Queued* next = nullptr;
    ++m_freeReaders;
    m_wake.wait(Lock, [&] {
        if (m_stopped)
            return true;
        // Readers beyond the chosen number sleep here rather than end. The lock is held from this
        // test until ReadChunk takes its buffer, so one is there to take.
        if (m_reading >= m_choice.Readers() || m_free.empty())
            return false;
        next = NextFile();
        return next != nullptr;
    });
    --m_freeReaders;
    return m_stopped ? nullptr : next;
}

void DeviceReads::ReadChunk(std::unique_lock<std::mutex>& Lock, Queued& Next) {
    DeviceChunk chunk;
    chunk.Lane = Next.file.Lane;
    chunk.Bytes = m_free.back();
    m_free.pop_back();
    // Set before unlocking, to keep Withdraw from erasing Next; files queued meanwhile do not move
    // it, as map entries stay in place.
    Next.beingRead = true;
    ++m_reading;
    const DeviceFile& file = Next.file;
    const ReaderChoice::Token started = m_choice.ReadStarts();
    Lock.unlock();

    int64_t got = 0;
    try {
        got = file.Stream->ReadAt(chunk.Bytes, kDeviceChunk, file.Offset);
        chunk.Length = BytesToDigest(file.Size, file.Offset, got);
    } catch (...) {
        chunk.Error = std::current_exception();
    }

    Lock.lock();
    m_choice.ReadEnds(started, Now(), got);
    m_bytesRead += got;
    --m_reading;
    Next.beingRead = false;
    Next.file.Offset += chunk.Length;
    // A file opened at 5000 bytes that grew is not cut, 5000 being no multiple of 4096: once its
    // offset passes 5000, only an empty read or an error ends it.
    const bool last = chunk.Error || chunk.Length == 0 || Next.file.Offset == Next.file.Size;
    // Posted under the lock, so that no other reader's next chunk of the file goes first.
    Next.file.Inbox->Post(chunk);
    if (last) {
        // This destroys Next, so nothing below may use it on this path.
        m_files.erase(Next.file.Index);
        if (m_files.empty())
            m_choice.Unwanted(Now());
    } else {
        ++Next.waiting;
    }
    m_wake.notify_all();
}

void DeviceReads::Stop() {
    std::vector<std::thread> readers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_wake.notify_all();
        // Joined after unlocking, since the readers need the lock to finish. The swap leaves
        // nothing for a second call, such as the destructor's, to join.
        readers.swap(m_readers);
    }
    for (std::thread& reader : readers)
        reader.join();
}

int DeviceReads::Readers() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_choice.Readers();
}

int DeviceReads::ReaderChanges() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_choice.Changes();
}

int64_t DeviceReads::BytesRead() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytesRead;
}
