/*
 * Draws the top of a creator's homepage and turns its button presses into signals. setContent is
 * the entry for data: it stores the content, rebuilds the views tied to a user's member decoration
 * when the user changes, then updates labels, buttons and avatar. The constructor builds the fixed
 * widgets and ends with an empty setContent, so the decoration views exist from the start. The
 * cover is painted, not held in a widget: paintEvent asks picture for the image, and a finished
 * load asks for another paint. The top bar and the avatar lie outside the layouts and are placed
 * by layoutBar.
 */
#include "components/creator/creator_profile_header.h"

#include "async/fire_and_forget.h"
#include "components/common/anchored_action_menu.h"
#include "components/common/image_loader_scope.h"
#include "components/common/navigation_back.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_image_preview.h"
#include "components/common/nuvo_label.h"
#include "components/creator/creator_detail_labels.h"
#include "components/creator/creator_detail_style.h"
#include "components/creator/creator_pill_button.h"
#include "components/creator/creator_profile_action_row.h"
#include "components/creator/creator_profile_avatar.h"
#include "components/membership/membership_avatar_decoration.h"
#include "components/membership/membership_profile_badge.h"
#include "components/membership/membership_profile_surface.h"
#include "components/post/post_follow_button.h"
#include "platform/images/image_loader.h"
#include "viewmodels/creator/creator_detail_view_state.h"
#include "viewmodels/membership/membership_decoration_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives bare declarations without a selector, because the same text serves as a label's style
// sheet and as the inline style of the spans in the counts. The style's font must be sized in
// pixels: QFont::pixelSize returns -1 for one sized in points.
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
    button->setToolTip(nuvoPlainToolTip(tip));
    button->setCursor(Qt::PointingHandCursor);
    // Half the side as corner radius gives a circle: a button of 40 pixels gets 20.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; background: %2; }")
                              .arg(s.roundButton / 2)
                              .arg(s.roundButtonFill.name(QColor::HexArgb)));
    return button;
}

// The amber verified mark at the avatar's lower right, in the avatar's coordinates.
QLabel *creatorVerificationMark()
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    const int side = 2 * s.verifiedRadius;
    const qreal ratio = 2.0;
    // Drawn at twice the logical size to stay sharp on dense screens. With the ratio set before
    // painting, the coordinates below are logical: a radius of 10 gives a side of 20, a pixmap of
    // 40 by 40 and a check mark inset by 4.4.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap holds undefined pixels, and the corners outside the circle must stay clear.
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(s.verified);
        painter.setPen(QPen(s.onCover, 1.5));
        // The inset is half the pen's width, so the outline is not cut off at the pixmap's edge.
        painter.drawEllipse(QRectF(0.75, 0.75, side - 1.5, side - 1.5));
        const qreal inset = side * 0.22;
        NuvoIcons::paint(painter, NuvoIconShape::Check, QRectF(inset, inset, side - 2 * inset, side - 2 * inset), s.onCover);
    }
    auto *mark = new NuvoLabel;
    mark->setObjectName(QStringLiteral("creator-avatar-verification"));
    mark->setPixmap(pixmap);
    // Clicks pass through to what lies beneath, so the mark leaves no dead corner on the clickable
    // avatar.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    // For an avatar of 100 and a side of 20 this is the square at 80, 80. The label has no parent
    // yet, so the caller must pass it on to an owner.
    mark->setGeometry(s.avatarSize - side, s.avatarSize - side, side, side);
    return mark;
}

} // namespace

CreatorProfileHeaderContent CreatorProfileHeaderContent::of(
    const CreatorDetailViewState &state, bool isOwner, bool joiningCommunity, bool canShare)
{
    const CreatorDetail &detail = state.detail;
    const CreatorSummary &summary = detail.summary;
    CreatorProfileHeaderContent content;
    content.displayName = summary.displayName;
    content.avatarUrl = summary.avatarUrl;
    content.coverUrl = summary.coverUrl;
    content.intro = summary.intro;
    // first() must not be called on an empty list.
    content.interest = summary.mainInterests.isEmpty() ? QString() : summary.mainInterests.first().name;
    // A missing user id becomes 0, which wearDecorationOf handles like any other id.
    content.userId = detail.userId.value_or(0);
    content.followerCount = summary.followerCount;
    content.postCount = summary.postCount;
    content.likeCount = summary.likeCount;
    // For an owner without an entry community enterCommunity is still set; this flag is what hides
    // the button then.
    content.hasEntryCommunity = detail.entryCommunity.has_value();
    // The owner enters the community also before joining it.
    content.enterCommunity = isOwner || (detail.entryCommunity && detail.entryCommunity->isJoined);
    content.isOwner = isOwner;
    content.isFollowing = summary.isFollowing;
    content.followSubmitting = state.followSubmitting;
    content.joiningCommunity = joiningCommunity;
    content.canShare = canShare;
    return content;
}

