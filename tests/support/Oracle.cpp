/*
 * Gets MD5 digests from Qt and from the md5sum program, and makes repeatable test data. Both
 * digests come as 32 upper-case digits, so they compare directly as text.
 */
#include "tests/support/Oracle.h"

#include <QCryptographicHash>

#include <cstdio>
#include <random>
#include <stdexcept>

std::string OracleMd5OfBytes(const std::string& Bytes) {
    return QCryptographicHash::hash(QByteArrayView(Bytes.data(), Bytes.size()),
                                    QCryptographicHash::Md5)
        .toHex()
        .toUpper()
        .toStdString();
}

std::string Md5sumOfFile(const std::string& Path) {
    // Path must hold no single quote, which would end the quoting.
    const std::string command = "md5sum < '" + Path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run md5sum");
    char hex[33] = {};
    // Only the digits are taken; a file the shell cannot open yields none and raises below.
    const size_t got = fread(hex, 1, 32, pipe);
    pclose(pipe);
    if (got != 32)
        throw std::runtime_error("md5sum gave no digest");
    std::string text(hex, 32);
    for (char& c : text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string RandomBytes(size_t Count, unsigned Seed) {
    std::mt19937 generator(Seed);
    std::string bytes(Count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}
