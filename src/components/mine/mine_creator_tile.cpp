/*
 * Shows one creator as a row with avatar, name, interest pill and counts, plus a button that
 * unfollows. A click on the button starts the unfollow() coroutine, which marks the tile busy,
 * awaits the callback supplied by the owner and restores the button. The tile does not remove
 * itself after success; that is up to the owner. A tap on the rest of the row emits tapped().
 */
#include "components/mine/mine_creator_tile.h"

#include "api/creator/creator_summary.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_spinner.h"
#include "components/mine/mine_collection_style.h"
#include "components/mine/mine_collection_text.h"
#include "components/mine/mine_pill.h"
#include "constants/theme/nuvo_button_sizing.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kCreatorAvatar = 56;
constexpr int kCreatorButtonMinWidth = 70;
constexpr int kCreatorSpinner = 14;

// Ends a failed unfollow started by a click: the button has already been restored, and the tile
// shows no message of its own.
void mineCreatorTileIgnore(std::exception_ptr) {}

} // namespace

MineCreatorTile::MineCreatorTile(const CreatorSummary &creator, Unfollow onUnfollow, QWidget *parent)
    : QWidget(parent)
    , m_unfollow(std::move(onUnfollow))
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    setObjectName(QStringLiteral("mine-creator-tile"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.groupRowPadding, s.groupRowPadding / 2, s.groupRowPadding, s.groupRowPadding / 2);
    row->setSpacing(s.groupTextGap);
    NuvoNetworkImageOptions imageOptions;
    imageOptions.fit = NuvoBoxFit::Cover;
    imageOptions.cacheWidth = kCreatorAvatar * 2;
    imageOptions.cacheHeight = kCreatorAvatar * 2;
    auto *avatar = new NuvoNetworkImage(imageOptions, this);
    avatar->setFixedSize(kCreatorAvatar, kCreatorAvatar);
    avatar->setUrl(creator.avatarUrl);
    row->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(s.groupLineGap);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(s.pillGap);
    auto *name = new NuvoLabel(creator.displayName, this);
    name->setObjectName(QStringLiteral("mine-creator-name"));
    // The display name is free text, so it must not be taken for markup. The counts below consist
    // of numbers and fixed words and need no such setting.
    name->setTextFormat(Qt::PlainText);
    name->setFont(s.groupName.font);
    nameRow->addWidget(name);
    nameRow->addWidget(new MinePill(interestLabel(creator), this));
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    auto *counts = new NuvoLabel(countsLine(creator), this);
    counts->setObjectName(QStringLiteral("mine-creator-counts"));
    counts->setFont(s.groupMeta.font);
    counts->setStyleSheet(QStringLiteral("color: %1;").arg(s.secondaryText.name()));
    texts->addWidget(counts);
    row->addLayout(texts, 1);

    m_button = new QPushButton(QStringLiteral("已关注"), this);
    m_button->setObjectName(QStringLiteral("mine-creator-unfollow"));
    const NuvoButtonSizing sizing = NuvoTheme::followButtonSizing(kCreatorButtonMinWidth);
    sizing.applyTo(m_button);
    // A radius of half the minimum height rounds the ends fully; integer division drops an odd
    // pixel.
    m_button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                                           " font-weight: 600; padding: 0 12px; }")
                                .arg(s.lightGreen.name(), s.accent.name())
                                .arg(sizing.minimumSize().height() / 2));
    // The spinner is a child of the button but in no layout, so setBusy() has to position it.
    m_spinner = new NuvoSpinner(kCreatorSpinner, 2, s.accent, m_button);
    m_spinner->hide();
    row->addWidget(m_button);
    // The coroutine rethrows its failure, and a click has nobody awaiting it, so the handler is
    // needed here.
    connect(m_button, &QPushButton::clicked, this, [this] { fireAndForget(this->unfollow(), mineCreatorTileIgnore); });
}

// Followers are compacted and works are written out: 12345 of both gives "1.2万 粉丝  ·  12345 作品".
QString MineCreatorTile::countsLine(const CreatorSummary &creator)
{
    return MineCollectionText::compactCount(creator.followerCount) + QStringLiteral(" 粉丝  ·  ")
        + QString::number(creator.postCount) + QStringLiteral(" 作品");
}

// Shows the first interest in the list, or a fixed placeholder when there is none, so the pill is
// never built from a missing entry.
QString MineCreatorTile::interestLabel(const CreatorSummary &creator)
{
    return creator.mainInterests.isEmpty() ? QStringLiteral("待补齐") : creator.mainInterests.first().name;
}

// Switches the flag, the button and the spinner together. The flag is what unfollow() checks, so
// the three must not be set separately.
void MineCreatorTile::setBusy(bool busy)
{
    m_busy = busy;
    m_button->setEnabled(!busy);
    m_button->setText(busy ? QString() : QStringLiteral("已关注"));
    m_spinner->setVisible(busy);
    if (busy)
        m_spinner->move((m_button->width() - m_spinner->width()) / 2, (m_button->height() - m_spinner->height()) / 2);
}

QCoro::Task<void> MineCreatorTile::unfollow()
{
    // A second call during a running request returns at once, as does a tile without a callback.
    if (m_busy || !m_unfollow)
        co_return;
    const QPointer<MineCreatorTile> self(this);
    setBusy(true);
    // The failure is stored first so that the button is restored on both paths, and then thrown on
    // to whoever awaits this.
    std::exception_ptr failure;
    try {
        // A local copy lives in the coroutine's frame, so the function survives even if the tile
        // is destroyed during the wait.
        const auto unfollow = m_unfollow;
        co_await unfollow();
    } catch (...) {
        failure = std::current_exception();
    }
    // The tile may be gone after the wait, so from here on members are reached through the guarded
    // pointer alone.
    if (self)
        self->setBusy(false);
    if (failure)
        std::rethrow_exception(failure);
}

void MineCreatorTile::mouseReleaseEvent(QMouseEvent *event)
{
    // An enabled button handles its own left clicks, so unfollowing does not also open the
    // creator.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QWidget::mouseReleaseEvent(event);
}
