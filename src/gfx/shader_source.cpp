// Source dialect: reading a stage's file, finding its entry, and the text
// the platform's GLSL compiles.
#include "gfx/shader_backend_state.h"
#include "platform/shader_dialect.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace shader {
namespace {

// A shader source larger than this is not a shader.
constexpr long maxSourceBytes = 4 * 1024 * 1024;

bool isIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

namespace detail {

bool readSource(const char* path, std::string& text, std::string& why)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        why = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    if (std::fseek(file, 0, SEEK_END) != 0) {
        why = std::string(path) + ": cannot seek";
        return false;
    }
    const long size = std::ftell(file);
    if (size < 0 || size > maxSourceBytes) {
        why = std::string(path) + (size < 0 ? ": cannot tell its size" : ": larger than 4 MiB");
        return false;
    }
    std::rewind(file);
    text.resize(static_cast<size_t>(size));
    if (size > 0 && std::fread(text.data(), 1, text.size(), file) != text.size()) {
        why = std::string(path) + ": read error";
        return false;
    }
    return true;
}

// The compiler would accept a stage without main and only the link would
// notice, one stage too late; this names the missing entry at its own stage.
bool definesEntry(const std::string& src, const std::string& entry)
{
    size_t i = 0;
    const size_t n = src.size();
    while (i < n) {
        if (src.compare(i, 2, "//") == 0) {
            while (i < n && src[i] != '\n')
                ++i;
        } else if (src.compare(i, 2, "/*") == 0) {
            const size_t end = src.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (isIdentifierChar(src[i])) {
            const size_t start = i;
            while (i < n && isIdentifierChar(src[i]))
                ++i;
            if (src.compare(start, i - start, entry) == 0 && i - start == entry.size()) {
                size_t j = i;
                while (j < n && (src[j] == ' ' || src[j] == '\t' || src[j] == '\r' || src[j] == '\n'))
                    ++j;
                if (j < n && src[j] == '(')
                    return true;
            }
        } else {
            ++i;
        }
    }
    return false;
}

std::string stageText(Profile profile, const char* entry, const std::string& source)
{
    // "#line 0": in GLSL 1.20 the line after it is line 1, so the log counts
    // lines of the file as it stands.
    const std::string prefix = std::string(platform::shaderStagePreamble()) + "#define " +
                               (profile == Profile::fragment ? "FRAGMENT_STAGE" : "VERTEX_STAGE") + " 1\n#define " +
                               entry + " main\n#line 0\n";
    return prefix + platform::adaptShaderSource(source);
}

} // namespace detail

} // namespace shader
