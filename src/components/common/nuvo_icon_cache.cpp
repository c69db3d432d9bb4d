#include "components/common/nuvo_icon_cache.h"

#include <QColor>
#include <QHash>

namespace {

// More looks than the client has: colours and sizes come from the theme. Past it (colours of data, say) the icons
// start over rather than grow without end; an icon handed out stays valid either way.
constexpr qsizetype kMaxIcons = 1024;

QHash<QByteArray, QIcon> &iconsByLook()
{
    static QHash<QByteArray, QIcon> icons;
    return icons;
}

} // namespace

QIcon NuvoIconCache::icon(const char *family, std::initializer_list<qint64> look, const std::function<QIcon()> &paint)
{
    QByteArray key(family);
    for (const qint64 value : look)
        key += ':' + QByteArray::number(value);
    QHash<QByteArray, QIcon> &icons = iconsByLook();
    if (const auto found = icons.constFind(key); found != icons.constEnd())
        return *found;
    if (icons.size() >= kMaxIcons)
        icons.clear();
    const QIcon painted = paint();
    icons.insert(key, painted);
    return painted;
}

qint64 NuvoIconCache::key(const QColor &color)
{
    return color.isValid() ? qint64(color.rgba64()) : -1;
}
