#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// HTTP header fields in the order they were set. Names compare without case, as on the wire; set()
// keeps the position of the field it replaces so a request is sent the way it was composed.
class HttpHeaders final {
public:
    using Entry = QPair<QString, QString>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    // Replaces every field of that name with one value (at the first field's place, else at the end).
    void set(const QString &name, const QString &value);
    // Adds a field even when the name is present (repeated response fields such as "Set-Cookie").
    void add(const QString &name, const QString &value);
    void remove(const QString &name);
    // Sets each field of other over these, in other's order.
    void merge(const HttpHeaders &other);

    [[nodiscard]] bool contains(const QString &name) const;
    // The first value of the name, or none.
    [[nodiscard]] std::optional<QString> get(const QString &name) const;
    // The first value of the name, or an empty text.
    [[nodiscard]] QString value(const QString &name) const;
    [[nodiscard]] QList<QString> values(const QString &name) const;

    [[nodiscard]] const QList<Entry> &entries() const { return m_entries; }
    [[nodiscard]] qsizetype size() const { return m_entries.size(); }
    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }

    friend bool operator==(const HttpHeaders &, const HttpHeaders &) = default;

private:
    QList<Entry> m_entries;
};
