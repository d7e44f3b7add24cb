#pragma once

#include <string>
#include <vector>

// An ordered list of texts that keeps duplicates; Add appends at the end.
class TStringList {
public:
    void Add(const std::string& Text) { m_items.push_back(Text); }
    void Clear() { m_items.clear(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    const std::string& operator[](int Index) const { return m_items.at(Index); }

private:
    std::vector<std::string> m_items;
};
