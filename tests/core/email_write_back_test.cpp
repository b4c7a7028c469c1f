// The e-mail lookup's answers written back into a real listing table: in batches, never
// waiting for a listing lock held elsewhere, and complete when a lookup is stopped.
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "SiteServer.h"
#include "email/EmailLookup.h"
#include "email/EmailSites.h"
#include "email/EmailWriteBack.h"
#include "listings/ListingTable.h"
#include "store/MemoryDataSet.h"

namespace {

std::unique_ptr<TListingTable> Listings(const QStringList &urls)
{
    auto t = std::make_unique<TListingTable>();
    for (const QString &url : urls) {
        TListingRow row;
        row.NO = QString::number(t->RecordCount() + 1);
        row.URL = url;
        t->Append(row, TListingOrigin::Collected);
    }
    return t;
}

QString Email(const TListingTable &t, int row) { return t.Cell(row, TListingField::EMAIL); }

// Runs the event loop until done() holds; the guard only keeps a broken build from hanging.
void RunUntil(const std::function<bool()> &done, int guardMs = 20000)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&]() {
        if (done())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(guardMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
}

void Spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Holds a lock on another thread until released, as a whole-table pass would; after
// 20 s it lets go by itself, so that code that waits for it fails instead of hanging.
class TLockHolder
{
public:
    explicit TLockHolder(std::mutex &lock)
    {
        std::promise<void> locked;
        std::future<void> isLocked = locked.get_future();
        FThread = std::thread([&lock, &locked, release = FRelease.get_future()]() mutable {
            std::lock_guard<std::mutex> guard(lock);
            locked.set_value();
            release.wait_for(std::chrono::seconds(20));
        });
        isLocked.wait();
    }
    ~TLockHolder() { Release(); }
    void Release()
    {
        if (!FThread.joinable())
            return;
        FRelease.set_value();
        FThread.join();
    }

private:
    std::promise<void> FRelease;
    std::thread FThread;
};

} // namespace

TEST(EmailWriteBackTest, AnswersGoInAsOneBatch)
{
    auto t = Listings(
        {QStringLiteral("http://a.test/"), QStringLiteral("http://b.test/"), QStringLiteral("http://c.test/")});
    std::mutex lock;
    TEmailWriteBack writeBack(t.get(), lock);
    int batches = 0;
    QObject::connect(&writeBack, &TEmailWriteBack::Stored, [&]() {
        ++batches;
        // Emitted with the lock free, so a page can be shown under it.
        EXPECT_TRUE(lock.try_lock());
        lock.unlock();
    });

    writeBack.Add(QStringLiteral("1"), QStringLiteral("http://a.test/"),
                  {QStringLiteral("x@a.com"), QStringLiteral("y@a.com")});
    writeBack.Add(QStringLiteral("3"), QStringLiteral("http://c.test/"), {QStringLiteral("z@c.com")});
    // The list changed meanwhile: row 2 is another site now.
    writeBack.Add(QStringLiteral("2"), QStringLiteral("http://old.test/"), {QStringLiteral("w@old.com")});
    // Nothing is written at once; the batch waits for the rest.
    EXPECT_EQ(Email(*t, 0), QString());
    EXPECT_EQ(writeBack.Pending(), 3);
    EXPECT_TRUE(writeBack.IsWaiting());

    RunUntil([&]() { return batches > 0; });
    EXPECT_EQ(batches, 1);
    EXPECT_EQ(Email(*t, 0), QStringLiteral("x@a.com;y@a.com"));
    EXPECT_EQ(Email(*t, 1), QString());
    EXPECT_EQ(Email(*t, 2), QStringLiteral("z@c.com"));
    EXPECT_EQ(writeBack.Pending(), 0);
    EXPECT_FALSE(writeBack.IsWaiting());

    // A batch that finds none of its rows changes nothing and says nothing.
    writeBack.Add(QStringLiteral("2"), QStringLiteral("http://old.test/"), {QStringLiteral("w@old.com")});
    writeBack.Add(QStringLiteral("1"), QStringLiteral("http://a.test/"),
                  {QStringLiteral("late@a.com")}); // has one already
    writeBack.Flush();
    EXPECT_EQ(batches, 1);
    EXPECT_EQ(Email(*t, 0), QStringLiteral("x@a.com;y@a.com"));
    EXPECT_EQ(writeBack.Pending(), 0);
    EXPECT_FALSE(writeBack.IsWaiting());
}

