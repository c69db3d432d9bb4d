/*
 * Keeps support questions, their updates and the recorded answers of commands in three tables,
 * with times in milliseconds. createSchema has to come first; seed then turns the sample world's
 * ages in minutes into times before now. New questions and updates go in through insertRequest and
 * insertUpdate, and request() puts a question and its updates back together, which requests()
 * relies on for each id it lists. Commands are remembered apart from the questions: operation()
 * looks an earlier one up and recordOperation() stores its answer.
 */
#include "api/membership/membership_support_store.h"

#include "store/database.h"

namespace {

constexpr qint64 kSupportMinuteMs = 60LL * 1000;

} // namespace

MembershipSupportStore::MembershipSupportStore(Database &db)
    : m_db(db)
{
}

void MembershipSupportStore::createSchema()
{
    m_db.exec("CREATE TABLE IF NOT EXISTS membership_support_requests ("
              " request_id TEXT PRIMARY KEY, user_id INTEGER NOT NULL, order_id TEXT, topic TEXT NOT NULL,"
              " status TEXT NOT NULL, version INTEGER NOT NULL, received_at INTEGER NOT NULL,"
              " updated_at INTEGER NOT NULL, can_append INTEGER NOT NULL DEFAULT 0)");
    // The growing seq gives updates a reading order that does not depend on created_at, so two
    // updates of the same millisecond keep the order they were inserted in.
    m_db.exec("CREATE TABLE IF NOT EXISTS membership_support_updates ("
              " seq INTEGER PRIMARY KEY AUTOINCREMENT, update_id TEXT NOT NULL UNIQUE, request_id TEXT NOT NULL,"
              " kind TEXT NOT NULL, message TEXT NOT NULL, created_at INTEGER NOT NULL)");
    // The key is the pair of account and operation id, so two accounts can use the same operation
    // id without meeting each other's answers.
    m_db.exec("CREATE TABLE IF NOT EXISTS membership_support_operations ("
              " operation_id TEXT NOT NULL, user_id INTEGER NOT NULL, body TEXT NOT NULL, reply TEXT NOT NULL,"
              " PRIMARY KEY (user_id, operation_id))");
}

// A world that is not an object seeds nothing, and absent fields take the defaults given here. The
// inserts are plain ones, so seeding the same request_id or update_id twice conflicts with the
// table's key.
void MembershipSupportStore::seed(const Json &world, qint64 nowMs)
{
    if (!world.is_object())
        return;
    for (const Json &entry : world.value("requests", Json::array())) {
        Request request;
        request.requestId = json::string(entry, "request_id").value_or(QString());
        request.userId = json::integer(entry, "user_id").value_or(0);
        request.orderId = json::string(entry, "order_id");
        request.topic = json::string(entry, "topic").value_or(QStringLiteral("other"));
        request.status = json::string(entry, "status").value_or(QStringLiteral("received"));
        request.version = json::integer(entry, "version").value_or(1);
        request.canAppend = json::boolean(entry, "can_append").value_or(false);
        // An age of 90 minutes becomes now minus 5,400,000 ms; without an age the question counts
        // as one hour old.
        request.receivedAt = nowMs - json::integer(entry, "received_minutes_ago").value_or(60) * kSupportMinuteMs;
        request.updatedAt = request.receivedAt;
        insertRequest(request);
        for (const Json &item : entry.value("updates", Json::array())) {
            Update update;
            update.updateId = json::string(item, "update_id").value_or(QString());
            update.kind = json::string(item, "kind").value_or(QStringLiteral("user_message"));
            update.message = json::string(item, "message").value_or(QString());
            update.createdAt = nowMs - json::integer(item, "minutes_ago").value_or(60) * kSupportMinuteMs;
            // Keeps the latest time seen so far. A question received 120 minutes ago with updates
            // 90 and 30 minutes ago ends at 30 minutes ago.
            request.updatedAt = std::max(request.updatedAt, update.createdAt);
            insertUpdate(request.requestId, update);
        }
        // The row went in before its updates were walked, with updated_at equal to received_at, so
        // the final maximum has to be written back for requests() to sort by it.
        m_db.run("UPDATE membership_support_requests SET updated_at = ? WHERE request_id = ?", request.updatedAt,
            request.requestId);
    }
}

void MembershipSupportStore::insertRequest(const Request &request)
{
    // Writes the question's own row and ignores request.updates; those need insertUpdate. A
    // question about no order is stored without an order_id, which supportRequestFrom reads back
    // as an empty optional.
    m_db.run("INSERT INTO membership_support_requests (request_id, user_id, order_id, topic, status, version,"
             " received_at, updated_at, can_append) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        request.requestId, request.userId, request.orderId ? SqlValue(*request.orderId) : SqlValue(), request.topic,
        request.status, request.version, request.receivedAt, request.updatedAt, request.canAppend);
}

void MembershipSupportStore::insertUpdate(const QString &requestId, const Update &update)
{
    m_db.run("INSERT INTO membership_support_updates (update_id, request_id, kind, message, created_at)"
             " VALUES (?, ?, ?, ?, ?)",
        update.updateId, requestId, update.kind, update.message, update.createdAt);
}

