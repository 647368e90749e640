// The error queue: errors raised by every call, taken oldest first, and the
// callback told of each.
#include "gfx/shader_backend_state.h"

#include <array>

namespace shader {
namespace {

// A single callback, called after every raise, including when the queue is full.
ErrorCallback errorCallback = nullptr;

// Fixed ring: raising an error never allocates.
std::array<Error, 16> pending{};
size_t pendingHead = 0;
size_t pendingCount = 0;

} // namespace

void detail::raise(Error error)
{
    // With 16 errors pending, a new error is dropped but the callback still runs.
    if (pendingCount < pending.size()) {
        // Writes just past the newest entry, wrapping: with head 14 and count 3, slot 1.
        pending[(pendingHead + pendingCount) % pending.size()] = error;
        ++pendingCount;
    }
    if (errorCallback)
        errorCallback();
}

void setErrorCallback(ErrorCallback callback) { errorCallback = callback; }

Error getError()
{
    // An empty queue reads as none, so a caller can drain it by looping until none.
    if (pendingCount == 0)
        return Error::none;
    const Error e = pending[pendingHead];
    // The head advances modulo 16, so the oldest error is always returned first.
    pendingHead = (pendingHead + 1) % pending.size();
    --pendingCount;
    return e;
}

const char* getErrorString(Error error)
{
    switch (error) {
    case Error::none: return "No error.";
    case Error::fileRead: return "The shader file could not be read.";
    case Error::unsupportedDriver: return "The OpenGL driver does not offer GLSL 1.20.";
    case Error::compile: return "The compile returned an error.";
    case Error::entryMissing: return "The entry function was not found in the shader file.";
    case Error::link: return "The vertex and fragment programs could not be linked.";
    case Error::invalidContext: return "Invalid context handle.";
    case Error::invalidProgram: return "Invalid program handle.";
    case Error::programNotLoaded: return "The program has not been loaded.";
    case Error::programsNotLinked: return "The bound vertex and fragment programs were not linked together.";
    case Error::invalidParameter: return "Invalid parameter handle.";
    }
    // Reached only for a value outside the listed enumerators.
    return "Unknown error.";
}

} // namespace shader