TEST(EmailWriteBackTest, NeverWaitsForTheListingLock)
{
    auto t = Listings({QStringLiteral("http://a.test/")});
    std::mutex lock;
    TEmailWriteBack writeBack(t.get(), lock);
    int batches = 0;
    QObject::connect(&writeBack, &TEmailWriteBack::Stored, [&]() { ++batches; });

    TLockHolder holder(lock);
    writeBack.Add(QStringLiteral("1"), QStringLiteral("http://a.test/"), {QStringLiteral("x@a.com")});
    // Asked to write while the lock is held: it returns at once and keeps the answer.
    writeBack.Flush();
    EXPECT_EQ(Email(*t, 0), QString());
    EXPECT_EQ(writeBack.Pending(), 1);
    EXPECT_TRUE(writeBack.IsWaiting());
    // Its retries do not wait either: the event loop keeps running.
    Spin(3 * TEmailWriteBack::BatchMs);
    EXPECT_EQ(batches, 0);
    EXPECT_EQ(writeBack.Pending(), 1);
    EXPECT_TRUE(writeBack.IsWaiting());

    holder.Release();
    RunUntil([&]() { return batches > 0; });
    EXPECT_EQ(batches, 1);
    EXPECT_EQ(Email(*t, 0), QStringLiteral("x@a.com"));
    EXPECT_EQ(writeBack.Pending(), 0);
    EXPECT_FALSE(writeBack.IsWaiting());
}

TEST(EmailWriteBackTest, AStoppedLookupWritesWhatHadArrived)
{
    TSiteServer srv;
    srv.Page(QStringLiteral("/a/"), QStringLiteral("mailto.html"));
    TResponse silent;
    silent.never = true;
    srv.Route(QStringLiteral("/slow"), silent);
    QStringList urls {srv.Url(QStringLiteral("/a/"))};
    for (int i = 0; i < 6; ++i)
        urls.append(srv.Url(QStringLiteral("/slow")));
    auto t = Listings(urls);
    std::mutex lock;

    TEmailLookup sup;
    TEmailLookupOptions options;
    options.AllowLoopback = true;
    options.TimeoutMs = 60000;
    options.MaxParallel = 3;
    sup.SetOptions(options);
    TEmailWriteBack writeBack(t.get(), lock);
    int batches = 0;
    QObject::connect(&writeBack, &TEmailWriteBack::Stored, [&]() { ++batches; });
    QObject::connect(&sup, &TEmailLookup::SiteDone, &writeBack, &TEmailWriteBack::Add);
    // The user stops as soon as the first site has answered.
    QObject::connect(&sup, &TEmailLookup::SiteDone, &sup, &TEmailLookup::Stop);
    int finished = 0;
    QString firstAtEnd;
    QObject::connect(&sup, &TEmailLookup::Finished, [&](bool stopped) {
        EXPECT_TRUE(stopped);
        ++finished;
        writeBack.Flush();
        // Written before the summary would be shown.
        firstAtEnd = Email(*t, 0);
        EXPECT_EQ(writeBack.Pending(), 0);
        EXPECT_FALSE(writeBack.IsWaiting());
    });

    sup.Start(EmailSitesOf(&t->Records()));
    RunUntil([&]() { return finished > 0; }, 60000);
    ASSERT_EQ(finished, 1);
    EXPECT_EQ(firstAtEnd, QStringLiteral("Info@Shop-A.COM;orders@shop-a.com"));
    EXPECT_EQ(batches, 1);
    // Nothing arrives or is written after the stop.
    Spin(2 * TEmailWriteBack::BatchMs);
    EXPECT_EQ(batches, 1);
    for (int r = 1; r < t->RecordCount(); ++r)
        EXPECT_EQ(Email(*t, r), QString()) << r;
}
