// When each loading stage began, on the real clock, for the benchmark.
#pragma once
#include <chrono>
#include <string>
#include <vector>

struct LoadingStageTime {
    std::string name;
    double seconds; // from the timeline's start to the stage's start
};

// Main thread. Starts when made (the window has just been created); stages
// are marked by the loading sequence as it goes.
class LoadingTimeline {
public:
    LoadingTimeline() : began(std::chrono::steady_clock::now()) {}
    void markStage(const char* name);
    // Closes the last stage; the total runs from the start to the music.
    void finish();
    const std::vector<LoadingStageTime>& stages() const { return marked; }
    double totalSeconds() const { return total; }

private:
    double sinceStart() const;
    std::chrono::steady_clock::time_point began;
    std::vector<LoadingStageTime> marked;
    double total = 0.0;
};
