/*
 * Makes up scan results in memory and turns name lists and groups into plain vectors. Names and
 * digests are appended in step, so one index means the same file in both.
 */
#include "tests/support/MadeScan.h"

#include "digest/Md5.h"

Md5Digest DigestOfBytes(const std::string& Bytes) {
    Md5 md5;
    md5.Update(Bytes.data(), Bytes.size());
    return md5.Finish();
}

std::vector<std::string> NamesOf(const NameList& Names) {
    std::vector<std::string> names;
    for (size_t index = 0; index < Names.size(); ++index)
        names.push_back(Names[index]);
    return names;
}

std::vector<int> MembersOf(const GroupMembers& Group) {
    return {Group.begin(), Group.end()};
}

std::shared_ptr<ScanResult>
MadeScan(const std::vector<std::pair<std::string, std::string>>& NamesAndContents) {
    auto scan = std::make_shared<ScanResult>();
    for (const auto& [name, content] : NamesAndContents) {
        scan->Names.Append(name);
        scan->Digests.push_back(DigestOfBytes(content));
    }
    // Needs the complete digests: contents a, b, a give the first and third entries equal ones.
    scan->Groups = DigestGroups(scan->Digests);
    return scan;
}
