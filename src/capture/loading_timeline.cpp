/*
 * Stamps each stage and the finish with seconds since construction; a null name becomes empty.
 */
#include "capture/loading_timeline.h"

double LoadingTimeline::sinceStart() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

void LoadingTimeline::markStage(const char* name) { marked.push_back({name ? name : "", sinceStart()}); }

void LoadingTimeline::finish() { total = sinceStart(); }
