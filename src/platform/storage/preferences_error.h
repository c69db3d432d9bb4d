#pragma once

#include <QString>

#include <stdexcept>

// Opening the preferences file failed. The file is left where it was: whether to start over is the
// caller's decision (JsonFilePreferencesStore::openOrReset).
class PreferencesError final : public std::runtime_error {
public:
    enum class Kind {
        Unreadable, // the file exists but cannot be read (permissions, a directory, I/O error)
        Corrupt, // the file was read but is not a JSON object
        Io, // moving a corrupt file aside failed
    };

    PreferencesError(Kind kind, const QString &path, const QString &detail);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString path() const { return m_path; }

private:
    Kind m_kind;
    QString m_path;
};
