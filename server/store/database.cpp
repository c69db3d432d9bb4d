/*
 * Wraps one SQLite connection: Database opens it, SqlStatement binds values and steps, and SqlRow
 * holds a copied row that converts between column types on reading. SQLite failures in opening,
 * preparing, binding, stepping and exec become std::runtime_error, which is also what makes
 * transaction roll back. Beside the queries, an update hook counts changed rows by table, and
 * revisionOf turns those counts into a number for judging whether an earlier answer is still
 * current.
 */
#include "store/database.h"

#include <sqlite3.h>

#include <stdexcept>

namespace {

// The message is the connection's latest error, so this has to run before any other SQLite call on
// the same connection replaces it.
[[noreturn]] void fail(sqlite3 *db, const char *what)
{
    throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

} // namespace

// Compares names exactly, case included, and the first of two equal names wins. A missing column
// throws, so a misspelt name is not mistaken for a NULL or a 0.
int SqlRow::index(const char *name) const
{
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == name)
            return static_cast<int>(i);
    }
    throw std::runtime_error(std::string("no column ") + name);
}

// Converts instead of failing: a real loses its fraction (2.9 gives 2), a text is parsed and gives
// 0 when it is no number, and NULL or a blob gives 0. Use isNull where 0 and NULL must differ.
qint64 SqlRow::integer(int column) const
{
    const SqlValue &value = m_values.at(column);
    if (const auto *number = std::get_if<qint64>(&value))
        return *number;
    if (const auto *real = std::get_if<double>(&value))
        return static_cast<qint64>(*real);
    if (const auto *text = std::get_if<QString>(&value))
        return text->toLongLong();
    return 0;
}

double SqlRow::real(const char *name) const
{
    const SqlValue &value = m_values.at(index(name));
    if (const auto *real = std::get_if<double>(&value))
        return *real;
    if (const auto *number = std::get_if<qint64>(&value))
        return static_cast<double>(*number);
    return 0;
}

QString SqlRow::text(int column) const
{
    const SqlValue &value = m_values.at(column);
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    if (const auto *number = std::get_if<qint64>(&value))
        return QString::number(*number);
    if (const auto *real = std::get_if<double>(&value))
        return QString::number(*real);
    if (const auto *blob = std::get_if<QByteArray>(&value))
        return QString::fromUtf8(*blob);
    return {};
}

QByteArray SqlRow::blob(const char *name) const
{
    const SqlValue &value = m_values.at(index(name));
    if (const auto *blob = std::get_if<QByteArray>(&value))
        return *blob;
    if (const auto *text = std::get_if<QString>(&value))
        return text->toUtf8();
    return {};
}

bool SqlRow::isNull(const char *name) const
{
    return std::holds_alternative<std::nullptr_t>(m_values.at(index(name)));
}

Json SqlRow::json(const char *name) const
{
    if (isNull(name))
        return nullptr;
    return json::parse(blob(name)).value_or(Json());
}

SqlStatement::SqlStatement(sqlite3 *db, const char *sql)
    : m_db(db)
{
    // Only the first statement in sql is compiled, as no tail pointer is taken; several statements
    // at once need Database::exec. SQLite leaves the handle null on failure, so throwing from the
    // constructor leaks nothing.
    if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
        fail(db, "prepare");
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_statement);
}

