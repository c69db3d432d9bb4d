#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <variant>

struct sqlite3;

// A bound parameter or a column value.
using SqliteValue = std::variant<std::nullptr_t, qint64, QString, QByteArray>;

// One result row, read by column name.
class SqliteRow final {
public:
    SqliteRow(std::shared_ptr<const QStringList> columns, QList<SqliteValue> values);

    // Throw a chat cache ClientError of kind Format when the column is missing or holds another type.
    [[nodiscard]] qint64 integer(const QString &column) const;
    [[nodiscard]] QString text(const QString &column) const;
    [[nodiscard]] QByteArray blob(const QString &column) const;

private:
    [[nodiscard]] const SqliteValue &value(const QString &column) const;

    std::shared_ptr<const QStringList> m_columns;
    QList<SqliteValue> m_values;
};

// A synchronous SQLite connection over the C API. Every statement is prepared and takes its data only as
// bound parameters. Not thread-safe: the chat cache uses it from its one worker thread only.
class SqliteConnection final {
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // Opens (creating) the file. This and every statement below throw a chat cache ClientError of kind Storage.
    void open(const QString &path);
    void close();
    [[nodiscard]] bool isOpen() const { return m_db != nullptr; }

    void execute(const QString &sql, std::initializer_list<SqliteValue> parameters = {});
    void execute(const QString &sql, const QList<SqliteValue> &parameters);
    [[nodiscard]] QList<SqliteRow> query(const QString &sql, const QList<SqliteValue> &parameters = {});
    // The schema version SQLite keeps in the file header.
    [[nodiscard]] int userVersion();
    void setUserVersion(int version);

    // Runs `work` between BEGIN IMMEDIATE and COMMIT; on any exception rolls back and rethrows.
    void transaction(const std::function<void()> &work);

private:
    [[noreturn]] void fail(const QString &what) const;

    sqlite3 *m_db = nullptr;
};
