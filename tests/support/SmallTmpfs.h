#pragma once
// A small tmpfs of the test's own, mounted over a temporary folder, to see what
// writers do on a full or read-only disk. Mounting needs root; elsewhere the
// test is skipped with a message.
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

class TSmallTmpfsTest : public ::testing::Test
{
protected:
    // `Options` as mount(8) takes them, e.g. "size=64k".
    explicit TSmallTmpfsTest(const char *Options)
        : FOptions(Options)
    { }

    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        ASSERT_TRUE(FDir.isValid());
        if (::mount("tmpfs", Root().constData(), "tmpfs", 0, FOptions) != 0)
            GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
        FMounted = true;
    }
    void TearDown() override
    {
        if (FMounted)
            ::umount2(Root().constData(), MNT_DETACH);
    }
    // Mounts it again with other flags (MS_RDONLY, or 0 for writable again).
    bool Remount(unsigned long Flags)
    {
        return ::mount("tmpfs", Root().constData(), "tmpfs", MS_REMOUNT | Flags, FOptions) == 0;
    }

    QString Folder() const { return FDir.path() + u'/'; }

private:
    QByteArray Root() const { return QFile::encodeName(FDir.path()); }

    QTemporaryDir FDir;
    const char *FOptions;
    bool FMounted = false;
};
