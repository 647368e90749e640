/*
 * Draws frame progress as a bar with the elapsed and the estimated remaining time. On a terminal
 * it redraws one line in place, at most every 100 ms except at the end; otherwise it prints a full
 * line each time another tenth of the total is reached.
 */
#include "capture/terminal_progress.h"

#include <unistd.h>

#include <utility>

namespace {
void formatClock(char* out, size_t size, double seconds)
{
    // Rounded to whole seconds: 59.6 s reads 1:00, and negative time reads 0:00.
    const int s = seconds < 0 ? 0 : static_cast<int>(seconds + 0.5);
    std::snprintf(out, size, "%d:%02d", s / 60, s % 60);
}
} // namespace

// A total below 1 becomes 1, which keeps the divisions in update defined.
TerminalProgress::TerminalProgress(std::string label_, int total_, std::FILE* out_)
    : label(std::move(label_)), total(total_ > 0 ? total_ : 1), out(out_), interactive(isatty(fileno(out_)) != 0),
      began(std::chrono::steady_clock::now()), lastDraw(began)
{
}

void TerminalProgress::update(int done)
{
    const auto now = std::chrono::steady_clock::now();
    const int tenth = done * 10 / total;
    // A terminal gets a live bar a few times a second; a log gets a line per tenth.
    if (interactive ? (now - lastDraw < std::chrono::milliseconds(100) && done < total) : tenth == lastTenth)
        return;
    lastDraw = now;
    lastTenth = tenth;
    const double elapsed = std::chrono::duration<double>(now - began).count();
    // Extrapolates the pace so far: 30 s for 100 of 400 frames leaves 90 s, shown as 1:30.
    const double left = done > 0 ? elapsed * (total - done) / done : 0.0;
    char e[16], l[16];
    formatClock(e, sizeof e, elapsed);
    formatClock(l, sizeof l, left);
    constexpr int width = 30;
    char bar[width + 1];
    const int filled = done * width / total;
    for (int i = 0; i < width; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[width] = '\0';
    // On a terminal, \r rewrites the line, and the two trailing spaces blank up to two leftover
    // characters of a longer earlier line.
    std::fprintf(out, "%s%s [%s] frame %d of %d, elapsed %s, left %s%s", interactive ? "\r" : "", label.c_str(), bar,
                 done, total, e, l, interactive ? "  " : "\n");
    std::fflush(out);
}

void TerminalProgress::finish()
{
    update(total);
    if (interactive)
        std::fputc('\n', out);
    std::fflush(out);
}

void TerminalProgress::breakLine()
{
    if (interactive)
        std::fputc('\n', out);
    std::fflush(out);
}
