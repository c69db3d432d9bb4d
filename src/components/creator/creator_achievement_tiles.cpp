#include "components/creator/creator_achievement_tiles.h"

#include "components/creator/creator_detail_style.h"

#include <QEvent>

#include <algorithm>

namespace {

int creatorTileHeight(const QWidget *tile, int width)
{
    const int height = tile->hasHeightForWidth() ? tile->heightForWidth(width) : tile->sizeHint().height();
    return std::max(height, tile->minimumSizeHint().height());
}

} // namespace

CreatorAchievementTiles::CreatorAchievementTiles(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CreatorAchievementTiles::setLead(QWidget *tile)
{
    delete m_lead;
    m_lead = tile;
    tile->setParent(this);
    tile->show();
    updateGeometry();
}

void CreatorAchievementTiles::addTile(QWidget *tile)
{
    tile->setParent(this);
    m_tiles.append(tile);
    tile->show();
    updateGeometry();
}

int CreatorAchievementTiles::columnsAt(int width) const
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    const int count = int(m_tiles.size());
    if (count < 2)
        return std::max(count, 1);
    // As many as fit at their minimum width with the gaps between them.
    const int fitting = (width + s.rowGap) / (s.achievementTileMinWidth + s.rowGap);
    return std::clamp(fitting, 1, count);
}

int CreatorAchievementTiles::arrange(int width, bool apply) const
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    width = std::max(width, 1);
    int y = 0;
    if (m_lead) {
        const int height = creatorTileHeight(m_lead, width);
        if (apply)
            m_lead->setGeometry(0, 0, width, height);
        y = height + s.rowGap;
    }
    const int columns = columnsAt(width);
    const int tileWidth = std::max((width - (columns - 1) * s.rowGap) / columns, 1);
    for (int first = 0; first < m_tiles.size(); first += columns) {
        const int last = std::min(first + columns, int(m_tiles.size()));
        int rowHeight = 0;
        for (int i = first; i < last; ++i)
            rowHeight = std::max(rowHeight, creatorTileHeight(m_tiles.at(i), tileWidth));
        for (int i = first; i < last && apply; ++i)
            m_tiles.at(i)->setGeometry((i - first) * (tileWidth + s.rowGap), y, tileWidth, rowHeight);
        y += rowHeight + s.rowGap;
    }
    return y > 0 ? y - s.rowGap : 0;
}

int CreatorAchievementTiles::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize CreatorAchievementTiles::sizeHint() const
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    // Before the first layout there is no width yet: the width at which the tiles stand side by side.
    const int width = this->width() > 0 ? this->width() : 2 * s.achievementTileMinWidth + s.rowGap;
    return QSize(width, heightForWidth(width));
}

QSize CreatorAchievementTiles::minimumSizeHint() const
{
    return QSize(0, heightForWidth(width()));
}

bool CreatorAchievementTiles::event(QEvent *event)
{
    // A tile whose text changed asks for a new layout.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange(width(), true);
    }
    return QWidget::event(event);
}

void CreatorAchievementTiles::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
    // A parent that caps its height at its size hint (the card) reads the rows' height at the new width only when
    // asked again.
    if (height() != heightForWidth(width()))
        updateGeometry();
}