SqlStatement &SqlStatement::bind(int index, const SqlValue &value)
{
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(value)) {
        rc = sqlite3_bind_null(m_statement, index);
    } else if (const auto *number = std::get_if<qint64>(&value)) {
        rc = sqlite3_bind_int64(m_statement, index, *number);
    } else if (const auto *real = std::get_if<double>(&value)) {
        rc = sqlite3_bind_double(m_statement, index, *real);
    } else if (const auto *text = std::get_if<QString>(&value)) {
        const QByteArray utf8 = text->toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once. It is needed because utf8 is gone
        // at the end of this branch, before the statement runs.
        rc = sqlite3_bind_text(m_statement, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    } else if (const auto *blob = std::get_if<QByteArray>(&value)) {
        rc = sqlite3_bind_blob(m_statement, index, blob->constData(), static_cast<int>(blob->size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

// Copies names and values out of SQLite's buffers, which are valid only until the next step or the
// finalize. Database::row depends on this: it returns the row after its statement is destroyed.
std::optional<SqlRow> SqlStatement::next()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        fail(m_db, "step");
    SqlRow row;
    const int count = sqlite3_column_count(m_statement);
    row.m_names.reserve(count);
    row.m_values.reserve(count);
    for (int i = 0; i < count; ++i) {
        row.m_names.emplace_back(sqlite3_column_name(m_statement, i));
        switch (sqlite3_column_type(m_statement, i)) {
        case SQLITE_INTEGER:
            row.m_values.emplace_back(static_cast<qint64>(sqlite3_column_int64(m_statement, i)));
            break;
        case SQLITE_FLOAT:
            row.m_values.emplace_back(sqlite3_column_double(m_statement, i));
            break;
        case SQLITE_TEXT:
            row.m_values.emplace_back(QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(m_statement, i)), sqlite3_column_bytes(m_statement, i)));
            break;
        case SQLITE_BLOB:
            row.m_values.emplace_back(QByteArray(
                static_cast<const char *>(sqlite3_column_blob(m_statement, i)), sqlite3_column_bytes(m_statement, i)));
            break;
        default:
            row.m_values.emplace_back(nullptr);
        }
    }
    return row;
}

void SqlStatement::run()
{
    while (next()) {
    }
}

SqlStatement &SqlStatement::reset()
{
    sqlite3_reset(m_statement);
    // sqlite3_reset keeps the old bindings, so without this a parameter left unbound in the next
    // run would silently reuse the previous value instead of being NULL.
    sqlite3_clear_bindings(m_statement);
    return *this;
}

// Opens no transaction of its own: when a row fails, the rows before it stay written unless the
// caller wrapped the call in transaction().
void Database::runEach(const char *sql, const std::vector<std::vector<SqlValue>> &rows)
{
    if (rows.empty())
        return;
    SqlStatement statement(m_db, sql);
    for (const std::vector<SqlValue> &values : rows) {
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
        // comes before the new values.
        statement.reset();
        int index = 1;
        for (const SqlValue &value : values)
            statement.bind(index++, value);
        statement.run();
    }
}

Database::Database(const QString &path)
{
    const QByteArray file = path.toUtf8();
    if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. The message belongs to that
        // handle, so it is copied before the close, and the close happens here because the
        // destructor does not run when a constructor throws.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw std::runtime_error("cannot open database: " + message);
    }
    // Foreign key enforcement and the busy timeout belong to the connection, not the file, so they
    // are set at each opening.
    exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; PRAGMA busy_timeout=2000;");
    sqlite3_update_hook(m_db, &Database::rowChanged, this);
}

// SQLite calls this in the middle of a write, where the connection must not be used, so it only
// counts in memory. A rollback does not take the counts back; a revision may then move without a
// lasting change.
void Database::rowChanged(void *self, int, const char *, const char *table, qint64)
{
    auto *database = static_cast<Database *>(self);
    ++database->m_tableChanges[QByteArray(table)];
    ++database->m_heardChanges;
}

qint64 Database::revisionOf(std::initializer_list<const char *> tables)
{
    // SQLite's total counts changes the hook does not hear (tables without rowids, truncating deletes) and leaves
    // out some it does (foreign key actions): any difference since the last look counts as a change of every table.
    const qint64 total = totalChanges();
    // Example: if the total went from 10 to 13 while the hook's count went from 10 to 11, 3
    // differs from 1 and the unattributed count rises by one, which raises the revision of any set
    // of tables.
    if (total - m_seenTotalChanges != m_heardChanges - m_seenHeardChanges)
        ++m_unattributedChanges;
    m_seenTotalChanges = total;
    m_seenHeardChanges = m_heardChanges;
    qint64 revision = m_unattributedChanges;
    // fromRawData wraps the name without copying, which is enough for a lookup. A table with no
    // heard change adds 0. The counts only grow, so a rise in one cannot be cancelled by another.
    for (const char *table : tables)
        revision += m_tableChanges.value(QByteArray::fromRawData(table, qsizetype(qstrlen(table))));
    return revision;
}

Database::~Database()
{
    sqlite3_close(m_db);
}

void Database::exec(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown";
        sqlite3_free(error);
        throw std::runtime_error("exec: " + message);
    }
}

qint64 Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Database::changes() const
{
    return sqlite3_changes(m_db);
}

qint64 Database::totalChanges() const
{
    return sqlite3_total_changes64(m_db);
}

void Database::transaction(const std::function<void()> &fn)
{
    // A nested call opens no savepoint. Its exception undoes nothing here; the writes are rolled
    // back only when it reaches the outermost call.
    if (m_depth > 0) {
        ++m_depth;
        try {
            fn();
        } catch (...) {
            --m_depth;
            throw;
        }
        --m_depth;
        return;
    }
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not halfway through fn. The depth is set afterwards, so a failed BEGIN leaves it at 0.
    exec("BEGIN IMMEDIATE");
    m_depth = 1;
    try {
        fn();
    } catch (...) {
        m_depth = 0;
        exec("ROLLBACK");
        throw;
    }
    m_depth = 0;
    exec("COMMIT");
}
