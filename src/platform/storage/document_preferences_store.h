#pragma once

#include "platform/storage/preferences_store.h"
#include "utils/json.h"

// The typed reads, key order and roll-back shared by the stores that keep their values as one JSON
// object. A subclass only says how a changed object is persisted.
class DocumentPreferencesStore : public PreferencesStore {
public:
    [[nodiscard]] std::optional<bool> getBool(const QString &key) const override;
    [[nodiscard]] std::optional<qint64> getInt(const QString &key) const override;
    [[nodiscard]] std::optional<double> getDouble(const QString &key) const override;
    [[nodiscard]] std::optional<QString> getString(const QString &key) const override;
    [[nodiscard]] std::optional<QStringList> getStringList(const QString &key) const override;
    [[nodiscard]] bool contains(const QString &key) const override;
    [[nodiscard]] QStringList keys() const override;

    bool setBool(const QString &key, bool value) override;
    bool setInt(const QString &key, qint64 value) override;
    bool setDouble(const QString &key, double value) override;
    bool setString(const QString &key, const QString &value) override;
    bool setStringList(const QString &key, const QStringList &value) override;
    bool remove(const QString &key) override;
    bool clear() override;

protected:
    explicit DocumentPreferencesStore(Json values = Json::object());

    // Writes the whole object; false when it did not reach its storage.
    [[nodiscard]] virtual bool persist(const Json &values) = 0;

    [[nodiscard]] const Json &values() const { return m_values; }

private:
    [[nodiscard]] const Json *find(const QString &key) const;
    bool setValue(const QString &key, Json value);

    Json m_values;
};
