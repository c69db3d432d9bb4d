#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Typed key-value preferences of this installation (install marker, device id, sealed page-cache
// entries, consent marks...). One instance per process, handed in at start-up.
//
// Reads are strict about types: a key holding a value of another type reads as none (getInt on a
// double, getDouble on an integer, getString on a list...). keys() lists keys in store order: a new
// key goes to the end, setting an existing key keeps its place, remove then set moves it to the end.
//
// Every change is persisted before the call returns. A change that could not be persisted returns
// false and leaves the store exactly as it was, so what a caller reads always matches what the next
// process start will read.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    [[nodiscard]] virtual std::optional<bool> getBool(const QString &key) const = 0;
    [[nodiscard]] virtual std::optional<qint64> getInt(const QString &key) const = 0;
    [[nodiscard]] virtual std::optional<double> getDouble(const QString &key) const = 0;
    [[nodiscard]] virtual std::optional<QString> getString(const QString &key) const = 0;
    [[nodiscard]] virtual std::optional<QStringList> getStringList(const QString &key) const = 0;
    [[nodiscard]] virtual bool contains(const QString &key) const = 0;
    [[nodiscard]] virtual QStringList keys() const = 0;

    // Each returns false when the store could not persist the change (the change is then undone).
    virtual bool setBool(const QString &key, bool value) = 0;
    virtual bool setInt(const QString &key, qint64 value) = 0;
    // Non-finite values have no JSON form; they are refused (false) rather than stored as null.
    virtual bool setDouble(const QString &key, double value) = 0;
    virtual bool setString(const QString &key, const QString &value) = 0;
    virtual bool setStringList(const QString &key, const QStringList &value) = 0;
    // Removing an absent key changes nothing and succeeds.
    virtual bool remove(const QString &key) = 0;
    virtual bool clear() = 0;

protected:
    PreferencesStore() = default;
    PreferencesStore(const PreferencesStore &) = delete;
    PreferencesStore &operator=(const PreferencesStore &) = delete;
};
