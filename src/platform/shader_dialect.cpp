#include "platform/shader_dialect.h"

namespace platform {

bool shadingLanguageOffers120(const char* versionString)
{
    if (!versionString)
        return false;
    // "major.minor" first, vendor text may follow.
    int major = 0, minor = 0;
    const char* p = versionString;
    if (*p < '0' || *p > '9')
        return false;
    while (*p >= '0' && *p <= '9' && major < 1000)
        major = major * 10 + (*p++ - '0');
    if (*p++ != '.' || *p < '0' || *p > '9')
        return false;
    // The minor number has two digits: "1.2" would mean 1.20.
    minor = (*p++ - '0') * 10;
    if (*p >= '0' && *p <= '9')
        minor += *p - '0';
    return major > 1 || (major == 1 && minor >= 20);
}

} // namespace platform
