/*
 * Makes paths absolute by text alone: FullPath splits the path at "/" and rebuilds it from the
 * parts that remain.
 */
#include "platform/FolderPath.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

std::string CurrentFolder() {
    std::vector<char> buffer(4096);
    // ERANGE means the buffer is too small, so it doubles; other failures fall back to the root.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

} // namespace

std::string FolderOrRoot(const std::string& Path) {
    return Path.empty() ? "/" : Path;
}

std::string FullPath(const std::string& Path) {
    const std::string full = !Path.empty() && Path[0] == '/' ? Path : CurrentFolder() + "/" + Path;

    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= full.size()) {
        std::string::size_type slash = full.find('/', start);
        if (slash == std::string::npos)
            slash = full.size();
        const std::string part = full.substr(start, slash - start);
        if (part == "..") {
            // At the root ".." has nothing to remove: "/../a/./b/../c" gives "/a/c".
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        // After the last part this is full.size() + 1, which ends the loop.
        start = slash + 1;
    }

    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return result.empty() ? "/" : result;
}