CreatorProfileHeader::CreatorProfileHeader(MembershipDecorationSource decorations, QWidget *parent)
    : QWidget(parent)
    , m_decorations(decorations)
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    setObjectName(QStringLiteral("creator-profile-header"));
    m_back = creatorRoundButton(NuvoIcons::icon(NuvoIconShape::ChevronLeft, s.onCover, s.roundIcon), QStringLiteral("返回"), this);
    m_back->setObjectName(QStringLiteral("creator-profile-back"));
    m_more = creatorRoundButton(NuvoIcons::icon(NuvoIconShape::More, s.onCover, s.roundIcon), QStringLiteral("更多"), this);
    m_more->setObjectName(QStringLiteral("creator-profile-more"));
    m_more->hide();
    connect(m_back, &QToolButton::clicked, this, &CreatorProfileHeader::backPressed);
    // The back keys and the mouse's back button press it, so the page goes back its own way.
    NavigationBack::markButton(m_back);
    connect(m_more, &QToolButton::clicked, this, &CreatorProfileHeader::openMoreMenu);

    m_layout = new QVBoxLayout(this);
    // The top margin keeps the cover's area free for paintEvent. The layout itself holds just the
    // surface that wearDecorationOf adds.
    m_layout->setContentsMargins(0, s.coverHeight, 0, 0);
    m_layout->setSpacing(0);

    // Has no parent until wearDecorationOf puts it into the first surface, at the end of this
    // constructor.
    m_info = new QWidget;
    auto *layout = new QVBoxLayout(m_info);
    layout->setContentsMargins(s.infoPadding, s.infoSpacing, s.infoPadding, s.infoPadding);
    layout->setSpacing(s.infoSpacing);

    auto *actions = new CreatorProfileActionRow;
    m_community = new CreatorPillButton(QStringLiteral("加入社区"));
    m_edit = new CreatorPillButton(QStringLiteral("编辑主页"));
    m_edit->setObjectName(QStringLiteral("creator-homepage-owner-edit"));
    m_follow = new PostFollowButton;
    m_follow->setMinimumWidth(s.pillMinWidth);
    actions->addButton(m_community);
    actions->addButton(m_edit);
    actions->addButton(m_follow);
    connect(m_community, &QAbstractButton::clicked, this, &CreatorProfileHeader::communityPressed);
    connect(m_edit, &QAbstractButton::clicked, this, &CreatorProfileHeader::editPressed);
    connect(m_follow, &QAbstractButton::clicked, this, &CreatorProfileHeader::followPressed);
    layout->addWidget(actions);

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(s.rowGap);
    m_name = new NuvoLabel;
    m_name->setObjectName(QStringLiteral("creator-profile-name"));
    m_name->setStyleSheet(creatorHeaderLabelCss(s.name));
    // The name, tag and introduction are the creator's own text; as plain text, angle brackets in
    // them show as typed instead of being read as markup.
    m_name->setTextFormat(Qt::PlainText);
    // Maximum keeps the label from growing past its text, so the tag follows right after the name
    // and the stretch takes the rest.
    m_name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_name->setMinimumWidth(0);
    m_tag = new NuvoLabel;
    m_tag->setObjectName(QStringLiteral("creator-profile-tag"));
    m_tag->setTextFormat(Qt::PlainText);
    // The appended colour comes after the one from the small style and therefore wins.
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

    m_intro = new NuvoLabel;
    m_intro->setObjectName(QStringLiteral("creator-profile-intro"));
    m_intro->setTextFormat(Qt::PlainText);
    m_intro->setWordWrap(true);
    m_intro->setStyleSheet(creatorHeaderLabelCss(s.body));
    layout->addWidget(m_intro);

    m_stats = new NuvoLabel;
    m_stats->setObjectName(QStringLiteral("creator-profile-stats"));
    // This label takes markup; its text is built in setContent from counts and fixed words, not
    // from the creator's text.
    nuvoUseOwnMarkup(m_stats);
    layout->addWidget(m_stats);
    // Must stay last: it touches the labels and buttons made above and creates the surface, badge
    // and avatar, which later calls use without a null check.
    setContent({});
}

