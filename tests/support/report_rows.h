// Reading the benchmark's printed table back.
#pragma once
#include <sstream>
#include <string>
#include <vector>

// The words of the report's line that starts with `first`; empty when none does.
inline std::vector<std::string> reportRow(const std::string& report, const std::string& first)
{
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;)
            row.push_back(w);
        if (!row.empty() && row[0] == first)
            return row;
    }
    return {};
}
