#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

class QLoggingCategory;

// The client's named diagnostic logs, each a QLoggingCategory written at info level, one line per
// entry: "nuvo.startup", "auth.recovery", "im.recovery", "NUVO.IM", "NUVO.Network", "chat.read_cache",
// "im.conversations", "im.c2c_guard", "im.preference_sync".
//
// Callers' duty: access tokens, refresh tokens, signatures, verification codes and passwords never
// appear in a line, not even in an error text that might echo them. Pass a secret through
// redacted() when a line must tell two of them apart.
//
// Lines are written from the UI thread (LogRecorder is not synchronised).
class NamedLog final {
public:
    [[nodiscard]] static const NamedLog &startup();
    [[nodiscard]] static const NamedLog &authRecovery();
    [[nodiscard]] static const NamedLog &imRecovery();
    [[nodiscard]] static const NamedLog &im();
    [[nodiscard]] static const NamedLog &network();
    [[nodiscard]] static const NamedLog &chatReadCache();
    [[nodiscard]] static const NamedLog &imConversations();
    [[nodiscard]] static const NamedLog &imC2cGuard();
    [[nodiscard]] static const NamedLog &imPreferenceSync();

    [[nodiscard]] QString name() const;
    [[nodiscard]] const QLoggingCategory &category() const { return m_category(); }

    // Writes the text as one line: line breaks and other control characters are escaped
    // ("\n", "\r", "\t", "\u0085"...); everything else, backslashes included, is kept as given.
    void line(const QString &text) const;

    // Writes "name key=value key=value". A value that is empty or holds white space, "=", a double
    // quote or a control character is written in double quotes with \" \\ \n \r \t \uXXXX escapes.
    void event(const QString &name, std::initializer_list<std::pair<QString, QString>> fields) const;

    [[nodiscard]] static QString escapeLine(const QString &text);
    [[nodiscard]] static QString formatEvent(
        const QString &name, std::initializer_list<std::pair<QString, QString>> fields);

    // "***" for a secret shorter than 16 characters, else "***" and its last 4 characters.
    [[nodiscard]] static QString redacted(const QString &secret);

private:
    using CategoryFunction = const QLoggingCategory &(*)();
    explicit NamedLog(CategoryFunction category);

    CategoryFunction m_category;
};
