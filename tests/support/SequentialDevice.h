#pragma once
// A readable device that reports no size, like a pipe: for the readers that
// must not rely on seeking or on knowing the length up front.
#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <utility>

class SequentialDevice : public QIODevice
{
public:
    explicit SequentialDevice(QByteArray data)
        : FData(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return FData.size() - FPos + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, FData.size() - FPos);
        if (n > 0)
            std::memcpy(out, FData.constData() + FPos, size_t(n));
        FPos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray FData;
    qint64 FPos = 0;
};
