#include "components/creator/creator_profile_header.h"

#include "async/fire_and_forget.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_image_preview.h"
#include "components/creator/creator_detail_labels.h"
#include "components/creator/creator_detail_style.h"
#include "components/creator/creator_pill_button.h"
#include "components/post/post_follow_button.h"
#include "platform/images/image_loader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString creatorHeaderLabelCss(const NuvoTextStyle &style)
{
    return QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
        .arg(style.color.name(QColor::HexArgb))
        .arg(style.font.pixelSize())
        .arg(style.font.weight());
}

QToolButton *creatorRoundButton(const QIcon &icon, const QString &tip, QWidget *parent)
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(icon);
    button->setIconSize(QSize(s.roundIcon, s.roundIcon));
    button->setFixedSize(s.roundButton, s.roundButton);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; background: %2; }")
                              .arg(s.roundButton / 2)
                              .arg(s.roundButtonFill.name(QColor::HexArgb)));
    return button;
}

} // namespace

CreatorProfileHeader::CreatorProfileHeader(QWidget *parent)
    : QWidget(parent)
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    setObjectName(QStringLiteral("creator-profile-header"));
    m_back = creatorRoundButton(NuvoIcons::icon(NuvoIconShape::ChevronLeft, s.onCover, s.roundIcon), QStringLiteral("返回"), this);
    m_more = creatorRoundButton(NuvoIcons::icon(NuvoIconShape::More, s.onCover, s.roundIcon), QStringLiteral("更多"), this);
    m_more->setObjectName(QStringLiteral("creator-profile-more"));
    m_more->hide();
    // A click on the avatar shows it full screen; the header paints the avatar below this clear area.
    m_avatarPreview = new NuvoImagePreview(new QWidget, QString(), this);
    m_avatarPreview->setObjectName(QStringLiteral("creator-profile-avatar"));
    m_avatarPreview->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QToolButton::clicked, this, &CreatorProfileHeader::backPressed);
    connect(m_more, &QToolButton::clicked, this, &CreatorProfileHeader::morePressed);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(s.infoPadding, s.coverHeight + s.infoSpacing, s.infoPadding, s.infoPadding);
    layout->setSpacing(s.infoSpacing);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(s.actionLeftRoom, 0, 0, 0);
    actions->setSpacing(s.actionGap);
    actions->addStretch(1);
    m_community = new CreatorPillButton(QStringLiteral("加入社区"));
    m_edit = new CreatorPillButton(QStringLiteral("编辑主页"));
    m_edit->setObjectName(QStringLiteral("creator-homepage-owner-edit"));
    m_follow = new PostFollowButton;
    m_follow->setMinimumWidth(s.pillMinWidth);
    actions->addWidget(m_community);
    actions->addWidget(m_edit);
    actions->addWidget(m_follow);
    connect(m_community, &QAbstractButton::clicked, this, &CreatorProfileHeader::communityPressed);
    connect(m_edit, &QAbstractButton::clicked, this, &CreatorProfileHeader::editPressed);
    connect(m_follow, &QAbstractButton::clicked, this, &CreatorProfileHeader::followPressed);
    layout->addLayout(actions);

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(s.rowGap);
    m_name = new QLabel;
    m_name->setObjectName(QStringLiteral("creator-profile-name"));
    m_name->setStyleSheet(creatorHeaderLabelCss(s.name));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_name->setMinimumWidth(0);
    m_tag = new QLabel;
    m_tag->setTextFormat(Qt::PlainText);
    m_tag->setStyleSheet(creatorHeaderLabelCss(s.small)
        + QStringLiteral("background: %1; border-radius: %2px; padding: 1px %3px; color: %4;")
              .arg(s.accentPale.name())
              .arg(s.tagRadius)
              .arg(s.tagPadding)
              .arg(s.accent.name()));
    nameRow->addWidget(m_name, 0);
    nameRow->addWidget(m_tag, 0);
    nameRow->addStretch(1);
    layout->addLayout(nameRow);

    m_badgeSlot = new QVBoxLayout;
    m_badgeSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_badgeSlot);

    m_intro = new QLabel;
    m_intro->setObjectName(QStringLiteral("creator-profile-intro"));
    m_intro->setTextFormat(Qt::PlainText);
    m_intro->setWordWrap(true);
    m_intro->setStyleSheet(creatorHeaderLabelCss(s.body));
    layout->addWidget(m_intro);

    m_stats = new QLabel;
    m_stats->setObjectName(QStringLiteral("creator-profile-stats"));
    m_stats->setTextFormat(Qt::RichText);
    layout->addWidget(m_stats);
    setContent({});
}

