#pragma once
// The project's error type: every described failure is an exception carrying a message.
#include <QByteArray>
#include <QString>
#include <exception>

class ELarkspireError : public std::exception
{
public:
    explicit ELarkspireError(QString message)
        : FMessage(std::move(message))
        , FUtf8(FMessage.toUtf8())
    { }
    const char *what() const noexcept override { return FUtf8.constData(); }
    const QString &message() const { return FMessage; }

private:
    QString FMessage;
    QByteArray FUtf8;
};
