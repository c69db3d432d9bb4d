/*
 * Maps a frame or theme id to its display name through two fixed tables.
 */
#include "components/membership/appearance_resource_names.h"

#include <array>

namespace {

constexpr std::array kFrameNames = { u"林间", u"暖金", u"海盐", u"花语", u"星雾", u"晚霞" };
constexpr std::array kThemeNames = { u"青苔", u"晴日", u"静夜" };

// The number counts from 1: "02" parses to 2 and gives names[1]. Text that is no whole number, 0,
// or a number past the table gives the fallback.
template<std::size_t N>
QString nameAt(const std::array<const char16_t *, N> &names, const QString &number)
{
    bool whole = false;
    const int n = number.toInt(&whole);
    if (!whole || n < 1 || n > int(N))
        return QStringLiteral("资源暂不可用");
    return QString::fromUtf16(names[std::size_t(n - 1)]);
}

} // namespace

QString membershipResourceName(const std::optional<QString> &id)
{
    if (!id)
        return QStringLiteral("不佩戴");
    if (*id == QLatin1String("default"))
        return QStringLiteral("默认主题");
    const QString number = id->mid(id->lastIndexOf(QLatin1Char('_')) + 1);
    if (id->startsWith(QLatin1String("member_frame_")))
        return nameAt(kFrameNames, number);
    return nameAt(kThemeNames, number);
}
