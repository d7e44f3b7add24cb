// MD5 engine against OpenSSL over one buffer, and the digest of a file against md5sum over one
// cached file.

#include "bench/BenchSupport.h"
#include "digest/Md5.h"
#include "tests/support/StreamDigest.h"

#include <openssl/evp.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr size_t kBufferBytes = 256u << 20;
constexpr int kRuns = 7;

void CompareEngines() {
    const std::vector<unsigned char> bytes = RandomBuffer(kBufferBytes);
    std::vector<double> ours, openssl;
    std::string ourText, peerText;
    for (int run = 0; run < kRuns; ++run) {
        double start = Now();
        Md5 md5;
        md5.Update(bytes.data(), bytes.size());
        const Md5Digest ourDigest = md5.Finish();
        ours.push_back(Now() - start);
        ourText = DigestText(ourDigest);

        unsigned char digest[16];
        unsigned int length = 0;
        start = Now();
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
        openssl.push_back(Now() - start);
        char hex[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02X", digest[i]);
        peerText = hex;
    }
    if (ourText != peerText) {
        std::fprintf(stderr, "digests differ: %s %s\n", ourText.c_str(), peerText.c_str());
        std::exit(1);
    }
    PrintRatio("MD5 engine, 256 MiB buffer / OpenSSL", Median(ours), Median(openssl), 1.05);
}

void CompareFileDigests(const std::string& Folder) {
    const std::string path = Folder + "/vostrane-md5-bench.bin";
    {
        const std::vector<unsigned char> block = RandomBuffer(64u << 20);
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 16; ++i)
            out.write(reinterpret_cast<const char*>(block.data()), block.size());
    }
    const std::string md5sum = "md5sum '" + path + "' > /dev/null";
    TimeCommand(md5sum); // brings the file into the page cache
    std::vector<double> ours, peer;
    for (int run = 0; run < kRuns; ++run) {
        const double start = Now();
        DigestOfFile(path);
        ours.push_back(Now() - start);
        peer.push_back(TimeCommand(md5sum));
    }
    unlink(path.c_str());
    PrintRatio("Digest of a 1 GiB cached file / md5sum", Median(ours), Median(peer), 1.0);
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    std::printf("Medians of %d alternating runs\n", kRuns);
    CompareEngines();
    CompareFileDigests(folder);
    return 0;
}
