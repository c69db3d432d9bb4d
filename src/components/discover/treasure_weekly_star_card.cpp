/*
 * Builds the weekly star card from stacked child widgets: cover, colour wash, labels, ringed
 * avatar, texts and follow button. setCreator fills them and relayout places them by hand, since
 * there is no layout object; relayout runs again on each resize. All children but the follow
 * button let the mouse through, so a click elsewhere reaches the card and becomes tapped, while
 * the button raises followRequested.
 */
#include "components/discover/treasure_weekly_star_card.h"

#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_thumbnail_image.h"
#include "components/discover/treasure_creators_style.h"
#include "components/post/post_follow_button.h"
#include "utils/image_urls.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>

namespace {

// The wash over the cover; lets every click through to the card.
class TreasureStarWash final : public QWidget {
public:
    explicit TreasureStarWash(QWidget *parent)
        : QWidget(parent)
    {
        // Without this the wash, which covers the whole card, would take the clicks meant for it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const TreasureCreatorsStyle &s = TreasureCreatorsStyle::standard();
        QPainter painter(this);
        QLinearGradient wash(rect().topLeft(), rect().bottomRight());
        wash.setColorAt(0, s.starGradientStart);
        wash.setColorAt(1, s.starGradientEnd);
        painter.fillRect(rect(), wash);
    }
};

// The round white ring around the avatar.
class TreasureStarRing final : public QWidget {
public:
    // Paints a full disc; the round avatar lies on it as a child and leaves only the rim visible.
    explicit TreasureStarRing(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(TreasureCreatorsStyle::standard().starText);
        painter.drawEllipse(rect());
    }
};

QLabel *treasureStarLabel(const QString &text, QWidget *parent)
{
    const TreasureCreatorsStyle &s = TreasureCreatorsStyle::standard();
    auto *label = new NuvoLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(s.starLabel.font);
    // HexArgb keeps the alpha of the translucent background, which a plain colour name would drop.
    // A radius of half the height, 24 / 2 = 12, makes the ends round.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: 0 %4px; }")
                             .arg(s.starLabel.color.name(QColor::HexArgb), s.starLabelBackground.name(QColor::HexArgb))
                             .arg(s.starLabelHeight / 2)
                             .arg(s.starLabelPadding));
    label->setFixedHeight(s.starLabelHeight);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

TreasureWeeklyStarCard::TreasureWeeklyStarCard(QWidget *parent)
    : QWidget(parent)
{
    const TreasureCreatorsStyle &s = TreasureCreatorsStyle::standard();
    setObjectName(QStringLiteral("treasure-weekly-star"));
    setCursor(Qt::PointingHandCursor);
    m_cover = new NuvoThumbnailImage(this);
    m_cover->setFit(NuvoBoxFit::Cover);
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_wash = new TreasureStarWash(this);
    m_starLabel = treasureStarLabel(kStarLabel, this);
    m_glowLabel = treasureStarLabel(kGlowLabel, this);
    m_ring = new TreasureStarRing(this);
    NuvoNetworkImageOptions avatarOptions;
    avatarOptions.fit = NuvoBoxFit::Cover;
    // Twice the shown size, 62 * 2 = 124, for dense screens.
    avatarOptions.cacheWidth = s.starAvatar * 2;
    avatarOptions.cacheHeight = s.starAvatar * 2;
    // As a child of the ring, the avatar moves with it, sits in ring coordinates and is passed
    // over by the mouse as well.
    m_avatar = new NuvoNetworkImage(avatarOptions, m_ring);
    m_avatar->setGeometry(s.starRing, s.starRing, s.starAvatar, s.starAvatar);
    m_avatar->setMask(QRegion(0, 0, s.starAvatar, s.starAvatar, QRegion::Ellipse));
    m_name = new NuvoLabel(this);
    m_name->setFont(s.starName.font);
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(s.starName.color.name()));
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_intro = new NuvoLabel(this);
    m_intro->setFont(s.starIntro.font);
    m_intro->setWordWrap(true);
    m_intro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // This colour has an alpha of 0.9, so it needs the form with alpha, unlike the name's.
    m_intro->setStyleSheet(QStringLiteral("color: %1;").arg(s.starIntro.color.name(QColor::HexArgb)));
    m_intro->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_follow = new PostFollowButton(this);
    m_follow->setObjectName(QStringLiteral("treasure-weekly-star-follow"));
    // The card only passes the request on; the new state comes back through setCreator.
    connect(m_follow, &QAbstractButton::clicked, this, &TreasureWeeklyStarCard::followRequested);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TreasureWeeklyStarCard::setCreator(const CreatorSummary &creator, const QString &displayName)
{
    m_creatorId = creator.id;
    const QString cover = creator.coverUrl.trimmed();
    m_cover->setUrls(cover.isEmpty() ? QString() : originalOssStyleImageUrl(cover), cover);
    m_avatar->setUrl(creator.avatarUrl);
    // The label shows a shortened name, so the full one is kept as a property for relayout to
    // elide afresh at each width and for nameText to return.
    m_name->setProperty("fullText", displayName);
    m_intro->setText(creator.intro);
    m_follow->setFollowing(creator.isFollowing);
    // Needed even when the size stays the same, because relayout is what puts the name into its
    // label.
    relayout();
}

void TreasureWeeklyStarCard::setTextScale(qreal scale)
{
    m_textScale = std::clamp<qreal>(scale, 1, 3);
    // The scale changes the size hints, so the parent layout must ask for them again; the resize
    // that follows runs relayout.
    updateGeometry();
}

QString TreasureWeeklyStarCard::nameText() const
{
    return m_name->property("fullText").toString();
}

QString TreasureWeeklyStarCard::introText() const
{
    return m_intro->text();
}

// Grows in step with the text scale: 215 at 1, 215 + 48 = 263 at 1.5 and 215 + 192 = 407 at the
// limit of 3.
int TreasureWeeklyStarCard::cardHeight() const
{
    const TreasureCreatorsStyle &s = TreasureCreatorsStyle::standard();
    return s.starBaseHeight + int(s.starHeightPerTextScale * (m_textScale - 1));
}

QSize TreasureWeeklyStarCard::sizeHint() const
{
    return { 360, cardHeight() };
}

QSize TreasureWeeklyStarCard::minimumSizeHint() const
{
    return { 240, cardHeight() };
}

void TreasureWeeklyStarCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void TreasureWeeklyStarCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the card cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QWidget::mouseReleaseEvent(event);
}

