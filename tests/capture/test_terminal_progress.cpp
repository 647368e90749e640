// The progress line of offline rendering: a log gets one whole line per
// tenth of the frames; a terminal gets one line redrawn in place, at most a
// few times a second, ended before anything else is printed.
#include "capture/terminal_progress.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string readAll(std::FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;)
        text.push_back(static_cast<char>(c));
    return text;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    EXPECT_EQ(from, text.size()) << "an unfinished line: " << text.substr(from);
    return lines;
}

TEST(TerminalProgress, ALogGetsOneLinePerTenth)
{
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    TerminalProgress progress("rendering", 20, log);
    for (int done = 1; done <= 20; ++done)
        progress.update(done);
    progress.breakLine(); // nothing to end in a log
    progress.finish();    // the last tenth is already there
    const std::vector<std::string> lines = linesOf(readAll(log));
    std::fclose(log);
    ASSERT_EQ(lines.size(), 11u) << "tenths 0 to 10";
    EXPECT_EQ(lines[0].rfind("rendering [#.............................] frame 1 of 20, elapsed 0:", 0), 0u)
        << lines[0];
    EXPECT_EQ(lines[5].rfind("rendering [###############...............] frame 10 of 20, elapsed 0:", 0), 0u)
        << lines[5];
    EXPECT_EQ(lines[10].rfind("rendering [##############################] frame 20 of 20, elapsed 0:", 0), 0u)
        << lines[10];
    EXPECT_NE(lines[10].find(", left 0:00"), std::string::npos) << lines[10];
}

TEST(TerminalProgress, ATerminalGetsOneLineRedrawnAndEnded)
{
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::FILE* terminal = fdopen(slave, "w");
    ASSERT_NE(terminal, nullptr);
    {
        TerminalProgress progress("recording", 1000, terminal);
        for (int done = 1; done <= 999; ++done)
            progress.update(done); // far quicker than a redraw is due
        progress.finish();
    }
    std::fclose(terminal);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    close(master);
    // Drawn once, at the end: every other update came before a redraw was due.
    EXPECT_EQ(text.find("\rrecording [##############################] frame 1000 of 1000, elapsed 0:"), 0u) << text;
    EXPECT_EQ(text.find("frame ", 1 + text.find("frame ")), std::string::npos) << "drawn more than once: " << text;
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the line is ended"; // the terminal's "\n"
}

} // namespace
