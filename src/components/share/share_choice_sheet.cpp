/*
 * Shows the ways to share as tiles on a sheet at the bottom edge and closes with the tapped one.
 * The constructor builds the surface, a scroll area and a column, then rebuildTiles adds a tile
 * for each capability that is on and calls layoutContent to size the sheet to the column. Each
 * tile paints itself from its ShareChoice, and a click on it passes that choice's number to
 * finish. choiceName ties the parts together: it goes into the tile's object name, by which tile()
 * looks the button up.
 */
#include "components/share/share_choice_sheet.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_sheet_surface.h"
#include "components/share/share_sheet_style.h"
#include "constants/theme/nuvo_css.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Two interlocked rounded links: the kit has no link icon.
void paintShareLinkGlyph(QPainter &painter, const QRectF &box, const QColor &colour)
{
    // The shorter side sets the scale, so the glyph stays square and centred in an oblong box.
    const qreal side = std::min(box.width(), box.height());
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    QPen pen(colour, side / 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.translate(square.center());
    // The links are laid out flat around the origin and turned as a whole, right end up.
    painter.rotate(-45);
    const qreal w = side * 0.46;
    const qreal h = side * 0.3;
    // For a side of 20 the links run from -8 to 1.2 and from -1.2 to 8, which overlaps them by 2.4
    // in the middle.
    painter.drawRoundedRect(QRectF(-w + side * 0.06, -h / 2, w, h), h / 2, h / 2);
    painter.drawRoundedRect(QRectF(-side * 0.06, -h / 2, w, h), h / 2, h / 2);
    painter.restore();
}

// One choice: its icon, its text and, for the full-width row, a chevron; painted, with a hover tint.
class ShareChoiceTile final : public QAbstractButton {
public:
    ShareChoiceTile(ShareChoice choice, bool chevron, QWidget *parent)
        : QAbstractButton(parent)
        , m_choice(choice)
        , m_chevron(chevron)
    {
        setText(ShareChoiceSheet::choiceText(choice));
        setObjectName(QStringLiteral("share-choice-") + ShareChoiceSheet::choiceName(choice));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the tile when the pointer enters or leaves; the hover tint in
        // paintEvent depends on it.
        setAttribute(Qt::WA_Hover);
        setFixedHeight(ShareSheetStyle::standard().tileHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const ShareSheetStyle &style = ShareSheetStyle::standard();
        const int textWidth = QFontMetrics(style.tileLabel.font).horizontalAdvance(text());
        // Three paddings: before the icon, between icon and text, and after the text.
        return { style.tilePadding * 3 + style.tileIconSize + textWidth, style.tileHeight };
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ShareSheetStyle &style = ShareSheetStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(underMouse() || isDown() ? style.tileHover : style.tile);
        painter.drawRoundedRect(QRectF(rect()), style.tileRadius, style.tileRadius);
        const QRectF icon(style.tilePadding, (height() - style.tileIconSize) / 2.0, style.tileIconSize,
            style.tileIconSize);
        switch (m_choice) {
        case ShareChoice::chat:
        case ShareChoice::link:
            NuvoIcons::paint(painter, NuvoIconShape::ChatBubble, icon, style.icon);
            break;
        case ShareChoice::poster:
            NuvoIcons::paint(painter, NuvoIconShape::Landscape, icon, style.icon);
            break;
        case ShareChoice::copy:
            paintShareLinkGlyph(painter, icon, style.icon);
            break;
        }
        // With a padding of 12, an icon of 20 and a width of 300, the text starts at 44 and ends
        // at 288, or at 266 beside a chevron, whose left edge is then at 272.
        const int textLeft = style.tilePadding * 2 + style.tileIconSize;
        int textRight = width() - style.tilePadding;
        if (m_chevron) {
            const QRectF chevron(width() - style.tilePadding - style.tileIconSize * 0.8,
                (height() - style.tileIconSize * 0.8) / 2.0, style.tileIconSize * 0.8, style.tileIconSize * 0.8);
            NuvoIcons::paint(painter, NuvoIconShape::ChevronRight, chevron, style.chevron);
            textRight = int(chevron.left()) - style.tilePadding / 2;
        }
        painter.setFont(style.tileLabel.font);
        painter.setPen(style.tileLabel.color);
        // The max keeps the width from going negative on a very narrow tile.
        const QRect textBox(textLeft, 0, std::max(0, textRight - textLeft), height());
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
            painter.fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
    }

private:
    ShareChoice m_choice;
    bool m_chevron;
};

} // namespace

ShareChoiceSheet::ShareChoiceSheet(QWidget *anchor, const QString &title, const ShareCapabilities &capabilities)
    : NuvoOverlay(anchor, ShareSheetStyle::standard().barrier)
    , m_capabilities(capabilities)
{
    const ShareSheetStyle &style = ShareSheetStyle::standard();
    setObjectName(QStringLiteral("share-choice-sheet"));
    auto *surface = new NuvoSheetSurface(this);
    surface->setBackground(style.surface);
    surface->setTopCornerRadius(style.cornerRadius);
    m_sheet = surface;

    // Made without a parent; the scroll area takes it over in setWidget and deletes it with
    // itself.
    m_column = new QWidget;
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(style.padding, style.padding, style.padding, style.padding);
    column->setSpacing(0);
    auto *handle = new QFrame(m_column);
    handle->setFixedSize(style.handleWidth, style.handleHeight);
    handle->setStyleSheet(QStringLiteral("background-color: %1; border-radius: %2px;")
                              .arg(nuvoCssColor(style.handle))
                              .arg(style.handleHeight / 2));
    column->addWidget(handle, 0, Qt::AlignHCenter);
    column->addSpacing(style.titleGap);
    auto *titleLabel = new NuvoLabel(title, m_column);
    titleLabel->setObjectName(QStringLiteral("share-choice-title"));
    titleLabel->setAlignment(Qt::AlignCenter);
    // Shows the title as it stands, so markup in it isn't interpreted.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(style.title.font);
    titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.title.color)));
    column->addWidget(titleLabel);
    column->addSpacing(style.titleGap);
    m_tiles = new QVBoxLayout;
    m_tiles->setContentsMargins(0, 0, 0, 0);
    m_tiles->setSpacing(style.tileGap);
    column->addLayout(m_tiles);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the column follow the width of the sheet, while its height may exceed the sheet's and
    // scroll.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(m_column);
    surface->setChild(scroll);
    // Comes last because it adds to m_column and m_tiles and then lays out m_sheet.
    rebuildTiles();
}

