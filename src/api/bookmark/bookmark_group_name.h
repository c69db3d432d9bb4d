#pragma once

#include <QString>


// A bookmark group name as the service stores it: trimmed and in NFC. Two names are the same group name exactly
// when their comparison keys (the NFC of the full case folding) are equal. Counting and folding follow Unicode 13.0
// from constant tables, whatever the Unicode version of Qt or the system, so that every client agrees with the
// service on what is one character and what is a duplicate.
class BookmarkGroupName final {
public:
    static constexpr int kMaxGraphemes = 20;
    static constexpr int kMaxUtf8Bytes = 2048;

    // A name that breaks a rule throws a bookmarks format ClientError whose message is the user text shown under the
    // name field.
    [[nodiscard]] static BookmarkGroupName parse(const QString &text);
    // User-visible characters (extended grapheme clusters) of the trimmed NFC text; 0 for an empty or blank text.
    // Throws the same error for an unpaired surrogate.
    [[nodiscard]] static int countGraphemes(const QString &text);

    [[nodiscard]] const QString &value() const { return m_value; }
    [[nodiscard]] const QString &comparisonKey() const { return m_comparisonKey; }

private:
    BookmarkGroupName(QString value, QString comparisonKey);

    QString m_value;
    QString m_comparisonKey;
};