// Deletes the surface, badge and avatar decoration of the previous user and builds new ones, so
// pointers taken from surface(), badge() or avatarDecoration() are stale after a change of user.
// m_content must already hold the new content, since the avatar's URL is read from it.
void CreatorProfileHeader::wearDecorationOf(qint64 userId)
{
    // An empty optional equals no id, so the first call goes on even for user 0.
    if (m_decoratedUser == userId)
        return;
    m_decoratedUser = userId;
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    // The decoration views follow one user each: a new user gets new views around the same content.
    const std::shared_ptr<MembershipDecorationState> decoration = m_decorations.forUser(userId);
    MembershipProfileSurface *old = m_surface;
    if (old) {
        m_layout->removeWidget(old);
        // As a child of the old surface, the info block would be deleted together with it, labels
        // and buttons included.
        m_info->setParent(nullptr);
    }
    m_surface = new MembershipProfileSurface(decoration, m_info);
    m_layout->addWidget(m_surface);
    delete old;
    // Re-parented views show only later by themselves; the header is drawn complete at once.
    m_info->show();
    m_surface->show();

    // Deleting a widget also takes it out of its layout; on the first call the pointer is null and
    // nothing happens.
    delete m_badge;
    m_badge = new MembershipProfileBadge(decoration);
    m_badgeSlot->addWidget(m_badge, 0, Qt::AlignLeft);
    m_badge->show();

    delete m_decoration;
    m_avatar = new CreatorProfileAvatar;
    m_avatar->setUrl(m_content.avatarUrl);
    // A click on the avatar shows it full screen.
    m_avatarPreview = new NuvoImagePreview(m_avatar, m_content.avatarUrl.trimmed());
    m_avatarPreview->setObjectName(QStringLiteral("creator-profile-avatar"));
    m_avatarPreview->resize(s.avatarSize, s.avatarSize);
    m_decoration = new MembershipAvatarDecoration(
        decoration, s.avatarSize, m_avatarPreview, creatorVerificationMark(), false, this);
    m_decoration->show();
    // The new decoration is in no layout and would stay in the top left corner until the next
    // resize.
    layoutBar();
}

void CreatorProfileHeader::setRelationshipMenu(QWidget *menu)
{
    // Without this check, passing the same menu again would delete it and then use it.
    if (m_relationshipMenu == menu)
        return;
    delete m_relationshipMenu;
    m_relationshipMenu = menu;
    if (menu) {
        // setParent hides a widget, hence the show after it.
        menu->setParent(this);
        menu->show();
    }
    // The same condition stands in setContent; the two must agree. Passing null as menu brings the
    // button back if sharing is allowed.
    m_more->setVisible(m_content.canShare && !m_relationshipMenu);
    layoutBar();
}