void ShareChoiceSheet::setCapabilities(const ShareCapabilities &capabilities)
{
    // Equal capabilities keep the present tiles, and with them the pointers got from tile(). A
    // change deletes those tiles, so callers must ask tile() again.
    if (capabilities == m_capabilities)
        return;
    m_capabilities = capabilities;
    rebuildTiles();
}

QAbstractButton *ShareChoiceSheet::tile(ShareChoice choice) const
{
    const QString name = QStringLiteral("share-choice-") + choiceName(choice);
    for (QAbstractButton *button : m_tileButtons) {
        if (button->objectName() == name)
            return button;
    }
    return nullptr;
}

// These names become part of the tiles' object names, so they have to stay distinct for tile() to
// find the right button.
QString ShareChoiceSheet::choiceName(ShareChoice choice)
{
    switch (choice) {
    case ShareChoice::chat:
        return QStringLiteral("chat");
    case ShareChoice::link:
        return QStringLiteral("link");
    case ShareChoice::poster:
        return QStringLiteral("poster");
    case ShareChoice::copy:
        return QStringLiteral("copy");
    }
    return {};
}

QString ShareChoiceSheet::choiceText(ShareChoice choice)
{
    switch (choice) {
    case ShareChoice::chat:
        return QStringLiteral("发送给好友／聊天");
    case ShareChoice::link:
        return QStringLiteral("发送给微信好友");
    case ShareChoice::poster:
        return QStringLiteral("分享海报");
    case ShareChoice::copy:
        return QStringLiteral("复制链接");
    }
    return {};
}

void ShareChoiceSheet::rebuildTiles()
{
    const ShareSheetStyle &style = ShareSheetStyle::standard();
    for (QAbstractButton *button : std::as_const(m_tileButtons))
        delete button;
    // The list holds plain pointers to tiles that m_column parents; left uncleared, it would let
    // tile() read deleted buttons.
    m_tileButtons.clear();
    while (QLayoutItem *item = m_tiles->takeAt(0)) {
        delete item->layout();
        delete item;
    }
    const auto addTile = [this](ShareChoice choice, bool chevron) {
        auto *button = new ShareChoiceTile(choice, chevron, m_column);
        // choice is captured by value because the lambda outlives this call.
        connect(button, &QAbstractButton::clicked, this, [this, choice] { finish(int(choice)); });
        m_tileButtons.append(button);
        return button;
    };
    if (m_capabilities.chat)
        m_tiles->addWidget(addTile(ShareChoice::chat, true));
    QList<ShareChoice> halves;
    if (m_capabilities.wechat)
        halves << ShareChoice::link;
    if (m_capabilities.poster)
        halves << ShareChoice::poster;
    if (m_capabilities.copyLink)
        halves << ShareChoice::copy;
    if (!halves.isEmpty()) {
        // Two equal columns 12 apart: each tile half the width less 6.
        auto *grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(style.tileGap);
        grid->setVerticalSpacing(style.tileGap);
        // Equal stretch gives both columns the same share, so a third tile alone in its row stays
        // half wide.
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        // With link, poster and copy on, they land at row 0 column 0, row 0 column 1 and row 1
        // column 0. With the poster off, copy moves up beside link.
        for (int i = 0; i < halves.size(); ++i)
            grid->addWidget(addTile(halves.at(i), false), i / 2, i % 2);
        m_tiles->addLayout(grid);
    }
    layoutContent();
}

QRect ShareChoiceSheet::contentRect() const
{
    return m_sheet ? m_sheet->geometry() : QRect();
}

void ShareChoiceSheet::layoutContent()
{
    if (!m_sheet || !m_column)
        return;
    const ShareSheetStyle &style = ShareSheetStyle::standard();
    const int sheetWidth = std::min(width(), style.maxWidth);
    m_column->adjustSize();
    // A layout whose height depends on its width is asked for the height at the sheet's width,
    // since its size hint may assume another width.
    const int wanted = m_column->layout()->hasHeightForWidth() ? m_column->layout()->totalHeightForWidth(sheetWidth)
                                                                : m_column->sizeHint().height();
    // In a window of 800 by 600, with a maximum width of 560 and a fraction of 0.85, the sheet is
    // 560 wide at x 120. A column 300 high puts its top at 300; one of 700 is cut to 510 and
    // scrolls.
    const int sheetHeight = std::min(wanted, int(height() * style.maxHeightFraction));
    m_sheet->setGeometry((width() - sheetWidth) / 2, height() - sheetHeight, sheetWidth, sheetHeight);
}
