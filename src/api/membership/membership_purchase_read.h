#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

struct MembershipInterval;
struct MembershipMoney;
enum class PaymentChannel;

// Members of a decoded object in the reply's order.
using MembershipTextMap = QList<std::pair<QString, QString>>;

// The strict readers of membership and purchase replies. A rejected member raises the reply error (the
// invalidResponse ApiException "会员支付数据暂时无法读取，请重试"); a member that is missing or JSON null is
// absent, and the two are never told apart. The value rules of the records they build raise argument errors
// (Membership format ClientErrors with English messages).
namespace MembershipPurchaseRead {

const Json &purchaseObject(const Json &value);
// Absent members read as JSON null.
const Json &member(const Json &map, const char *key);
[[nodiscard]] bool has(const Json &map, const char *key);
// Not empty after trimming; the text is kept as given.
QString textField(const Json &map, const char *key);
std::optional<QString> optionalText(const Json &map, const char *key);
bool boolField(const Json &map, const char *key);
std::optional<bool> optionalBool(const Json &map, const char *key);
// ISO-8601 with a zone designator ("Z" or a numeric offset), held in UTC.
Instant dateField(const Json &map, const char *key);
std::optional<Instant> optionalDate(const Json &map, const char *key);
// A JSON integer (no fraction, no exponent) of 0 or more.
qint64 intField(const Json &map, const char *key);
const Json &listField(const Json &map, const char *key);
MembershipTextMap stringMap(const Json &value);
// None for an absent value, else an object of "minor_units" and "currency".
std::optional<MembershipMoney> money(const Json &value);
PaymentChannel paymentChannel(const Json &value);
MembershipInterval decodeInterval(const Json &value);

// The raw value must equal the wire text of one member; the first such member in declaration order.
template<class E, std::size_t N> E enumField(const std::pair<E, const char *> (&values)[N], const Json &value);

[[noreturn]] void replyError();

// Validation helpers of the records' construction; they raise argument errors.
void requireText(const QString &value, const char *name);
void requireOptionalText(const std::optional<QString> &value);
[[noreturn]] void argumentError(const char *message);
[[noreturn]] void argumentError(const char *name, const QString &value, const char *message);

template<class E, std::size_t N> E enumField(const std::pair<E, const char *> (&values)[N], const Json &value)
{
    if (value.is_string()) {
        const std::string &wire = value.get_ref<const std::string &>();
        for (const auto &[member, text] : values) {
            if (wire == text)
                return member;
        }
    }
    replyError();
}

} // namespace MembershipPurchaseRead