void CreatorProfileHeader::setContent(const CreatorProfileHeaderContent &content)
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    // Compared before m_content is overwritten, so that unchanged bytes are not decoded again.
    // m_decoratedUser is empty only during the constructor's call.
    const bool newCover = content.coverBytes != m_content.coverBytes || !m_decoratedUser;
    // wearDecorationOf and elideName read m_content, so it is replaced before they run.
    m_content = content;
    // Bytes that cannot be decoded give a null image, and cover() then falls back to the URL.
    if (newCover)
        m_coverBytesImage = content.coverBytes ? QImage::fromData(*content.coverBytes) : QImage();
    wearDecorationOf(content.userId);
    // Carries the whole name, as the label may show it shortened.
    m_name->setToolTip(nuvoPlainToolTip(content.displayName));
    elideName();
    m_tag->setText(content.interest);
    m_tag->setVisible(!content.interest.isEmpty());
    m_intro->setText(content.intro.isEmpty() ? QStringLiteral("这个 UP 主还没有填写简介") : content.intro);
    const auto stat = [&s](qint64 count, const QString &label) {
        // The arg call with several strings replaces them in one pass, so a percent sign in an
        // inserted text is not taken for a placeholder.
        return QStringLiteral("<span style=\"%1\">%2</span> <span style=\"%3\">%4</span>")
            .arg(creatorHeaderLabelCss(s.stat), CreatorDetailLabels::compactCount(count), creatorHeaderLabelCss(s.small),
                label);
    };
    // Counts a space as about four pixels: a gap of 16 gives four. Ordinary spaces would collapse
    // into one in rich text.
    const QString gap = QStringLiteral("&nbsp;").repeated(s.statGap / 4);
    m_stats->setText(stat(content.followerCount, QStringLiteral("粉丝")) + gap + stat(content.postCount, QStringLiteral("内容"))
        + gap + stat(content.likeCount, QStringLiteral("获赞")));

    m_community->setVisible(content.hasEntryCommunity);
    m_community->setText(content.enterCommunity ? QStringLiteral("进入社区") : QStringLiteral("加入社区"));
    m_community->setLook(content.enterCommunity ? CreatorPillButton::Look::outlined : CreatorPillButton::Look::filled);
    // Busy belongs to joining only; once the community can be entered, a join still marked as
    // running no longer shows.
    m_community->setBusy(!content.enterCommunity && content.joiningCommunity);
    m_community->updateGeometry();
    m_edit->setVisible(content.isOwner);
    m_follow->setVisible(!content.isOwner);
    m_follow->setFollowing(content.isFollowing);
    m_follow->setBusy(content.followSubmitting);
    // With a relationship menu the top bar shows only the menu.
    m_more->setVisible(content.canShare && !m_relationshipMenu);
    // wearDecorationOf returns early for an unchanged user, so a new picture of the same user
    // reaches the avatar only here.
    m_avatar->setUrl(content.avatarUrl);
    m_avatarPreview->setImageUrl(content.avatarUrl.trimmed());
    // Without a picture there is nothing to show full screen.
    m_avatarPreview->setEnabled(!content.avatarUrl.trimmed().isEmpty());
    m_avatarPreview->setCursor(m_avatarPreview->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Lets the next paint ask again for a cover whose load failed.
    m_requested.clear();
    update();
}

void CreatorProfileHeader::openMoreMenu()
{
    // Ignores a second click while the menu is open; the flag is cleared when the choice arrives.
    if (m_menuOpen)
        return;
    m_menuOpen = true;
    const QPointer<CreatorProfileHeader> self(this);
    // The lambda captures nothing, because the coroutine outlives this function and the lambda
    // object with its captures. Parameters are kept in the coroutine's own frame.
    auto choose = [](QPointer<CreatorProfileHeader> header) -> QCoro::Task<void> {
        const CreatorDetailStyle &s = CreatorDetailStyle::standard();
        QList<AnchoredActionMenuEntry<bool>> entries { { true, NuvoIcons::icon(NuvoIconShape::Share, s.accent, s.roundIcon),
            QStringLiteral("分享主页"), QStringLiteral("creator-profile-share") } };
        auto choosing = showAnchoredActionMenu<bool>(header->m_more, entries, QStringLiteral("creator-profile-more-menu"));
        const std::optional<bool> chosen = co_await std::move(choosing);
        // The header may have been deleted while the menu was open.
        if (!header)
            co_return;
        header->m_menuOpen = false;
        // Closing without a choice gives an empty optional, read as false. The choice is also
        // dropped if the more button was hidden meanwhile, for example by a relationship menu.
        if (chosen.value_or(false) && header->m_more->isVisible())
            Q_EMIT header->sharePressed();
    };
    fireAndForget(choose(self));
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
    // With a width of 400, a padding of 16 and 60 for the tag, the name gets 308 pixels. The floor
    // of 40 keeps the room positive in a very narrow header.
    const int room = std::max(width() - 2 * s.infoPadding - tag, 40);
    // Shortened from the full name, not from the label's text, so a wider header brings the rest
    // back.
    m_name->setText(QFontMetrics(s.name.font).elidedText(m_content.displayName, Qt::ElideRight, room));
}

