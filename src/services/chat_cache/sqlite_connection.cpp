/*
 * Wraps SQLite's C API, reached through function pointers, in a connection that reports failures
 * as chat cache errors. All SQL goes through query, which prepares, binds, steps to the end and
 * copies the rows out; execute, the version accessors and transaction build on it. Rows own their
 * data and stay usable after the statement or the connection is gone. A connection must be opened
 * before any statement runs, and opening it is also what first loads the library.
 */
#include "services/chat_cache/sqlite_connection.h"

#include "utils/client_error.h"
#include "utils/system_library.h"

#include <sqlite3.h>

#include <QFile>

namespace {

// SQLite's functions, taken from the system's library when the first database opens: the chat read cache is
// their only caller and it is off in this build, so a start loads no SQLite.
struct SqliteFunctions final {
    // decltype takes each signature from sqlite3.h without referring to the function itself, so
    // this table needs no link against SQLite. A new SQLite call needs a member here and a
    // matching resolve line in sqlite().
    decltype(&sqlite3_open_v2) open = nullptr;
    decltype(&sqlite3_close_v2) close = nullptr;
    decltype(&sqlite3_errmsg) errorMessage = nullptr;
    decltype(&sqlite3_errstr) errorText = nullptr;
    decltype(&sqlite3_extended_result_codes) extendedResultCodes = nullptr;
    decltype(&sqlite3_prepare_v2) prepare = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_bind_null) bindNull = nullptr;
    decltype(&sqlite3_bind_int64) bindInt64 = nullptr;
    decltype(&sqlite3_bind_text64) bindText64 = nullptr;
    decltype(&sqlite3_bind_blob64) bindBlob64 = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_column_count) columnCount = nullptr;
    decltype(&sqlite3_column_name) columnName = nullptr;
    decltype(&sqlite3_column_type) columnType = nullptr;
    decltype(&sqlite3_column_int64) columnInt64 = nullptr;
    decltype(&sqlite3_column_text) columnText = nullptr;
    decltype(&sqlite3_column_blob) columnBlob = nullptr;
    decltype(&sqlite3_column_bytes) columnBytes = nullptr;
};

[[noreturn]] void failSqliteLoad(const std::string &message)
{
    // Throwing out of the static initialiser in sqlite() leaves the table uninitialised, which is
    // what makes a later call run the load again.
    throw ClientError::chatCache(
        ClientError::Kind::Storage, QStringLiteral("SQLite: ") + QString::fromStdString(message));
}

// Resolved once; a failed load throws and the next open tries again. The library stays loaded for good.
const SqliteFunctions &sqlite()
{
    static const SqliteFunctions functions = [] {
        SystemLibrary library(QStringLiteral("sqlite3"), 0, &failSqliteLoad);
        SqliteFunctions f;
        library.resolve("sqlite3_open_v2", f.open);
        library.resolve("sqlite3_close_v2", f.close);
        library.resolve("sqlite3_errmsg", f.errorMessage);
        library.resolve("sqlite3_errstr", f.errorText);
        library.resolve("sqlite3_extended_result_codes", f.extendedResultCodes);
        library.resolve("sqlite3_prepare_v2", f.prepare);
        library.resolve("sqlite3_finalize", f.finalize);
        library.resolve("sqlite3_bind_null", f.bindNull);
        library.resolve("sqlite3_bind_int64", f.bindInt64);
        library.resolve("sqlite3_bind_text64", f.bindText64);
        library.resolve("sqlite3_bind_blob64", f.bindBlob64);
        library.resolve("sqlite3_step", f.step);
        library.resolve("sqlite3_column_count", f.columnCount);
        library.resolve("sqlite3_column_name", f.columnName);
        library.resolve("sqlite3_column_type", f.columnType);
        library.resolve("sqlite3_column_int64", f.columnInt64);
        library.resolve("sqlite3_column_text", f.columnText);
        library.resolve("sqlite3_column_blob", f.columnBlob);
        library.resolve("sqlite3_column_bytes", f.columnBytes);
        return f;
    }();
    return functions;
}

// Finalises the statement however the scope is left.
struct Statement final {
    sqlite3_stmt *handle = nullptr;
    ~Statement()
    {
        // The handle stays null when prepare fails or the SQL holds no statement.
        if (handle)
            sqlite().finalize(handle);
    }
};

} // namespace

