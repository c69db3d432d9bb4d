/*
 * Builds a titled preview card from a snapshot of content: cover, identity row, pinned count and a
 * preview button. The summary state decides whether the identity row shows the profile, a loading
 * line or a failure line with a retry button. The card loads no profile itself; its two buttons
 * only emit retryRequested and previewRequested, and the owner must react. The constructor does
 * all the work, so changed content needs a new card.
 */
#include "components/mine/creator_homepage_preview_card.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/mine/creator_homepage_cover_image.h"
#include "components/mine/creator_homepage_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Width over height, as CreatorHomepageCoverImage expects it: a cover 390 wide becomes 190 high.
constexpr double kPreviewCardAspect = 39.0 / 19.0;

// The label starts without a parent; adding it to a layout that ends up on a widget gives it one.
// The colour is passed apart from the style, so the style's own colour is not used here.
QLabel *previewCardLabel(const QString &text, const NuvoTextStyle &style, const QColor &color)
{
    auto *label = new NuvoLabel(text);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(color)));
    return label;
}

} // namespace

CreatorHomepagePreviewCard::CreatorHomepagePreviewCard(const CreatorHomepagePreviewCardContent &content, QWidget *parent)
    : QWidget(parent)
{
    const CreatorHomepageStyle &s = CreatorHomepageStyle::standard();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(s.rowGap);
    outer->addWidget(previewCardLabel(QStringLiteral("主页实时效果预览"), s.sectionTitle, s.muted));
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("creator-homepage-preview-card"));
    // The selector names this one frame. A bare rule would also apply to the widgets inside it and
    // give them the border as well.
    card->setStyleSheet(QStringLiteral("#creator-homepage-preview-card { background: %1; border: 1px solid %2;"
                                       " border-radius: %3px; }")
                            .arg(nuvoCssColor(s.card), nuvoCssColor(s.hairline))
                            .arg(s.previewRadius));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(s.cardPadding, s.cardPadding, s.cardPadding, s.cardPadding);
    column->setSpacing(s.rowGap + 4);
    auto *cover = new CreatorHomepageCoverImage(content.coverBytes, content.coverUrl, kPreviewCardAspect);
    cover->setObjectName(QStringLiteral("creator-homepage-live-cover"));
    column->addWidget(cover);

    auto *identity = new QHBoxLayout;
    identity->setSpacing(s.rowGap + 4);
    auto *avatar = new NuvoLabel;
    avatar->setObjectName(QStringLiteral("creator-homepage-preview-avatar"));
    avatar->setFixedSize(s.previewAvatar, s.previewAvatar);
    avatar->setAlignment(Qt::AlignCenter);
    // Half the side as radius makes the ground a circle: 40 pixels give 20.
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                              .arg(nuvoCssColor(s.placeholderGround))
                              .arg(s.previewAvatar / 2));
    // The avatar URL counts only once the profile is shown. While loading, after a failure or with
    // an empty URL, the person icon stands in its place.
    if (content.summary == CreatorHomepagePreviewCardContent::Summary::shown && !content.avatarUrl.isEmpty()) {
        NuvoNetworkImageOptions options;
        options.fit = NuvoBoxFit::Cover;
        // The cache size is twice the displayed size, so an avatar of 40 asks for 80 by 80.
        options.cacheWidth = s.previewAvatar * 2;
        options.cacheHeight = s.previewAvatar * 2;
        auto *image = new NuvoNetworkImage(options, avatar);
        image->setGeometry(0, 0, s.previewAvatar, s.previewAvatar);
        QPainterPath round;
        round.addEllipse(QRectF(0, 0, s.previewAvatar, s.previewAvatar));
        // The parent's border radius rounds its own background but does not clip child widgets, so
        // the square image needs a circular mask of its own.
        image->setMask(QRegion(round.toFillPolygon().toPolygon()));
        image->setUrl(content.avatarUrl);
    } else {
        avatar->setPixmap(NuvoIcons::icon(NuvoIconShape::Person, s.brand, s.iconSize).pixmap(s.iconSize, s.iconSize));
    }
    identity->addWidget(avatar, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Each state fills the same column, so cover, avatar and buttons keep their places whichever
    // one applies.
    switch (content.summary) {
    case CreatorHomepagePreviewCardContent::Summary::shown: {
        texts->addWidget(previewCardLabel(content.name, s.name, s.ink));
        QLabel *intro = previewCardLabel(QString(), s.small, s.muted);
        // The text is cut to 260 pixels, measured with the same font the label uses; another font
        // here would make the cut too early or too late. The limit is fixed and does not follow
        // the card's width.
        intro->setText(QFontMetrics(s.small.font).elidedText(content.intro, Qt::ElideRight, 260));
        texts->addWidget(intro);
        texts->addWidget(previewCardLabel(content.statsLine, s.small, s.muted));
        break;
    }
    case CreatorHomepagePreviewCardContent::Summary::loading:
        texts->addWidget(previewCardLabel(QStringLiteral("正在加载真实主页资料…"), s.small, s.muted));
        break;
    case CreatorHomepagePreviewCardContent::Summary::failed: {
        auto *line = new QHBoxLayout;
        line->addWidget(previewCardLabel(QStringLiteral("主页资料加载失败"), s.small, s.muted));
        auto *retry = new QPushButton(QStringLiteral("重新加载"));
        retry->setObjectName(QStringLiteral("creator-homepage-preview-retry"));
        NuvoTheme::setButtonKind(retry, NuvoButtonKind::Text);
        // A click is passed straight on as the card's signal; the failure line stays until the
        // owner replaces the card.
        connect(retry, &QPushButton::clicked, this, &CreatorHomepagePreviewCard::retryRequested);
        line->addWidget(retry);
        // The stretch takes the spare width, so the button stays next to the message.
        line->addStretch();
        texts->addLayout(line);
        break;
    }
    }
    identity->addLayout(texts, 1);
    column->addLayout(identity);
    // The count is read outside the switch, so it shows in all three summary states, with 0 as its
    // default.
    column->addWidget(previewCardLabel(QStringLiteral("%1 篇置顶").arg(content.pinnedCount), s.small, s.muted));
    auto *preview = new QPushButton(QStringLiteral("预览主页"));
    preview->setObjectName(QStringLiteral("creator-homepage-preview-open"));
    NuvoTheme::setButtonKind(preview, NuvoButtonKind::Filled);
    preview->setIcon(NuvoIcons::icon(NuvoIconShape::Eye, s.cropInk, s.iconSize));
    connect(preview, &QPushButton::clicked, this, &CreatorHomepagePreviewCard::previewRequested);
    column->addWidget(preview);
    outer->addWidget(card);
}
