#include "run/HiddenPasswords.h"

#include <cstring>

namespace qm::run {

namespace {

// The password in "USER:PASSWORD": what follows the first ':'.
char* passwordOfCredentials(char* value)
{
    char* colon = std::strchr(value, ':');
    return colon ? colon + 1 : nullptr;
}

// The password in "scheme://user:password@host...", up to the '@'.
char* passwordOfAddress(char* url)
{
    char* start = std::strstr(url, "://");
    if (!start)
        return nullptr;
    start += 3;
    char* at = std::strchr(start, '@');
    char* colon = at ? static_cast<char*>(std::memchr(start, ':', std::size_t(at - start))) : nullptr;
    return colon ? colon + 1 : nullptr;
}

struct Secret
{
    const char* option;
    char* (*password)(char* value);
    const char* end; // the characters that end the password
};

constexpr Secret Secrets[] = { { "--auth", passwordOfCredentials, "" }, { "--queue", passwordOfAddress, "@" } };

} // namespace

void BlankPasswords(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const Secret& secret : Secrets) {
            const std::size_t length = std::strlen(secret.option);
            char* value = nullptr;
            if (std::strcmp(argv[i], secret.option) == 0 && i + 1 < argc)
                value = argv[i + 1];
            else if (std::strncmp(argv[i], secret.option, length) == 0 && argv[i][length] == '=')
                value = argv[i] + length + 1;
            if (char* password = value ? secret.password(value) : nullptr)
                std::memset(password, 'x', std::strcspn(password, secret.end));
        }
    }
}

} // namespace qm::run
