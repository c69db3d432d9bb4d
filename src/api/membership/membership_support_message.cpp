/*
 * Turns user text into a checked, normalised support message and wraps it in the request body of a
 * create or append command. Both factories run SupportMessage::parse first, so a text that breaks
 * a rule throws before any command exists. The accessors for message, topic, order and version
 * read back from the stored payload, which keeps them in step with what is sent.
 */
#include "api/membership/membership_support_message.h"

#include "api/bookmark/bookmark_group_name.h"
#include "utils/client_error.h"
#include "utils/json_read.h"

namespace {

[[noreturn]] void supportRuleError(const char *message)
{
    throw ClientError(ClientError::Domain::Membership, ClientError::Kind::Format, QString::fromUtf8(message), true);
}

QString supportLineBreaks(const QString &text)
{
    QString out = text;
    // The pair must go first; otherwise "\r\n" would become two line feeds.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

bool isSupportOuterSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Tab, line feed and carriage return are allowed. U+0085 counts as a control here and is not in
// the outer space set.
bool isSupportControl(char16_t c)
{
    return (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QString SupportMessage::normalized(const QString &text)
{
    const QString lines = supportLineBreaks(text);
    qsizetype first = 0;
    qsizetype last = lines.size();
    // The range is half-open, so a text of spaces only ends with first equal to last and gives an
    // empty string.
    while (first < last && isSupportOuterSpace(lines.at(first).unicode()))
        ++first;
    while (last > first && isSupportOuterSpace(lines.at(last - 1).unicode()))
        --last;
    return lines.mid(first, last - first);
}

int SupportMessage::count(const QString &text)
{
    return BookmarkGroupName::countGraphemes(supportLineBreaks(text));
}

// The order of checks decides which error the user sees. The first count is made only for its
// throw on an unpaired surrogate. Controls are looked for in the raw text, because normalising
// would strip a leading form feed and let it through unnoticed.
SupportMessage SupportMessage::parse(const QString &text)
{
    (void)count(text);
    for (const QChar c : text) {
        if (isSupportControl(c.unicode()))
            supportRuleError("说明包含不允许的控制字符");
    }
    QString normal = normalized(text);
    const int graphemes = count(normal);
    if (normal.isEmpty())
        supportRuleError("请输入问题说明");
    if (graphemes > kMaxGraphemes)
        supportRuleError("问题说明最多 2000 个字符");
    // Needed beside the grapheme limit, as one grapheme can hold many combining marks: 2000
    // characters of 3 bytes make 6000 bytes and pass, while 2000 clusters of 9 bytes make 18000
    // and fail.
    if (normal.toUtf8().size() > kMaxUtf8Bytes)
        supportRuleError("说明的组合字符过多，请简化后重试");
    return SupportMessage(std::move(normal));
}

bool isSupportMessageRuleError(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        // Rethrowing is how the type behind an exception_ptr is found. The Bookmarks domain counts
        // as well, since the grapheme counter belongs to the bookmark names.
        std::rethrow_exception(error);
    } catch (const ClientError &failure) {
        return failure.kind() == ClientError::Kind::Format
            && (failure.domain() == ClientError::Domain::Membership || failure.domain() == ClientError::Domain::Bookmarks);
    } catch (...) {
        return false;
    }
}

SupportCommand::SupportCommand(QString operationId, std::optional<QString> requestId, Json payload)
    : m_operationId(std::move(operationId))
    , m_requestId(std::move(requestId))
    , m_payload(std::move(payload))
{
}

SupportCommand SupportCommand::create(
    const QString &message, const QString &operationId, const std::optional<QString> &orderId, SupportTopic topic)
{
    const SupportMessage parsed = SupportMessage::parse(message);
    Json payload = Json::object();
    payload["operation_id"] = JsonRead::toStd(operationId);
    payload["topic"] = JsonRead::toStd(SupportWire::topicWire(topic));
    payload["message"] = JsonRead::toStd(parsed.text());
    // The key is written even without an order, as an explicit null.
    payload["order_id"] = orderId ? Json(JsonRead::toStd(*orderId)) : Json(nullptr);
    return SupportCommand(operationId, std::nullopt, std::move(payload));
}

SupportCommand SupportCommand::append(
    const QString &message, const QString &operationId, const QString &requestId, qint64 version)
{
    const SupportMessage parsed = SupportMessage::parse(message);
    Json payload = Json::object();
    payload["operation_id"] = JsonRead::toStd(operationId);
    payload["version"] = version;
    payload["message"] = JsonRead::toStd(parsed.text());
    if (version <= 0 || requestId.isEmpty())
        throwMembershipSupportDataError();
    return SupportCommand(operationId, requestId, std::move(payload));
}

QString SupportCommand::kind() const
{
    // The presence of a request id alone tells an append from a create.
    return QString::fromLatin1(m_requestId ? SupportWire::kAppendKind : SupportWire::kCreateKind);
}

QString SupportCommand::message() const
{
    return JsonRead::lenientText(m_payload, "message");
}

// Empty for an append command, whose body has no topic.
std::optional<SupportTopic> SupportCommand::topic() const
{
    const std::optional<QString> wire = JsonRead::optionalText(m_payload, "topic");
    return wire ? SupportWire::topicFromWire(*wire) : std::nullopt;
}

std::optional<QString> SupportCommand::orderId() const
{
    return JsonRead::optionalText(m_payload, "order_id");
}

// Only append writes a version, so a create command gives no value.
std::optional<qint64> SupportCommand::version() const
{
    return JsonRead::optionalIntStrict(m_payload, "version");
}
