#pragma once

#include "models/im/im_failure_kind.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

// The one failure of the chat contract. Screens show `message` unchanged; callers react by `kind`. The
// send-rejection, unknown-recall and group-creation failures derive from it and are treated alike.
class ImClientException : public std::exception {
public:
    ImClientException(QString message, std::optional<qint64> code, ImFailureKind kind);

    // The operation's Chinese failure text followed by "（错误码：", the code and "）".
    [[nodiscard]] static QString sdkErrorMessage(const QString &prefix, qint64 code);

    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] std::optional<qint64> code() const { return m_code; }
    [[nodiscard]] ImFailureKind kind() const { return m_kind; }

    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    std::optional<qint64> m_code;
    ImFailureKind m_kind;
    QByteArray m_what;
};