void CreatorProfileHeader::layoutBar()
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    m_back->move(s.barMargin, s.barMargin);
    m_more->move(width() - s.barMargin - s.roundButton, s.barMargin);
    if (m_relationshipMenu) {
        // Right-aligned where the more button sits, at the menu's own size.
        const QRect slot = m_more->geometry();
        // QRect::right() is one less than the true edge: a slot at 340 with width 40 ends at 380,
        // so a menu 100 wide starts at 280.
        m_relationshipMenu->move(slot.right() + 1 - m_relationshipMenu->width(),
            slot.center().y() - m_relationshipMenu->height() / 2);
        m_relationshipMenu->raise();
    }
    if (m_decoration) {
        // Over the boundary of cover and info block; raising it lifts its frame and mark above it too.
        m_decoration->move(avatarRect().topLeft());
        m_decoration->raise();
    }
}

QRect CreatorProfileHeader::avatarRect() const
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    // With a cover of 200 and a rise of 50, the avatar's top is at 150.
    return QRect(s.avatarLeft, s.coverHeight - s.avatarRise, s.avatarSize, s.avatarSize);
}

// Tells which source is chosen, not what has arrived: network is also returned while the picture
// loads or after it failed, when paintEvent draws the gradient.
CreatorProfileHeader::Cover CreatorProfileHeader::cover() const
{
    if (!m_coverBytesImage.isNull())
        return Cover::bytes;
    return m_content.coverUrl.trimmed().isEmpty() ? Cover::gradient : Cover::network;
}

// Returns the cached picture or, failing that, starts a load and returns a null image at once,
// since it runs inside paintEvent. The paint after the load then finds the picture in the cache.
QImage CreatorProfileHeader::picture(const QString &url, QSize size) const
{
    const QString address = url.trimmed();
    if (address.isEmpty())
        return {};
    // Looked up on first use, and again if the loader has been deleted since.
    if (!m_loader)
        m_loader = ImageLoaderScope::loaderFor(this);
    if (!m_loader)
        return {};
    QImage image = m_loader->cached(address, size);
    if (!image.isNull() || m_requested.contains(address))
        return image;
    // Marked before the load starts, or each repaint would start another. The mark carries no
    // size, so a second size of the same address would not be loaded until setContent clears the
    // set.
    m_requested.insert(address);
    auto load = [](QPointer<ImageLoader> loader, QString wanted, QSize decode, QPointer<const QWidget> view) -> QCoro::Task<void> {
        try {
            auto loading = loader->load(wanted, decode);
            co_await std::move(loading);
        } catch (...) {
            // The default cover stays.
            co_return;
        }
        // The load can outlive the header. The cast is needed because picture is const and so
        // passes on a const view.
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
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), s.card);

    const QRect coverBox(0, 0, width(), s.coverHeight);
    // Bytes win over the URL, so no load starts while they are shown.
    const QImage coverImage = this->cover() == Cover::bytes ? m_coverBytesImage : picture(m_content.coverUrl, QSize(1600, 400));
    if (coverImage.isNull()) {
        QLinearGradient gradient(coverBox.topLeft(), coverBox.bottomRight());
        gradient.setColorAt(0, s.coverLight);
        gradient.setColorAt(0.5, s.coverSand);
        gradient.setColorAt(1, s.coverDark);
        painter.fillRect(coverBox, gradient);
    } else {
        // Fills the box and centres the overflow: in a box of 800 by 200, a picture of 1600 by
        // 1200 becomes 800 by 600, with about 200 pixels lost above and below.
        const QSize scaled = coverImage.size().scaled(coverBox.size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(QPoint(coverBox.center().x() - scaled.width() / 2, coverBox.center().y() - scaled.height() / 2), scaled);
        painter.save();
        // Without the clip, a tall picture would run down over the card colour below the cover.
        painter.setClipRect(coverBox);
        painter.drawImage(target, coverImage);
        painter.restore();
    }
    // Lies over picture and gradient alike, fading out at half height and in again towards the
    // bottom.
    QLinearGradient shade(coverBox.topLeft(), coverBox.bottomLeft());
    shade.setColorAt(0, s.shadeTop);
    shade.setColorAt(0.5, Qt::transparent);
    shade.setColorAt(1, s.shadeBottom);
    painter.fillRect(coverBox, shade);
}
