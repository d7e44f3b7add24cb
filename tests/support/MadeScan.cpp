#include "tests/support/MadeScan.h"

#include "digest/Md5.h"

Md5Digest DigestOfBytes(const std::string& Bytes) {
    Md5 md5;
    md5.Update(Bytes.data(), Bytes.size());
    return md5.Finish();
}

std::shared_ptr<ScanResult>
MadeScan(const std::vector<std::pair<std::string, std::string>>& NamesAndContents) {
    auto scan = std::make_shared<ScanResult>();
    for (const auto& [name, content] : NamesAndContents) {
        scan->Names.push_back(name);
        scan->Digests.push_back(DigestOfBytes(content));
    }
    scan->Groups = DigestGroups(scan->Digests);
    return scan;
}
