/*
 * Keeps one process-wide MusicPlayer behind free functions; its Playback, chosen by mode, decides
 * how output opens, starts and reports the position heard. initMusic opens the output, loadMusic
 * or prepareMusic open the stream, playMusic seeks and starts, getMusicSpectrum analyses the frame
 * being heard, and stopMusic or shutdownMusic end it. musicStream is set to 1 only by loadMusic
 * and cleared by stopMusic and shutdownMusic.
 */
#include "audio/music.h"

#include "audio/music_player.h"
#include "platform/message_box.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

uint32_t musicStream = 0;
void* musicWindow = nullptr;
float musicSpectrum[musicSpectrumSize] = {};

namespace {
using audio::MusicPlayer;
using audio::openStream;
using audio::playbackFor;

std::unique_ptr<MusicPlayer> player;

// Made on first use with a live playback, so calls made without a MusicSession still have a
// player.
MusicPlayer& ensurePlayer()
{
    if (!player) {
        player = std::make_unique<MusicPlayer>();
        player->playback = playbackFor(MusicMode::live);
    }
    return *player;
}

} // namespace

MusicSession::MusicSession(MusicMode mode)
{
    // Drops any earlier player, so the new mode starts with no output or stream open.
    shutdownMusic();
    ensurePlayer().playback = playbackFor(mode);
}

MusicSession::~MusicSession() { shutdownMusic(); }

void initMusic(void* window)
{
    musicWindow = window;
    MusicPlayer& p = ensurePlayer();
    if (p.initialised)
        return; // opened while loading
    p.initialised = p.playback->open(p);
    if (!p.initialised)
        platform::showMessageBox("BASS error", "BASS", musicWindow);
}

void loadMusic(const char* fileName)
{
    MusicPlayer& p = ensurePlayer();
    // Cleared first, so that a failed open leaves no stream marked.
    musicStream = 0;
    if (p.initialised && fileName && openStream(p, fileName))
        musicStream = 1;
    if (musicStream == 0)
        platform::showMessageBox("BASS error, file not found?", "BASS", musicWindow);
}

bool prepareMusic(const char* fileName)
{
    MusicPlayer& p = ensurePlayer();
    return p.playback->prepare(p, fileName);
}

bool playMusic(double startSeconds)
{
    MusicPlayer& p = ensurePlayer();
    if (musicStream == 0) {
        platform::showMessageBox("BASS error, can not play stream?", "BASS", musicWindow);
        return false;
    }
    // The position is counted in bytes of 16-bit samples of the stream's own
    // format, truncated toward zero, then turned back into frames.
    const double bytesPerSecond = static_cast<double>(p.decoder.rate()) * p.decoder.channels() * 2.0;
    // Negative starts clamp to 0. For 1.5 s at 44100 Hz stereo: 1.5 × 176400 = 264600 bytes, and
    // 264600 / 4 = 66150 frames.
    const double bytes = std::max(0.0, startSeconds) * bytesPerSecond;
    const uint32_t bytePosition = bytes >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
    const int64_t sourceFrame = bytePosition / (p.decoder.channels() * 2);

    // Seeks before the output runs, so that no buffer from the stream's
    // beginning is heard first.
    bool ok = false;
    {
        // fillOutput only tries this lock, so while the seek holds it the audio thread fills
        // silence instead of reading a stream being moved.
        std::lock_guard lock(p.decoderLock);
        ok = p.decoder.seekFrame(sourceFrame);
        // The history and output start from where the decoder actually landed, not from
        // sourceFrame.
        p.startFrame = p.decoder.positionFrame();
        p.history.restartAt(p.startFrame);
    }
    p.playing = true;
    // With no frame asked yet, the spectrum reads the playback's current position until the timer
    // gives one.
    p.frameAsked.reset();
    p.playback->start(p);
    return ok;
}

std::optional<int64_t> musicHeardNs(int64_t momentNs)
{
    if (!player || musicStream == 0 || !player->playing)
        return std::nullopt;
    return player->playback->heardNs(*player, momentNs);
}

bool musicInterrupted()
{
    return player && musicStream != 0 && player->playing && player->playback->interrupted(*player);
}

void resumeMusic()
{
    if (!musicInterrupted())
        return;
    // One frame on from the one shown, so that the picture never steps back.
    MusicPlayer& p = *player;
    p.playback->resume(p, p.frameAsked.value_or(p.startFrame) + 1);
}

void musicPlayedFor(uint32_t ms)
{
    if (player && player->playing)
        player->playback->playedFor(*player, ms);
}

int64_t musicHeardFrame()
{
    if (!player || musicStream == 0 || !player->playing)
        return 0;
    MusicPlayer& p = *player;
    // The frame the timer last gave comes before the output's present position, so the spectrum
    // matches the frame being drawn.
    const int64_t heard = p.frameAsked ? *p.frameAsked : p.playback->heardFrameNow(p);
    return p.playback->analysable(p, heard);
}

uint32_t getMusicSpectrum(float* buffer)
{
    if (!player || musicStream == 0 || !player->playing || !buffer)
        return 0xFFFFFFFFu;
    MusicPlayer& p = *player;
    const int64_t heard = musicHeardFrame();
    p.playback->fillHistory(p, heard);
    // Up to four tries at copying the window that ends at the heard frame.
    for (int attempt = 0; attempt < 4; ++attempt)
        if (p.history.copyWindow(heard, p.window.data(), audio::spectrumFftSize))
            break;
    p.analyzer.analyze(p.window.data(), buffer);
    return musicSpectrumSize * sizeof(float);
}

void stopMusic()
{
    if (!player)
        return;
    // Cleared before the playback stops, so the position queries return nothing from here on.
    player->playing = false;
    player->playback->stop(*player);
    musicStream = 0;
}

void shutdownMusic()
{
    // The output's callback holds a reference to the player, so the output is closed before the
    // player is freed.
    if (player)
        player->output.close();
    player.reset();
    musicStream = 0;
    musicWindow = nullptr;
}