void CreatorProfileHeader::setBadge(QWidget *badge)
{
    while (QLayoutItem *item = m_badgeSlot->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (badge)
        m_badgeSlot->addWidget(badge, 0, Qt::AlignLeft);
}

void CreatorProfileHeader::setRelationshipMenu(QWidget *menu)
{
    if (m_relationshipMenu == menu)
        return;
    delete m_relationshipMenu;
    m_relationshipMenu = menu;
    if (menu) {
        menu->setParent(this);
        menu->show();
    }
    m_more->setVisible(m_content.showMore && !m_relationshipMenu);
    layoutBar();
}

void CreatorProfileHeader::setContent(const CreatorProfileHeaderContent &content)
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    m_content = content;
    m_name->setToolTip(content.displayName);
    elideName();
    m_tag->setText(content.interest);
    m_tag->setVisible(!content.interest.isEmpty());
    m_intro->setText(content.intro.isEmpty() ? QStringLiteral("这个 UP 主还没有填写简介") : content.intro);
    const auto stat = [&s](qint64 count, const QString &label) {
        return QStringLiteral("<span style=\"%1\">%2</span> <span style=\"%3\">%4</span>")
            .arg(creatorHeaderLabelCss(s.stat), CreatorDetailLabels::compactCount(count), creatorHeaderLabelCss(s.small),
                label);
    };
    const QString gap = QStringLiteral("&nbsp;").repeated(s.statGap / 4);
    m_stats->setText(stat(content.followerCount, QStringLiteral("粉丝")) + gap + stat(content.postCount, QStringLiteral("内容"))
        + gap + stat(content.likeCount, QStringLiteral("获赞")));

    m_community->setVisible(content.hasEntryCommunity);
    m_community->setText(content.enterCommunity ? QStringLiteral("进入社区") : QStringLiteral("加入社区"));
    m_community->setLook(content.enterCommunity ? CreatorPillButton::Look::outlined : CreatorPillButton::Look::filled);
    m_community->setBusy(!content.enterCommunity && content.joiningCommunity);
    m_community->updateGeometry();
    m_edit->setVisible(content.isOwner);
    m_follow->setVisible(!content.isOwner);
    m_follow->setFollowing(content.isFollowing);
    m_follow->setBusy(content.followSubmitting);
    // With a relationship menu the top bar shows only the menu.
    m_more->setVisible(content.showMore && !m_relationshipMenu);
    m_avatarPreview->setImageUrl(content.avatarUrl.trimmed());
    m_avatarPreview->setVisible(!content.avatarUrl.trimmed().isEmpty());
    m_requested.clear();
    update();
}

void CreatorProfileHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutBar();
    elideName();
}

void CreatorProfileHeader::elideName()
{
    // One line: what does not fit beside the tag ends in an ellipsis.
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    const int tag = m_content.interest.isEmpty() ? 0 : m_tag->sizeHint().width() + s.rowGap;
    const int room = std::max(width() - 2 * s.infoPadding - tag, 40);
    m_name->setText(QFontMetrics(s.name.font).elidedText(m_content.displayName, Qt::ElideRight, room));
}

