#pragma once

#include "core/scan/ReadPolicy.h"
#include "core/scan/ReaderChoice.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ReadOnlyFile;

// A piece of a file read from the device for a lane.
struct DeviceChunk {
    int Lane = 0;
    unsigned char* Bytes = nullptr; // a buffer of the readers, given back once digested
    int64_t Length = 0;             // the bytes of it the file's digest covers
    std::exception_ptr Error;       // the read failed, and nothing more comes
};

// The chunks read for one worker's lanes, in the order of each file's bytes.
class ChunkInbox {
public:
    void Post(DeviceChunk Chunk);
    // Appends to Chunks what came so far, waiting up to Wait when nothing has.
    void Take(std::vector<DeviceChunk>& Chunks, std::chrono::milliseconds Wait);

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::vector<DeviceChunk> m_chunks;
    std::atomic<bool> m_any{false};
};

// A file whose bytes from Offset on come from the device, for Lane of the worker whose inbox is
// Inbox.
struct DeviceFile {
    size_t Index = 0; // in listing order
    std::shared_ptr<ReadOnlyFile> Stream;
    int64_t Offset = 0;
    int64_t Size = 0; // when opened
    ChunkInbox* Inbox = nullptr;
    int Lane = 0;
};

// The device readers of one scan. Each takes the next chunk of the first file in listing order
// that ReaderMayTake; how many read at once, ReaderChoice decides by what each number moves. The
// buffers are made at the first file queued, and a reader thread whenever a file is queued and
// none is free: a scan that finds its files in memory starts none.
class DeviceReads {
public:
    // Broken: told on a reader's thread what it met that it did not expect.
    DeviceReads(int FewestReaders, int MostReaders, bool StartWithFewest, int Workers,
                std::function<void(std::exception_ptr)> Broken);
    // Stops the readers and waits for them.
    ~DeviceReads();
    DeviceReads(const DeviceReads&) = delete;
    DeviceReads& operator=(const DeviceReads&) = delete;

    ChunkInbox& InboxOf(int Worker) { return *m_inboxes[Worker]; }
    // The workers'. False, nothing queued, when no reader runs and the system refuses to start
    // one.
    bool Queue(DeviceFile File);
    // A chunk of the file Index has been digested, or will not be.
    void GiveBack(size_t Index, unsigned char* Buffer);
    // No more chunks of the file Index: every chunk read of it has been posted. False, and the
    // file still queued, while a reader reads it.
    bool Withdraw(size_t Index);

    // Stops the readers, dropping what is queued, and waits for them.
    void Stop();

    int Readers() const;
    int ReaderChanges() const;
    int64_t BytesRead() const;

private:
    struct Queued {
        DeviceFile file;
        bool beingRead = false;
        int waiting = 0; // chunks read and not given back
    };

    // Under the lock: the file a reader may read now, if any.
    Queued* NextFile();
    // A reader thread's work: returns once Stop has been called.
    void RunReader();
    // Under the lock: waits until a reader may read, and gives the file it reads next; null once
    // Stop has been called.
    Queued* WaitForFile(std::unique_lock<std::mutex>& Lock);
    // Reads Next's next chunk, without the lock meanwhile, and posts it to its lane.
    void ReadChunk(std::unique_lock<std::mutex>& Lock, Queued& Next);
    // Under the lock: a reader more; false when the system refuses its thread.
    bool StartReader();

    const int m_mostReaders;
    const std::function<void(std::exception_ptr)> m_broken;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    std::vector<std::thread> m_readers;
    int m_freeReaders = 0;            // waiting for a file to read
    std::map<size_t, Queued> m_files; // by listing index
    std::unique_ptr<unsigned char[]> m_buffers;
    std::vector<unsigned char*> m_free;
    int m_reading = 0;
    ReaderChoice m_choice;
    int64_t m_bytesRead = 0;
    std::vector<std::unique_ptr<ChunkInbox>> m_inboxes;
};