void TreasureWeeklyStarCard::relayout()
{
    const TreasureCreatorsStyle &s = TreasureCreatorsStyle::standard();
    const QRect box = rect();
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(box), s.starRadius, s.starRadius);
    // The mask cuts the children too, which gives the cover and wash their rounded corners.
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    m_cover->setGeometry(box);
    m_wash->setGeometry(box);

    const int pad = s.starPadding;
    // The labels must have their text size before the second one is placed by the width of the
    // first.
    m_starLabel->adjustSize();
    m_glowLabel->adjustSize();
    m_starLabel->move(pad, pad);
    m_glowLabel->move(pad + m_starLabel->width() + s.starLabelGap, pad);

    const int ringSize = s.starAvatar + 2 * s.starRing;
    // The lower row is anchored to the bottom edge: a 215 high card has a ring of 62 + 4 = 66 and
    // starts it at 215 - 16 - 66 = 133, so extra height opens up above it.
    const int rowTop = box.height() - pad - ringSize;
    m_ring->setGeometry(pad, rowTop, ringSize, ringSize);
    const QSize follow = m_follow->sizeHint();
    m_follow->setGeometry(box.width() - pad - follow.width(), rowTop + (ringSize - follow.height()) / 2,
        follow.width(), follow.height());
    const int textLeft = pad + ringSize + 12;
    // The texts get what is left between ring and button, so the button has to be placed first; a
    // narrow card gives 0 rather than a negative width.
    const int textWidth = std::max(0, m_follow->x() - 12 - textLeft);
    const int nameHeight = QFontMetrics(m_name->font()).height();
    // Two lines, with room for the label's own leading.
    const int introHeight = int(2 * QFontMetrics(m_intro->font()).lineSpacing()) + 6;
    // Name and introduction are centred on the ring as one block, or start level with it when they
    // are taller.
    const int textTop = rowTop + std::max(0, (ringSize - nameHeight - 4 - introHeight) / 2);
    m_name->setGeometry(textLeft, textTop, textWidth, nameHeight);
    m_name->setText(QFontMetrics(m_name->font()).elidedText(nameText(), Qt::ElideRight, textWidth));
    m_intro->setGeometry(textLeft, textTop + nameHeight + 4, textWidth, introHeight);
    // Each raise puts a widget above those before it, so this order is the stacking from bottom to
    // top. The cover is left out and stays lowest; the avatar comes up with its ring.
    for (QWidget *top : { static_cast<QWidget *>(m_wash), static_cast<QWidget *>(m_starLabel),
             static_cast<QWidget *>(m_glowLabel), m_ring, static_cast<QWidget *>(m_name),
             static_cast<QWidget *>(m_intro), static_cast<QWidget *>(m_follow) })
        top->raise();
}