// Values must follow the order and number of the column names, since a name's index picks the
// value. The name list is shared by all rows of one query.
SqliteRow::SqliteRow(std::shared_ptr<const QStringList> columns, QList<SqliteValue> values)
    : m_columns(std::move(columns))
    , m_values(std::move(values))
{
}

const SqliteValue &SqliteRow::value(const QString &column) const
{
    // The match is exact and case-sensitive, and the first of two columns with the same name wins;
    // give joined or computed columns an alias.
    const qsizetype index = m_columns->indexOf(column);
    if (index < 0)
        throw ClientError::chatCache(ClientError::Kind::Format, QStringLiteral("no such column: ") + column);
    return m_values.at(index);
}

qint64 SqliteRow::integer(const QString &column) const
{
    // A NULL column holds another alternative of the variant, so it throws here instead of reading
    // as 0. The same holds for text and blob.
    if (const auto *number = std::get_if<qint64>(&value(column)))
        return *number;
    throw ClientError::chatCache(ClientError::Kind::Format, QStringLiteral("column is not an integer: ") + column);
}

QString SqliteRow::text(const QString &column) const
{
    if (const auto *text = std::get_if<QString>(&value(column)))
        return *text;
    throw ClientError::chatCache(ClientError::Kind::Format, QStringLiteral("column is not a text: ") + column);
}

QByteArray SqliteRow::blob(const QString &column) const
{
    if (const auto *bytes = std::get_if<QByteArray>(&value(column)))
        return *bytes;
    throw ClientError::chatCache(ClientError::Kind::Format, QStringLiteral("column is not a blob: ") + column);
}

SqliteConnection::~SqliteConnection()
{
    close();
}

void SqliteConnection::open(const QString &path)
{
    // Opening again replaces the current database; without this close the old handle would be
    // overwritten and leak.
    close();
    // NOMUTEX turns off SQLite's own locking on the connection, so the callers must keep it to one
    // thread at a time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int result = sqlite().open(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    if (result != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it carries the detailed
        // message. The handle is null when SQLite could not allocate one, and then only the result
        // code can be described. The text is copied before close, because it belongs to the
        // connection.
        const QString message = QString::fromUtf8(m_db ? sqlite().errorMessage(m_db) : sqlite().errorText(result));
        close();
        throw ClientError::chatCache(
            ClientError::Kind::Storage, QStringLiteral("cannot open chat cache database: ") + message);
    }
    // Results then carry the detailed codes; the comparisons with OK, ROW and DONE below are
    // unaffected.
    sqlite().extendedResultCodes(m_db, 1);
}

void SqliteConnection::close()
{
    // Clearing the pointer makes a second close harmless and isOpen false, so open, its failure
    // path and the destructor can all call this freely.
    if (m_db) {
        sqlite().close(m_db);
        m_db = nullptr;
    }
}

void SqliteConnection::fail(const QString &what) const
{
    // The message describes the latest SQLite call on this connection, so call fail directly after
    // the failing call. Inside query the text is copied before the exception unwinds and the
    // statement is finalised.
    const QString reason = m_db ? QString::fromUtf8(sqlite().errorMessage(m_db)) : QStringLiteral("database not open");
    throw ClientError::chatCache(ClientError::Kind::Storage, what + QLatin1String(": ") + reason);
}

void SqliteConnection::execute(const QString &sql, std::initializer_list<SqliteValue> parameters)
{
    // The explicit QList selects the other overload; passing the initializer list on as it is
    // would call this function again without end.
    execute(sql, QList<SqliteValue>(parameters));
}

// Running through query steps the statement to its end, so statements that return rows work here
// too and their rows are dropped.
void SqliteConnection::execute(const QString &sql, const QList<SqliteValue> &parameters)
{
    (void)query(sql, parameters);
}