namespace {

// Expects a row with every column of the requests table, hence the SELECT * in request(). The
// updates stay empty here and are filled in by the caller.
MembershipSupportStore::Request supportRequestFrom(const SqlRow &row)
{
    MembershipSupportStore::Request request;
    request.requestId = row.text("request_id");
    request.userId = row.integer("user_id");
    if (!row.isNull("order_id"))
        request.orderId = row.text("order_id");
    request.topic = row.text("topic");
    request.status = row.text("status");
    request.version = row.integer("version");
    request.receivedAt = row.integer("received_at");
    request.updatedAt = row.integer("updated_at");
    request.canAppend = row.integer("can_append") != 0;
    return request;
}

} // namespace

std::optional<MembershipSupportStore::Request> MembershipSupportStore::request(qint64 userId, const QString &requestId) const
{
    // The account is part of the condition, so another account's question gives the same empty
    // result as an id that does not exist.
    const std::optional<SqlRow> row
        = m_db.row("SELECT * FROM membership_support_requests WHERE user_id = ? AND request_id = ?", userId, requestId);
    if (!row)
        return std::nullopt;
    Request request = supportRequestFrom(*row);
    for (const SqlRow &update : m_db.rows(
             "SELECT update_id, kind, message, created_at FROM membership_support_updates WHERE request_id = ? ORDER BY seq",
             requestId))
        request.updates.push_back(
            { update.text("update_id"), update.text("kind"), update.text("message"), update.integer("created_at") });
    return request;
}

// Lists the ids first and loads each through request(), so both reads build a question the same
// way. Ten questions cost 21 queries: one for the list and two for each question.
std::vector<MembershipSupportStore::Request> MembershipSupportStore::requests(
    qint64 userId, const std::optional<QString> &orderId) const
{
    std::vector<Request> out;
    // Without an order id all of the account's questions are listed, those without an order
    // included. Equal update times fall back to the request id, which keeps the order stable
    // between calls.
    const std::vector<SqlRow> rows = orderId
        ? m_db.rows("SELECT request_id FROM membership_support_requests WHERE user_id = ? AND order_id = ?"
                    " ORDER BY updated_at DESC, request_id DESC",
            userId, *orderId)
        : m_db.rows("SELECT request_id FROM membership_support_requests WHERE user_id = ?"
                    " ORDER BY updated_at DESC, request_id DESC",
            userId);
    for (const SqlRow &row : rows) {
        if (auto found = request(userId, row.text("request_id")))
            out.push_back(std::move(*found));
    }
    return out;
}

QString MembershipSupportStore::createRequest(
    qint64 userId, const std::optional<QString> &orderId, const QString &topic, const QString &message, qint64 nowMs)
{
    // The number counts the questions of all accounts, not just this one, and is padded to at
    // least four digits. With three questions stored, account 7 gets "sr-7-0004".
    const qint64 next = m_db.scalar(0, "SELECT COUNT(*) FROM membership_support_requests") + 1;
    const QString requestId = QStringLiteral("sr-%1-%2").arg(userId).arg(next, 4, 10, QLatin1Char('0'));
    Request request;
    request.requestId = requestId;
    request.userId = userId;
    request.orderId = orderId;
    request.topic = topic;
    request.status = QStringLiteral("received");
    request.receivedAt = nowMs;
    request.updatedAt = nowMs;
    insertRequest(request);
    // The first message becomes update "-u1" of the question, the numbering that appendSupplement
    // continues. can_append keeps its default of false and the version its default of 1.
    insertUpdate(requestId, { requestId + QStringLiteral("-u1"), QStringLiteral("user_message"), message, nowMs });
    return requestId;
}

// Finds the question by its id alone, so whose it is and whether can_append allows a supplement
// have to be settled by the caller beforehand.
void MembershipSupportStore::appendSupplement(const QString &requestId, const QString &message, qint64 nowMs)
{
    // Counts the updates already there to number the next one: after the first message alone the
    // count is 1 and the supplement ends in "-u2".
    const qint64 count = m_db.scalar(0, "SELECT COUNT(*) FROM membership_support_updates WHERE request_id = ?", requestId);
    insertUpdate(requestId,
        { requestId + QStringLiteral("-u%1").arg(count + 1), QStringLiteral("user_supplement"), message, nowMs });
    // Clearing can_append closes the question to a further supplement in the same statement that
    // raises the version, so a reader sees both changes together.
    m_db.run("UPDATE membership_support_requests SET status = 'processing', can_append = 0, version = version + 1,"
             " updated_at = ? WHERE request_id = ?",
        nowMs, requestId);
}

std::optional<MembershipSupportStore::Operation> MembershipSupportStore::operation(
    qint64 userId, const QString &operationId) const
{
    const std::optional<SqlRow> row = m_db.row(
        "SELECT body, reply FROM membership_support_operations WHERE user_id = ? AND operation_id = ?", userId, operationId);
    if (!row)
        return std::nullopt;
    // The body comes back beside the reply, so a caller can tell a repeat of the same command from
    // an id reused with other content. The reply text is what recordOperation dumped.
    return Operation { row->text("body"), Json::parse(row->text("reply").toStdString()) };
}

void MembershipSupportStore::recordOperation(qint64 userId, const QString &operationId, const QString &body, const Json &reply)
{
    // Recording the same account and operation id again replaces the earlier body and reply
    // instead of failing on the key.
    m_db.run("INSERT OR REPLACE INTO membership_support_operations (operation_id, user_id, body, reply) VALUES (?, ?, ?, ?)",
        operationId, userId, body, QString::fromStdString(reply.dump()));
}
