#pragma once
// The project's error type: every described failure is an exception carrying a message.
#include <QByteArray>
#include <QString>
#include <exception>

class ELarkspireError : public std::exception
{
public:
    explicit ELarkspireError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const char *what() const noexcept override { return m_utf8.constData(); }
    const QString &message() const { return m_message; }

private:
    QString m_message;
    QByteArray m_utf8;
};
