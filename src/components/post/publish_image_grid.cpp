/*
 * Lays out image tiles, a count line, a sort button and an add tile by hand, without a QLayout.
 * setContent() is the single entry for data: it matches items to existing tiles by localId,
 * updates the header, then calls place(). Both place() and heightForWidth() derive columns from
 * the width by the same formula, so a change to one has to be made in the other. Clicks on the
 * tiles and buttons leave as signals, and the grid changes only at the next setContent().
 */
#include "components/post/publish_image_grid.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/post/publish_image_tile.h"
#include "constants/theme/nuvo_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kPublishGridTile = 104;
constexpr int kPublishGridGap = 8;
constexpr int kPublishGridHeader = 32;
constexpr int kPublishGridAddIcon = 24;

} // namespace

PublishImageGrid::PublishImageGrid(QWidget *parent)
    : QWidget(parent)
{
    const NuvoTheme theme = NuvoTheme::light();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_count = new NuvoLabel(this);
    m_count->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors().muted.name()));
    m_sort = new QPushButton(QStringLiteral("排序"), this);
    NuvoTheme::setButtonKind(m_sort, NuvoButtonKind::Text);
    connect(m_sort, &QPushButton::clicked, this, &PublishImageGrid::sortRequested);
    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("add-post-image"));
    m_add->setText(QStringLiteral("添加图片"));
    m_add->setIcon(NuvoIcons::icon(NuvoIconShape::Plus, theme.colors().muted, kPublishGridAddIcon));
    m_add->setIconSize(QSize(kPublishGridAddIcon, kPublishGridAddIcon));
    m_add->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px dashed %2; border-radius: 8px; color: %3; }")
                             .arg(theme.colors().accentPale.name(), theme.colors().outline.name(), theme.colors().muted.name()));
    connect(m_add, &QToolButton::clicked, this, &PublishImageGrid::addRequested);
    // Runs last because setContent() uses the count label and both buttons; it gives an empty grid
    // its "0/9" and add tile.
    setContent({}, true);
}

void PublishImageGrid::setContent(const QList<PublishImageGridItem> &items, bool enabled)
{
    // Tiles are reused by localId, so a progress update or a new order keeps the decoded picture.
    // take() removes each match, and what remains in the map belongs to images that are gone.
    QHash<int, PublishImageTile *> kept;
    for (PublishImageTile *tile : std::as_const(m_tiles))
        kept.insert(tile->localId(), tile);
    QList<PublishImageTile *> tiles;
    for (const PublishImageGridItem &item : items) {
        PublishImageTile *tile = kept.take(item.localId);
        if (tile) {
            tile->setItem(item);
        } else {
            tile = new PublishImageTile(item, this);
            connect(tile, &PublishImageTile::deleteRequested, this, &PublishImageGrid::deleteRequested);
            connect(tile, &PublishImageTile::retryRequested, this, &PublishImageGrid::retryRequested);
            tile->show();
        }
        tile->setActionsEnabled(enabled);
        tiles << tile;
    }
    // A tile may be the sender of the click that removed its image: it goes once the click is over.
    for (PublishImageTile *tile : std::as_const(kept)) {
        tile->hide();
        tile->deleteLater();
    }
    m_tiles = tiles;
    const int count = int(items.size());
    m_count->setText(QStringLiteral("%1/%2").arg(count).arg(kMaxImages));
    m_count->setAccessibleName(QStringLiteral("已选择 %1 张图片，最多 %2 张").arg(count).arg(kMaxImages));
    m_sort->setVisible(count >= 2);
    m_sort->setEnabled(enabled);
    // Set before place(), which gives the add tile a cell only if it is not hidden.
    m_add->setVisible(count < kMaxImages);
    m_add->setEnabled(enabled);
    // The height depends on the number of tiles, so the parent layout is told only after m_tiles
    // holds the new list.
    updateGeometry();
    place();
}

int PublishImageGrid::tileSide(int width) const
{
    // The text scale of the platform is 1 on this desktop: the side stays 104 unless the width is smaller.
    return std::max(1, std::min(kPublishGridTile, width));
}

// Counts the add tile as a cell while there is room for more. With width 328 and 4 images: side
// 104, 3 columns, 5 cells, 2 rows, so 32 + 2 * 104 + 8 = 248.
int PublishImageGrid::heightForWidth(int width) const
{
    const int side = tileSide(width);
    const int cells = int(m_tiles.size()) + (m_tiles.size() < kMaxImages ? 1 : 0);
    // A row of n tiles has only n - 1 gaps, so one gap is added to the width before dividing: (328
    // + 8) / 112 gives 3, while 328 / 112 would give 2.
    const int columns = std::max(1, (width + kPublishGridGap) / (side + kPublishGridGap));
    const int rows = (cells + columns - 1) / columns;
    return kPublishGridHeader + rows * side + std::max(0, rows - 1) * kPublishGridGap;
}

QSize PublishImageGrid::sizeHint() const
{
    const int width = 3 * kPublishGridTile + 2 * kPublishGridGap;
    return { width, heightForWidth(width) };
}

void PublishImageGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void PublishImageGrid::place()
{
    const int side = tileSide(width());
    m_count->setGeometry(0, 0, width() / 2, kPublishGridHeader);
    const QSize sortSize = m_sort->sizeHint();
    m_sort->setGeometry(width() - sortSize.width(), (kPublishGridHeader - sortSize.height()) / 2, sortSize.width(),
        sortSize.height());
    const int columns = std::max(1, (width() + kPublishGridGap) / (side + kPublishGridGap));
    QList<QWidget *> cells;
    for (PublishImageTile *tile : std::as_const(m_tiles))
        cells << tile;
    // isVisibleTo() ignores whether the grid itself is on screen yet, so the add tile gets its
    // place before the first show as well.
    if (m_add->isVisibleTo(this))
        cells << m_add;
    for (int i = 0; i < cells.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        // With 3 columns, cell 4 is row 1, column 1, at x = 112 and y = 32 + 112 = 144.
        cells[i]->setGeometry(column * (side + kPublishGridGap), kPublishGridHeader + row * (side + kPublishGridGap), side, side);
    }
    // Keeps a layout from squeezing the rows. The value depends on the width alone, so the resize
    // it may cause settles at once.
    setMinimumHeight(heightForWidth(width()));
}
