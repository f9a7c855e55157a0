#include "queue/RedisAddress.h"

#include <QFile>
#include <QUrl>
#include <cstring>

namespace qm::queue {

namespace {

Result<RedisAddress> bad(const QString& message)
{
    return fail(Error::Code::Usage, message);
}

// The password in "scheme://user:password@host...", or null when there is none.
char* passwordIn(char* url)
{
    char* start = std::strstr(url, "://");
    if (!start)
        return nullptr;
    start += 3;
    char* at = std::strchr(start, '@');
    if (!at)
        return nullptr;
    char* colon = static_cast<char*>(std::memchr(start, ':', std::size_t(at - start)));
    return colon ? colon + 1 : nullptr;
}

} // namespace

Result<RedisAddress> RedisAddress::parse(const QString& text, const QString& passwordFile)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("rediss"))
        return bad(QStringLiteral("rediss:// (TLS) is not supported: the Redis client this program is built "
                                  "with (hiredis 0.14) has no TLS; use redis:// on a trusted network or "
                                  "through a tunnel (ssh -L, stunnel)"));
    if (!url.isValid() || scheme != QLatin1String("redis") || url.host().isEmpty())
        return bad(QStringLiteral("--queue takes redis://[user:password@]HOST[:PORT][/DB]"));
    RedisAddress address;
    address.host = url.host();
    address.port = url.port(6379);
    address.user = url.userName();
    address.password = url.password();
    const QString path = url.path().mid(1);
    if (!path.isEmpty()) {
        bool ok = false;
        address.database = path.toInt(&ok);
        if (!ok || address.database < 0)
            return bad(QStringLiteral("--queue: the database after the host is a number, not \"%1\"").arg(path));
    }
    if (address.password.isEmpty() && !passwordFile.isEmpty()) {
        QFile file(passwordFile);
        if (!file.open(QIODevice::ReadOnly))
            return bad(QStringLiteral("--password-file: cannot read %1: %2").arg(passwordFile, file.errorString()));
        address.password = QString::fromUtf8(file.readLine()).trimmed();
    }
    if (address.password.isEmpty())
        address.password = qEnvironmentVariable("REDISCLI_AUTH");
    return address;
}

void HideQueuePasswords(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        char* url = nullptr;
        if (std::strcmp(argv[i], "--queue") == 0 && i + 1 < argc)
            url = argv[i + 1];
        else if (std::strncmp(argv[i], "--queue=", 8) == 0)
            url = argv[i] + 8;
        if (char* password = url ? passwordIn(url) : nullptr)
            std::memset(password, 'x', std::strcspn(password, "@"));
    }
}

} // namespace qm::queue
