// Counting what differs between two RGBA read-backs of the same size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes that differ, alpha included; pictures of different sizes differ
// in every byte, so a wrong size can never pass as a match.
inline size_t differingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size())
        return a.size() + b.size();
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

// Pixels whose colour differs, alpha aside (the window's alpha is not part
// of the picture). A pixel only one side has counts as differing.
inline int differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const size_t shorter = a.size() < b.size() ? a.size() : b.size();
    const size_t longer = a.size() < b.size() ? b.size() : a.size();
    int count = static_cast<int>(longer / 4 - shorter / 4);
    for (size_t i = 0; i + 3 < shorter; i += 4)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2])
            ++count;
    return count;
}
