#pragma once

#include "utils/instant.h"
#include "utils/json.h"
#include "utils/json_format_error.h"

#include <QList>
#include <QString>

#include <optional>
#include <string_view>
#include <utility>

struct MembershipInterval;
struct MembershipMoney;
enum class PaymentChannel;

// Members of a decoded object in the reply's order.
using MembershipTextMap = QList<std::pair<QString, QString>>;

// The rules of membership and purchase replies that JsonRead's strict readers do not hold. Like those readers
// they throw JsonFormatError, which each record's decode turns into the reply error (the invalidResponse
// ApiException "会员支付数据暂时无法读取，请重试"); a member that is missing or JSON null is absent. The value rules
// of the records they build raise argument errors (Membership format ClientErrors with English messages).
namespace MembershipPurchaseRead {

// A JSON string that is not empty after trimming; the text is kept as given.
QString nonBlankText(const Json &object, std::string_view key);
std::optional<QString> optionalNonBlankText(const Json &object, std::string_view key);
// A JSON integer (no fraction, no exponent) of 0 or more.
qint64 count(const Json &object, std::string_view key);
// ISO-8601 with a zone designator ("Z" or a numeric offset), held in UTC.
Instant zonedDate(const Json &object, std::string_view key);
std::optional<Instant> optionalZonedDate(const Json &object, std::string_view key);
// An object whose members are all non-blank texts.
MembershipTextMap textMap(const Json &object, std::string_view key);
// None for an absent member, else an object of "minor_units" and "currency".
std::optional<MembershipMoney> optionalMoney(const Json &object, std::string_view key);
PaymentChannel paymentChannel(const Json &object, std::string_view key);
// The "start" and "end" of the object, the start before the end.
MembershipInterval interval(const Json &object);

// The member must equal the wire text of one enumerator; the first such one in declaration order.
template<class E, std::size_t N>
E enumField(const std::pair<E, const char *> (&values)[N], const Json &object, std::string_view key);

[[noreturn]] void formatError(std::string_view key, const char *message);

// Validation helpers of the records' construction; they raise argument errors.
void requireText(const QString &value, const char *name);
void requireOptionalText(const std::optional<QString> &value);
[[noreturn]] void argumentError(const char *message);
[[noreturn]] void argumentError(const char *name, const QString &value, const char *message);

template<class E, std::size_t N>
E enumField(const std::pair<E, const char *> (&values)[N], const Json &object, std::string_view key)
{
    const QString wire = nonBlankText(object, key);
    for (const auto &[member, text] : values) {
        if (wire == QLatin1String(text))
            return member;
    }
    formatError(key, "is no known value");
}

} // namespace MembershipPurchaseRead
