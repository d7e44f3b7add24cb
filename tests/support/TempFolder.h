#pragma once

#include <string>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& Name) const { return m_path + "/" + Name; }

    // Writes Content to Name, replacing it; returns the full path.
    std::string Write(const std::string& Name, const std::string& Content) const;

private:
    std::string m_path;
};

std::string ReadWholeFile(const std::string& Path);
bool Exists(const std::string& Path);