QList<SqliteRow> SqliteConnection::query(const QString &sql, const QList<SqliteValue> &parameters)
{
    if (!m_db)
        fail(QStringLiteral("query"));
    // Declared before prepare so that each throw or return below finalises the statement.
    Statement statement;
    const QByteArray utf8 = sql.toUtf8();
    // The length is in UTF-8 bytes, not characters. With no tail pointer requested, only the first
    // statement in the text is compiled, so pass one statement per call.
    if (sqlite().prepare(m_db, utf8.constData(), int(utf8.size()), &statement.handle, nullptr) != SQLITE_OK)
        fail(QStringLiteral("prepare"));
    if (!statement.handle)
        return {}; // nothing but a comment or white space

    // SQLite numbers parameters from 1: the list (5, "a") binds 5 at position 1 and "a" at
    // position 2. Placeholders beyond the list stay NULL, while a surplus value makes the bind
    // fail.
    for (int i = 0; i < parameters.size(); ++i) {
        const int position = i + 1;
        const SqliteValue &parameter = parameters.at(i);
        int result = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(parameter)) {
            result = sqlite().bindNull(statement.handle, position);
        } else if (const auto *number = std::get_if<qint64>(&parameter)) {
            result = sqlite().bindInt64(statement.handle, position, *number);
        } else if (const auto *text = std::get_if<QString>(&parameter)) {
            const QByteArray bytes = text->toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once; they are gone at the end of
            // this branch, before the first step.
            result = sqlite().bindText64(statement.handle, position, bytes.constData(), sqlite3_uint64(bytes.size()),
                SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            // constData() is never null, so an empty array binds an empty blob rather than NULL.
            const QByteArray &bytes = std::get<QByteArray>(parameter);
            result = sqlite().bindBlob64(
                statement.handle, position, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        }
        if (result != SQLITE_OK)
            fail(QStringLiteral("bind"));
    }

    std::shared_ptr<QStringList> columns;
    QList<SqliteRow> rows;
    for (;;) {
        const int step = sqlite().step(statement.handle);
        if (step == SQLITE_DONE)
            break;
        // An error midway, such as a busy database, throws and discards the rows gathered so far;
        // callers never get a partial result.
        if (step != SQLITE_ROW)
            fail(QStringLiteral("step"));
        const int count = sqlite().columnCount(statement.handle);
        // The names are read once, at the first row, and shared by the rest. A result without rows
        // never builds the list.
        if (!columns) {
            columns = std::make_shared<QStringList>();
            for (int c = 0; c < count; ++c)
                columns->append(QString::fromUtf8(sqlite().columnName(statement.handle, c)));
        }
        QList<SqliteValue> values;
        values.reserve(count);
        for (int c = 0; c < count; ++c) {
            switch (sqlite().columnType(statement.handle, c)) {
            case SQLITE_INTEGER:
                values.append(qint64(sqlite().columnInt64(statement.handle, c)));
                break;
            case SQLITE_TEXT:
                // The explicit length keeps text with an embedded NUL whole. The copy is needed
                // because SQLite's pointer is valid only until the next step or finalise.
                values.append(
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite().columnText(statement.handle, c)),
                        sqlite().columnBytes(statement.handle, c)));
                break;
            case SQLITE_BLOB: {
                // SQLite returns a null pointer for an empty blob; with length 0 that becomes an
                // empty array, which still reads as a blob and not as NULL.
                const void *data = sqlite().columnBlob(statement.handle, c);
                values.append(QByteArray(static_cast<const char *>(data), sqlite().columnBytes(statement.handle, c)));
                break;
            }
            case SQLITE_NULL:
                values.append(nullptr);
                break;
            default: // floats are never stored by the cache
                fail(QStringLiteral("unexpected column type"));
            }
        }
        rows.append(SqliteRow(columns, std::move(values)));
    }
    return rows;
}

int SqliteConnection::userVersion()
{
    // A database that never had a version set reports 0, which tells a new file from one with a
    // schema.
    const QList<SqliteRow> rows = query(QStringLiteral("PRAGMA user_version"));
    if (rows.isEmpty())
        fail(QStringLiteral("user_version"));
    return int(rows.first().integer(QStringLiteral("user_version")));
}

// The version is written as part of the current transaction, so setting it inside transaction()
// makes it commit or roll back together with the schema changes.
void SqliteConnection::setUserVersion(int version)
{
    // A pragma takes no bound parameters; the text is built from an integer only.
    execute(QStringLiteral("PRAGMA user_version = ") + QString::number(version));
}

void SqliteConnection::transaction(const std::function<void()> &work)
{
    // IMMEDIATE takes the write lock up front, so a competing writer shows up before work has run.
    // SQLite does not nest BEGIN, so work must not call transaction itself. A failed BEGIN throws
    // from outside the try, with nothing to roll back.
    execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        work();
    } catch (...) {
        try {
            execute(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // The transaction may already have been rolled back by SQLite itself; the first failure is the one
            // to report.
        }
        // Rethrows the exception from work: the inner handler has ended by now, so a failed
        // ROLLBACK does not replace it.
        throw;
    }
    execute(QStringLiteral("COMMIT"));
}
