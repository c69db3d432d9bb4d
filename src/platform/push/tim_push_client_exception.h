#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <exception>

// A failure of the push client itself, with the push service's code; the identity clean-up of the chat
// connection keeps the clean-up pending on it instead of failing the login.
class TimPushClientException final : public std::exception {
public:
    TimPushClientException(qint64 code, QString message);

    [[nodiscard]] qint64 code() const { return m_code; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    qint64 m_code;
    QString m_message;
    QByteArray m_what;
};
