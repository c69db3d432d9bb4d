/*
 * Picks the wording a schedule change is shown with, from its status, its price difference and the
 * change of the staff member's pay. The functions hold no changing state and do not call one
 * another; they share the status test and the sign helper at the top. A status unknown here still
 * gets a text of its own, so a new value does not leave a blank line.
 */
#include "components/companion/companion_change_texts.h"

#include "api/companion/companion_booking.h"
#include "api/companion/companion_booking_threads.h"
#include "components/companion/companion_formats.h"

#include <QHash>

#include <cstdlib>

namespace {

bool changeStatusIn(const QString &status, std::initializer_list<const char *> statuses)
{
    for (const char *one : statuses)
        if (status == QLatin1String(one))
            return true;
    return false;
}

QString changeSign(qint64 amount)
{
    return amount < 0 ? QStringLiteral("-") : QStringLiteral("+");
}

} // namespace

QString companionChangeStatus(const QString &status)
{
    static const QHash<QString, QString> labels {
        { QStringLiteral("pending"), QStringLiteral("等待双方确认") },
        { QStringLiteral("ready"), QStringLiteral("待购买人确认生效") },
        { QStringLiteral("committed"), QStringLiteral("变更已生效") },
        { QStringLiteral("rejected"), QStringLiteral("变更已拒绝") },
        { QStringLiteral("cancelled"), QStringLiteral("变更已取消") },
        { QStringLiteral("expired"), QStringLiteral("变更已过期") },
    };
    return labels.value(status, QStringLiteral("变更状态待核验"));
}

QString companionChangeExplanation(const CompanionChange &change)
{
    if (change.status == QLatin1String("committed"))
        return QStringLiteral("本次变更已生效，付款情况请查看付款记录，到账结果以退款记录为准。");
    if (changeStatusIn(change.status, { "rejected", "expired", "cancelled" }))
        return QStringLiteral("该变更未生效，所示为申请时的费用调整。若曾发起付款，请核对付款及退款记录。");
    if (changeStatusIn(change.status, { "pending", "ready" }))
        return QStringLiteral("双方同意后，由购买人确认最终费用；需要补款时，以平台核验付款后的结果为准。");
    return QStringLiteral("当前变更状态尚未核验，请刷新状态或联系平台。");
}

QString companionChangeCostLabel(const CompanionChange &change, const CompanionBooking &booking)
{
    // The amount is formatted without its sign because the wording carries the direction: a
    // pending difference of -5000 gives "预计退差 " and the money text of 5000. The first matching
    // branch wins, so their order matters.
    const qint64 difference = change.differenceMinor;
    const QString amount = companionMoney(std::llabs(difference));
    const bool less = difference < 0;
    if (difference == 0)
        return QStringLiteral("本次费用无变化");
    if (change.status == QLatin1String("committed"))
        return (less ? QStringLiteral("本次费用已减少 ") : QStringLiteral("本次费用已增加 ")) + amount;
    if (changeStatusIn(change.status, { "rejected", "expired", "cancelled" }))
        return (less ? QStringLiteral("原拟减少费用 ") : QStringLiteral("原拟增加费用 ")) + amount;
    // Has to stand before the general pending and ready case, which would match too and hide that
    // the buyer can pay now.
    if (!less && change.status == QLatin1String("ready") && booking.workflow == QLatin1String("scheduled_service_v1")
        && change.allowedActions.contains(QStringLiteral("pay")))
        return QStringLiteral("需要补付 ") + amount;
    if (changeStatusIn(change.status, { "pending", "ready" }))
        return (less ? QStringLiteral("预计退差 ") : QStringLiteral("拟增加费用 ")) + amount;
    // A status not matched above has no verb for the direction, so the sign is written out.
    return QStringLiteral("本次费用变化 ") + changeSign(difference) + amount;
}

std::optional<QString> companionChangeStaffPayLine(const CompanionChange &change)
{
    // A missing delta gives no line, while a delta of 0 still gives one, with a plus sign.
    if (!change.providerDeltaMinor)
        return std::nullopt;
    const qint64 delta = *change.providerDeltaMinor;
    return QStringLiteral("本段约定报酬变化 ") + changeSign(delta) + companionMoney(std::llabs(delta));
}
