/*
 * Turns a staff profile and the dashboard JSON into texts ready to show, and holds no state. The
 * two line builders append in display order and skip what is absent, so the length of their lists
 * varies with the profile. The other two helpers return a placeholder rather than an empty text.
 */
#include "components/companion/companion_provider_workbench_lines.h"

#include "api/companion/companion_staff.h"
#include "api/companion/companion_values.h"
#include "components/companion/companion_formats.h"


QStringList companionProviderStatusLines(const CompanionProvider &provider)
{
    QStringList lines { QStringLiteral("成为工作人员，审核通过后可自主接单") };
    if (provider.status == QStringLiteral("pending"))
        lines.append(QStringLiteral("申请审核中，通过后可设置排期并开启接单。"));
    if (provider.status == QStringLiteral("rejected"))
        lines.append(QStringLiteral("申请未通过，请根据审核原因修改资料后重新提交。"));
    if (!provider.reviewReason.isEmpty())
        lines.append(provider.reviewReason);
    lines.append(QStringLiteral("接单资格由平台单独审核，UP主认证不会自动获得接单权限。"));
    // A permanent qualification wins over a date: validUntil is read only when it is not
    // permanent, and with neither the term line is left out.
    if (provider.permanentQualification())
        lines.append(QStringLiteral("资格期限：长期，接单以当前审核状态为准"));
    else if (provider.validUntil)
        lines.append(QStringLiteral("资格有效至 ") + companionTime(provider.validUntil));
    return lines;
}

QStringList companionProviderQualificationLines(const CompanionProvider &provider)
{
    QStringList lines;
    if (!provider.introduction.isEmpty())
        lines.append(provider.introduction);
    if (provider.permanentQualification())
        lines.append(QStringLiteral("接单资格长期有效"));
    else if (provider.validUntil)
        lines.append(QStringLiteral("资格有效至 ") + companionTime(provider.validUntil));
    lines.append(QStringLiteral("接单资格由平台审核。资格暂停后，仍可查看历史服务订单。"));
    return lines;
}

QString companionProviderDisplayName(const CompanionProvider &provider)
{
    return provider.displayName.isEmpty() ? QStringLiteral("服务人员") : provider.displayName;
}

QString companionProviderCountText(const Json &dashboard, const char *key)
{
    if (!dashboard.is_object())
        return QStringLiteral("—");
    const auto counts = dashboard.find("counts");
    // The dash stands for a count that is not known, which keeps it apart from a count of 0.
    if (counts == dashboard.end() || !counts->is_object())
        return QStringLiteral("—");
    const auto value = counts->find(key);
    if (value == counts->end() || value->is_null())
        return QStringLiteral("—");
    return QString::number(companionInt(*value));
}
