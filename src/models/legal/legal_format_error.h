#pragma once

#include <QString>

#include <stdexcept>

// A legal release, document or consent record that is malformed or does not match its digests. The English
// message names the rule that failed; screens never show it and use their own Chinese texts instead.
class LegalFormatError final : public std::runtime_error {
public:
    explicit LegalFormatError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }

    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }

    // Throws a format error with an English text (never shown as it is).
    [[noreturn]] static void raise(const char *message) { throw LegalFormatError(QString::fromLatin1(message)); }
};
