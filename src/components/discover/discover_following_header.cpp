/*
 * Lays out one horizontal row: the "more" tile at index 0, the author tiles from index 1 and a
 * stretch at the end that keeps them to the left. A change of names or of their number deletes the
 * author tiles and builds new ones, while the "more" tile lives as long as the header. Its icon
 * and caption are child widgets that let the mouse through, so a click on either reaches the
 * button and is passed on as moreRequested.
 */
#include "components/discover/discover_following_header.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/discover/discover_page_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A tinted circle with an icon: the missing avatar (person) or the "发现更多" plus.
class DiscoverRoundIcon final : public QWidget {
public:
    DiscoverRoundIcon(NuvoIconShape shape, QColor circle, QColor icon, QWidget *parent)
        : QWidget(parent)
        , m_shape(shape)
        , m_circle(circle)
        , m_icon(icon)
    {
        // The plus covers part of the "more" button; without this it would take the clicks meant
        // for the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_circle);
        painter.drawEllipse(rect());
        // The inset scales with the circle: at 48 px it is 13.44 on each side, which leaves a
        // centred icon of 21.12 px.
        const qreal inset = width() * 0.28;
        NuvoIcons::paint(painter, m_shape, QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_icon);
    }

private:
    NuvoIconShape m_shape;
    QColor m_circle;
    QColor m_icon;
};

// Makes the one-line caption under a circle, used both for the authors and for the "more" tile so
// that they line up.
QLabel *discoverAvatarName(const QString &text, QWidget *parent)
{
    const DiscoverPageStyle &s = DiscoverPageStyle::standard();
    auto *label = new NuvoLabel(parent);
    label->setFont(s.avatarName.font);
    label->setAlignment(Qt::AlignCenter);
    // name() yields #rrggbb, so an alpha in the style's colour would not reach the label.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(s.avatarName.color.name()));
    label->setFixedWidth(s.avatarTileWidth);
    // The text is measured in the same font the label was given; what does not fit into 64 px ends
    // in an ellipsis.
    label->setText(QFontMetrics(s.avatarName.font).elidedText(text, Qt::ElideRight, s.avatarTileWidth));
    label->setToolTip(nuvoPlainToolTip(text));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

DiscoverFollowingHeader::DiscoverFollowingHeader(QWidget *parent)
    : QWidget(parent)
{
    const DiscoverPageStyle &s = DiscoverPageStyle::standard();
    setObjectName(QStringLiteral("discover-following-header"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(s.followingPadding, s.followingPadding, s.followingPadding, s.followingPadding);
    m_row->setSpacing(s.followingGap);

    m_more = new QToolButton(this);
    m_more->setObjectName(QStringLiteral("discover-more-creators"));
    m_more->setAccessibleName(kMoreAccessibleName);
    m_more->setToolTip(kMoreAccessibleName);
    m_more->setCursor(Qt::PointingHandCursor);
    m_more->setAutoRaise(true);
    // The height of 48 + 24 = 72 px holds the circle, the 4 px gap and up to 20 px of caption.
    m_more->setFixedSize(s.avatarTileWidth, s.avatarSize + 24);
    auto *moreLayout = new QVBoxLayout(m_more);
    moreLayout->setContentsMargins(0, 0, 0, 0);
    moreLayout->setSpacing(4);
    auto *plus = new DiscoverRoundIcon(NuvoIconShape::Plus, s.moreCircle, s.moreIcon, m_more);
    plus->setFixedSize(s.avatarSize, s.avatarSize);
    moreLayout->addWidget(plus, 0, Qt::AlignHCenter);
    moreLayout->addWidget(discoverAvatarName(kMoreLabel, m_more), 0, Qt::AlignHCenter);
    connect(m_more, &QToolButton::clicked, this, &DiscoverFollowingHeader::moreRequested);
    m_row->addWidget(m_more);
    // This stretch has to stay the last item; setAuthors inserts its tiles in front of it.
    m_row->addStretch(1);
}

void DiscoverFollowingHeader::setAuthors(const QList<FeedAuthor> &authors, const QStringList &names)
{
    if (names == m_names && authors.size() == m_tiles.size())
        return;
    const DiscoverPageStyle &s = DiscoverPageStyle::standard();
    // Deleting a widget also takes it out of its layout, so the row is back to the "more" tile and
    // the stretch before the new tiles go in.
    qDeleteAll(m_tiles);
    m_tiles.clear();
    m_names = names;
    for (qsizetype i = 0; i < authors.size(); ++i) {
        auto *tile = new QWidget(this);
        tile->setObjectName(QStringLiteral("discover-author-") + QString::number(authors[i].id));
        auto *tileLayout = new QVBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->setSpacing(4);
        auto *avatarBox = new QWidget(tile);
        avatarBox->setFixedSize(s.avatarSize, s.avatarSize);
        auto *fallback = new DiscoverRoundIcon(NuvoIconShape::Person, s.placeholder, s.placeholderIcon, avatarBox);
        fallback->setObjectName(QStringLiteral("discover-placeholder-avatar"));
        // Created before the avatar and with the same geometry, so it lies beneath it and shows
        // when the avatar is hidden.
        fallback->setGeometry(0, 0, s.avatarSize, s.avatarSize);
        NuvoNetworkImageOptions options;
        options.fit = NuvoBoxFit::Cover;
        // Twice the displayed side, 96 px for a 48 px circle, leaves enough pixels for a screen
        // scale of 2.
        options.cacheWidth = s.avatarSize * 2;
        options.cacheHeight = s.avatarSize * 2;
        auto *avatar = new NuvoNetworkImage(options, avatarBox);
        avatar->setGeometry(0, 0, s.avatarSize, s.avatarSize);
        // Clips the square image to the circle; a region mask has hard edges, without
        // antialiasing.
        avatar->setMask(QRegion(0, 0, s.avatarSize, s.avatarSize, QRegion::Ellipse));
        avatar->setUrl(authors[i].avatarUrl);
        // A blank address, or one of spaces alone, hides the image and leaves the person icon
        // visible.
        avatar->setVisible(!authors[i].avatarUrl.trimmed().isEmpty());
        tileLayout->addWidget(avatarBox, 0, Qt::AlignHCenter);
        // A names list shorter than authors is allowed: with three authors and two names, the
        // third tile falls back to its displayName.
        tileLayout->addWidget(discoverAvatarName(i < names.size() ? names[i] : authors[i].displayName, tile), 0,
            Qt::AlignHCenter);
        tile->setFixedWidth(s.avatarTileWidth);
        // Index 0 belongs to the "more" tile, so author 0 goes to index 1 and the order of authors
        // is kept.
        m_row->insertWidget(int(i) + 1, tile);
        m_tiles.append(tile);
    }
}

void DiscoverFollowingHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), DiscoverPageStyle::standard().followingBackground);
}
