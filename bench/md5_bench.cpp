// MD5 engine against OpenSSL over one buffer, and the scan of a folder of one cached file
// against md5sum over it.

#include "bench/BenchSupport.h"
#include "bench/ScanBenchSupport.h"
#include "digest/Md5.h"

#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr size_t kBufferBytes = 256u << 20;
// Odd, so that the median is the time of a real run and not the mean of two.
constexpr int kRuns = 7;

void CompareEngines() {
    const std::vector<unsigned char> bytes = RandomBuffer(kBufferBytes);
    std::vector<double> ours, openssl;
    std::string ourText, peerText;
    for (int run = 0; run < kRuns; ++run) {
        double start = Now();
        Md5 md5;
        // The whole buffer goes in with one call, as EVP_Digest takes it. Both times cover set-up
        // and finish, and leave out the conversion to text.
        md5.Update(bytes.data(), bytes.size());
        const Md5Digest ourDigest = md5.Finish();
        ours.push_back(Now() - start);
        ourText = DigestText(ourDigest);

        unsigned char digest[16];
        unsigned int length = 0;
        start = Now();
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
        openssl.push_back(Now() - start);
        // 32 digits and the terminator. Each snprintf writes two digits and a terminator that the
        // next one overwrites; the digits are upper case to compare equal with DigestText.
        char hex[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02X", digest[i]);
        peerText = hex;
    }
    // A fast engine with a wrong digest must not get a ratio. The texts of the last run stand for
    // all runs, since the bytes do not change.
    if (ourText != peerText) {
        std::fprintf(stderr, "digests differ: %s %s\n", ourText.c_str(), peerText.c_str());
        std::exit(1);
    }
    PrintRatio("MD5 engine, 256 MiB buffer / OpenSSL", Median(ours), Median(openssl), 1.05);
}

void CompareFileDigests(const std::string& Folder) {
    // A folder of its own, so that the scan finds this one file and nothing else. Folder itself
    // must exist: create_directory makes one level only.
    const std::string alone = Folder + "/vostrane-md5-bench";
    const std::string name = "one.bin";
    std::filesystem::create_directory(alone);
    {
        // 16 writes of the same 64 MiB make 1 GiB while holding only one block in memory. The end
        // of the scope closes the file before anything is timed.
        const std::vector<unsigned char> block = RandomBuffer(64u << 20);
        std::ofstream out(alone + "/" + name, std::ios::binary);
        for (int i = 0; i < 16; ++i)
            out.write(reinterpret_cast<const char*>(block.data()), block.size());
    }
    NameList names;
    names.Append(name);
    TimeMd5sum(alone, names); // brings the file into the page cache
    std::vector<double> ours, peer;
    for (int run = 0; run < kRuns; ++run) {
        ours.push_back(TimeCoreScan(alone));
        peer.push_back(TimeMd5sum(alone, names));
    }
    // Removed before the verdict is printed; the figures are already in memory.
    std::filesystem::remove_all(alone);
    PrintRatio("Scan of one cached file of 1 GiB / md5sum", Median(ours), Median(peer), 1.0);
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    std::printf("Medians of %d alternating runs\n", kRuns);
    CompareEngines();
    CompareFileDigests(folder);
    return 0;
}
