#pragma once

#include "platform/storage/document_preferences_store.h"

#include <memory>
#include <optional>

// Preferences kept in one JSON object file, rewritten atomically (QSaveFile: a temporary file
// renamed over the old one) on every change, so a crash or a full disk never leaves a half-written
// file. Value types survive the round trip: 3.0 stays a double, 3 an integer.
class JsonFilePreferencesStore final : public DocumentPreferencesStore {
public:
    // Opens the file, or starts empty when it does not exist (it is created by the first change).
    // Throws a ClientError of the Preferences domain when the file exists but cannot be read (kind Storage) or is
    // not a JSON object (kind Format). The file is left where it was.
    [[nodiscard]] static std::unique_ptr<JsonFilePreferencesStore> open(const QString &path);

    // Like open, but a corrupt file is renamed to "<name>.corrupt-<UTC time>" beside it and the
    // store starts empty; movedAsidePath receives the new name. An unreadable file still throws,
    // as does a failure to move the corrupt file aside (kind Storage): nothing is ever wiped.
    [[nodiscard]] static std::unique_ptr<JsonFilePreferencesStore> openOrReset(
        const QString &path, QString *movedAsidePath = nullptr);

    // The application-data directory's "preferences.json"; the directory is created.
    [[nodiscard]] static QString defaultPath();

    [[nodiscard]] QString path() const { return m_path; }

    // Test hook: the next writes stop after this many bytes and are abandoned, as when the disk
    // fills up mid-write. std::nullopt writes normally again.
    void setWriteFaultForTesting(std::optional<qint64> bytesBeforeFailure) { m_writeFault = bytesBeforeFailure; }

protected:
    [[nodiscard]] bool persist(const Json &values) override;

private:
    JsonFilePreferencesStore(QString path, Json values);

    QString m_path;
    std::optional<qint64> m_writeFault;
};
