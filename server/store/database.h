#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A value bound to or read from a statement: NULL, an integer, a real, a text or a blob.
using SqlValue = std::variant<std::nullptr_t, qint64, double, QString, QByteArray>;

// One row of a result, by column name or position.
class SqlRow final {
public:
    [[nodiscard]] qint64 integer(int column) const;
    [[nodiscard]] qint64 integer(const char *name) const { return integer(index(name)); }
    [[nodiscard]] double real(const char *name) const;
    [[nodiscard]] QString text(int column) const;
    [[nodiscard]] QString text(const char *name) const { return text(index(name)); }
    [[nodiscard]] QByteArray blob(const char *name) const;
    [[nodiscard]] bool isNull(const char *name) const;
    // A column holding a JSON text; null when the column is NULL or not JSON.
    [[nodiscard]] Json json(const char *name) const;
    [[nodiscard]] int index(const char *name) const;

private:
    friend class SqlStatement;
    std::vector<std::string> m_names;
    std::vector<SqlValue> m_values;
};

// A prepared statement: bind positional parameters (?1, ?2 ... or ?), step through rows.
class SqlStatement final {
public:
    SqlStatement(sqlite3 *db, const char *sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    SqlStatement &bind(int index, const SqlValue &value);
    template<class... Args> SqlStatement &bindAll(const Args &...args)
    {
        int index = 1;
        (bind(index++, toValue(args)), ...);
        return *this;
    }
    // The next row, or nullopt at the end.
    std::optional<SqlRow> next();
    // Runs to the end, for statements without rows.
    void run();
    // Ready to run again with new values (a statement run for many rows is prepared once).
    SqlStatement &reset();

private:
    static SqlValue toValue(const SqlValue &value) { return value; }
    static SqlValue toValue(const QString &value) { return value; }
    static SqlValue toValue(const char *value) { return QString::fromUtf8(value); }
    static SqlValue toValue(const QByteArray &value) { return value; }
    static SqlValue toValue(const Json &value) { return json::text(value.dump()); }
    static SqlValue toValue(std::nullptr_t) { return nullptr; }
    static SqlValue toValue(bool value) { return qint64(value ? 1 : 0); }
    static SqlValue toValue(double value) { return value; }
    template<class T> static SqlValue toValue(const std::optional<T> &value)
    {
        return value ? toValue(*value) : SqlValue(nullptr);
    }
    template<class T, class = std::enable_if_t<std::is_integral_v<T>>> static SqlValue toValue(T value)
    {
        return qint64(value);
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

// The server's one SQLite database. Every query binds its values: nothing from a request is pasted into SQL.
// Runs on the server's one event loop; writes of one request go in one transaction.
class Database final {
public:
    // Opens (creating) the file; ":memory:" for tests. Throws std::runtime_error when it cannot.
    explicit Database(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Runs one or more statements without parameters (schema).
    void exec(const char *sql);
    template<class... Args> void run(const char *sql, const Args &...args)
    {
        SqlStatement statement(m_db, sql);
        statement.bindAll(args...).run();
    }
    template<class... Args> std::vector<SqlRow> rows(const char *sql, const Args &...args)
    {
        SqlStatement statement(m_db, sql);
        statement.bindAll(args...);
        std::vector<SqlRow> result;
        while (std::optional<SqlRow> row = statement.next())
            result.push_back(std::move(*row));
        return result;
    }
    template<class... Args> std::optional<SqlRow> row(const char *sql, const Args &...args)
    {
        SqlStatement statement(m_db, sql);
        statement.bindAll(args...);
        return statement.next();
    }
    // The first column of the first row as an integer, or fallback when there is no row.
    template<class... Args> qint64 scalar(qint64 fallback, const char *sql, const Args &...args)
    {
        const std::optional<SqlRow> found = row(sql, args...);
        return found ? found->integer(0) : fallback;
    }
    // Runs one statement without rows once for each row of values, prepared once (the rows of a batch write).
    void runEach(const char *sql, const std::vector<std::vector<SqlValue>> &rows);
    [[nodiscard]] qint64 lastInsertId() const;
    [[nodiscard]] int changes() const;
    // Rows changed through this database since it was opened: it moves with every write, so an answer built from
    // the database stays current while it stands still.
    [[nodiscard]] qint64 totalChanges() const;
    // A number that moves whenever a row of one of these tables changed, and stands still otherwise, so an
    // answer read from only these tables stays current while it stands still. A change SQLite reports to no
    // table (a table without rowids, a truncating delete) moves every table's number.
    [[nodiscard]] qint64 revisionOf(std::initializer_list<const char *> tables);

    // Runs fn inside a transaction (nested calls join the outer one); rolls back when fn throws.
    void transaction(const std::function<void()> &fn);

private:
    static void rowChanged(void *self, int operation, const char *database, const char *table, qint64 rowId);

    sqlite3 *m_db = nullptr;
    int m_depth = 0;
    QHash<QByteArray, qint64> m_tableChanges; // rows changed by table, as the update hook heard them
    qint64 m_heardChanges = 0;
    qint64 m_seenTotalChanges = 0;
    qint64 m_seenHeardChanges = 0;
    qint64 m_unattributedChanges = 0; // times the hook heard a different count than SQLite's total
};
