#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include <gtest/gtest.h>

#include "queue/BatchPlan.h"
#include "queue/RedisAddress.h"
#include "run/ConvertOptions.h"
#include "run/HiddenPasswords.h"

namespace qm::queue {
namespace {

TEST(QueueAddress, TakesEachPartFromItsSourceAndRefusesTls)
{
    auto full = RedisAddress::parse("redis://alice:p%40ss@example.org:7000/3");
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->host, "example.org");
    EXPECT_EQ(full->port, 7000);
    EXPECT_EQ(full->database, 3);
    EXPECT_EQ(full->user, "alice");
    EXPECT_EQ(full->password, "p@ss");
    EXPECT_FALSE(full->describe().contains("p@ss"));

    QTemporaryDir dir;
    QFile file(dir.filePath("password"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("from-file\nsecond line\n");
    file.close();
    qputenv("REDISCLI_AUTH", "from-environment");
    EXPECT_EQ(RedisAddress::parse("redis://:in-url@h", file.fileName())->password, "in-url");
    EXPECT_EQ(RedisAddress::parse("redis://h", file.fileName())->password, "from-file");
    const auto plain = RedisAddress::parse("redis://h");
    qunsetenv("REDISCLI_AUTH");
    EXPECT_EQ(plain->password, "from-environment");
    EXPECT_EQ(plain->port, 6379);
    EXPECT_EQ(plain->database, 0);

    const auto tls = RedisAddress::parse("rediss://h:6380");
    ASSERT_FALSE(tls.has_value());
    EXPECT_TRUE(tls.error().message.contains("TLS"));
    EXPECT_FALSE(RedisAddress::parse("redis://h/not-a-number").has_value());
    EXPECT_FALSE(RedisAddress::parse("http://h").has_value());

    char program[] = "quillmark";
    char inlineForm[] = "--queue=redis://u:secret@h:1/2";
    char option[] = "--queue";
    char separate[] = "redis://:hidden@h";
    char auth[] = "--auth";
    char credentials[] = "user:pass:word";
    char inlineAuth[] = "--auth=u:pw";
    char* argv[] = { program, inlineForm, option, separate, auth, credentials, inlineAuth, nullptr };
    run::BlankPasswords(7, argv);
    EXPECT_STREQ(inlineForm, "--queue=redis://u:xxxxxx@h:1/2");
    EXPECT_STREQ(separate, "redis://:xxxxxx@h");
    EXPECT_STREQ(credentials, "user:xxxxxxxxx");
    EXPECT_STREQ(inlineAuth, "--auth=u:xx");
}

class QueuePlan : public ::testing::Test
{
protected:
    Result<BatchPlan> plan(const QStringList& arguments)
    {
        auto options = run::ReadConvertOptions(
            QStringList { "--home", dir.filePath("home"), "-o", out(), "-f", "JPG" } + arguments, dir.path());
        EXPECT_TRUE(options.has_value());
        return PlanBatch(*options, QueueNames {}, dir.path(), QDateTime::currentDateTime());
    }
    QString out() const { return dir.filePath("out"); }
    QTemporaryDir dir;
};

TEST_F(QueuePlan, NamesEveryPageApartAndPastFilesAlreadyThere)
{
    const QString a = "http://127.0.0.1:9/a";
    const auto first = plan({ a, a, "http://127.0.0.1:9/b" });
    ASSERT_TRUE(first.has_value()) << first.error().message.toStdString();
    ASSERT_EQ(first->jobs.size(), 3);
    const QString name = first->jobs[0].name;
    EXPECT_EQ(first->jobs[1].name, name + "_0");
    EXPECT_NE(first->jobs[2].name, name);
    EXPECT_NE(first->jobs[2].name, name + "_0");
    for (const Job& job : first->jobs) {
        EXPECT_EQ(job.batch, first->id);
        EXPECT_EQ(job.settings["set"].toObject()["outputformat"].toString(), "JPG");
        EXPECT_EQ(job.settings["set"].toObject()["outputfolder"].toString(), out());
        EXPECT_FALSE(job.settings["set"].toObject().contains("jobs")); // each worker's own
    }

    QFile existing(out() + "/" + name + ".jpg");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    const auto second = plan({ a });
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->jobs[0].name, name + "_0");
    EXPECT_NE(second->id, first->id);
}

TEST_F(QueuePlan, RefusesWhatBelongsToTheWorkersOrMustNotTravel)
{
    const auto auth = plan({ "--auth", "user:secret", "http://127.0.0.1:9/a" });
    ASSERT_FALSE(auth.has_value());
    EXPECT_TRUE(auth.error().message.contains("QUILLMARK_AUTH"));
    EXPECT_FALSE(auth.error().message.contains("secret"));
    EXPECT_FALSE(plan({ "--jobs", "2", "http://127.0.0.1:9/a" }).has_value());
    EXPECT_FALSE(plan({ "--browser", "ws://127.0.0.1:9/devtools", "http://127.0.0.1:9/a" }).has_value());
    EXPECT_FALSE(plan({ "--resume", out(), "http://127.0.0.1:9/a" }).has_value()); // convert's own run
    EXPECT_FALSE(plan({ "--retry", "2", "http://127.0.0.1:9/a" }).has_value()); // workers never try again
    EXPECT_FALSE(plan({}).has_value()); // no addresses
}

} // namespace
} // namespace qm::queue