void CreatorProfileHeader::layoutBar()
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    m_back->move(s.barMargin, s.barMargin);
    m_avatarPreview->setGeometry(avatarRect());
    m_avatarPreview->raise();
    m_more->move(width() - s.barMargin - s.roundButton, s.barMargin);
    if (m_relationshipMenu) {
        // Right-aligned where the more button sits, at the menu's own size.
        const QRect slot = m_more->geometry();
        m_relationshipMenu->move(slot.right() + 1 - m_relationshipMenu->width(),
            slot.center().y() - m_relationshipMenu->height() / 2);
        m_relationshipMenu->raise();
    }
}

QRect CreatorProfileHeader::avatarRect() const
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    return QRect(s.avatarLeft, s.coverHeight - s.avatarRise, s.avatarSize, s.avatarSize);
}

QImage CreatorProfileHeader::picture(const QString &url, QSize size) const
{
    const QString address = url.trimmed();
    if (address.isEmpty())
        return {};
    if (!m_loader)
        m_loader = ImageLoaderScope::loaderFor(this);
    if (!m_loader)
        return {};
    QImage image = m_loader->cached(address, size);
    if (!image.isNull() || m_requested.contains(address))
        return image;
    m_requested.insert(address);
    auto load = [](QPointer<ImageLoader> loader, QString wanted, QSize decode, QPointer<const QWidget> view) -> QCoro::Task<void> {
        try {
            auto loading = loader->load(wanted, decode);
            co_await std::move(loading);
        } catch (...) {
            // The default cover or the placeholder stays.
            co_return;
        }
        if (view)
            const_cast<QWidget *>(view.data())->update();
    };
    fireAndForget(load(m_loader, address, size, QPointer<const QWidget>(this)));
    return {};
}

void CreatorProfileHeader::paintEvent(QPaintEvent *)
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), s.card);

    const QRect cover(0, 0, width(), s.coverHeight);
    const QImage coverImage = picture(m_content.coverUrl, QSize(1600, 400));
    if (coverImage.isNull()) {
        QLinearGradient gradient(cover.topLeft(), cover.bottomRight());
        gradient.setColorAt(0, s.coverLight);
        gradient.setColorAt(0.5, s.coverSand);
        gradient.setColorAt(1, s.coverDark);
        painter.fillRect(cover, gradient);
    } else {
        const QSize scaled = coverImage.size().scaled(cover.size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(QPoint(cover.center().x() - scaled.width() / 2, cover.center().y() - scaled.height() / 2), scaled);
        painter.save();
        painter.setClipRect(cover);
        painter.drawImage(target, coverImage);
        painter.restore();
    }
    QLinearGradient shade(cover.topLeft(), cover.bottomLeft());
    shade.setColorAt(0, s.shadeTop);
    shade.setColorAt(0.5, Qt::transparent);
    shade.setColorAt(1, s.shadeBottom);
    painter.fillRect(cover, shade);

    const QRect avatar = avatarRect();
    const QRectF ring = QRectF(avatar).adjusted(-s.avatarRing, -s.avatarRing, s.avatarRing, s.avatarRing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.onCover);
    painter.drawEllipse(ring);
    QPainterPath clip;
    clip.addEllipse(QRectF(avatar));
    const QImage avatarImage = picture(m_content.avatarUrl, QSize(256, 256));
    if (avatarImage.isNull()) {
        painter.fillPath(clip, s.placeholder);
        NuvoIcons::paint(painter, NuvoIconShape::Person, QRectF(avatar).adjusted(14, 14, -14, -14), s.accent);
    } else {
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(QRectF(avatar), avatarImage);
        painter.restore();
    }
    const QPointF markCentre(avatar.right() - s.verifiedRadius / 2.0, avatar.bottom() - s.verifiedRadius / 2.0);
    painter.setBrush(s.verified);
    painter.setPen(QPen(s.onCover, 1.5));
    painter.drawEllipse(markCentre, s.verifiedRadius, s.verifiedRadius);
    const qreal inner = s.verifiedRadius * 0.6;
    NuvoIcons::paint(painter, NuvoIconShape::Check,
        QRectF(markCentre.x() - inner, markCentre.y() - inner, 2 * inner, 2 * inner), s.onCover);
}
