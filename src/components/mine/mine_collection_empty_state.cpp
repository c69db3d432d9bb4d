/*
 * Builds the centred placeholder for a collection with nothing to show, in a plain form and in a
 * failure form with a retry button. The constructor sets the icon, title and message between two
 * stretches and then fills them through setTexts(), so first and later contents take the same
 * path. withRetry() adds its button to that same column, and the error state is the plain widget
 * with a fixed icon and message, passed through withRetry().
 */
#include "components/mine/mine_collection_empty_state.h"

#include "components/common/nuvo_label.h"
#include "components/mine/mine_collection_style.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPixmap mineEmptyIconDisc(NuvoIconShape shape)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    const int disc = s.emptyIconDisc;
    // Twice the logical size at a pixel ratio of 2: a disc of 50 gets a 100 px bitmap but is still
    // drawn in coordinates 0 to 50. The ratio has to be set before the painter opens, or the disc
    // would fill only a quarter of the bitmap.
    QPixmap pixmap(disc * 2, disc * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.lightGreen);
    painter.drawEllipse(QRectF(0, 0, disc, disc));
    const qreal icon = s.emptyIconSize;
    NuvoIcons::paint(painter, shape, QRectF((disc - icon) / 2, (disc - icon) / 2, icon, icon), s.accent);
    return pixmap;
}

} // namespace

MineCollectionEmptyState::MineCollectionEmptyState(
    NuvoIconShape icon, const QString &title, const QString &message, QWidget *parent)
    : QWidget(parent)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    setObjectName(QStringLiteral("collection-empty-state"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(s.emptyMargin, 0, s.emptyMargin, 0);
    layout->setSpacing(s.emptySpacing);
    layout->addStretch(1);
    m_icon = new NuvoLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_title = new NuvoLabel(this);
    m_title->setObjectName(QStringLiteral("collection-empty-title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setStyleSheet(s.emptyTitle.styleSheet());
    layout->addWidget(m_title);
    m_message = new NuvoLabel(this);
    m_message->setObjectName(QStringLiteral("collection-empty-message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(s.emptyMessage.styleSheet());
    layout->addWidget(m_message);
    layout->addStretch(1);
    setTexts(icon, title, message);
}

void MineCollectionEmptyState::setTexts(NuvoIconShape icon, const QString &title, const QString &message)
{
    m_icon->setPixmap(mineEmptyIconDisc(icon));
    m_title->setText(title);
    m_message->setText(message);
}

MineCollectionEmptyState *MineCollectionEmptyState::withRetry(std::function<void()> retry)
{
    // A later call keeps the first button and its callback; the new callback is dropped.
    if (m_retry)
        return this;
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    m_retry = new QPushButton(QStringLiteral("重新加载"), this);
    m_retry->setObjectName(QStringLiteral("collection-retry"));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setFixedSize(s.retryButtonWidth, s.retryButtonHeight);
    m_retry->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                                          " font-weight: 600; }")
                               .arg(s.accent.name(), s.rowBackground.name())
                               .arg(s.retryButtonHeight / 2));
    // The cast relies on the constructor installing a QVBoxLayout. That column holds five items
    // (stretch, icon, title, message, stretch), so the button goes in at index 4.
    auto *column = static_cast<QVBoxLayout *>(layout());
    // Before the closing stretch, so the state and the button stay centred together.
    column->insertWidget(column->count() - 1, m_retry, 0, Qt::AlignHCenter);
    // The callback lives in the connection, which ends with the button or this widget. An empty
    // one makes the click do nothing.
    connect(m_retry, &QPushButton::clicked, this, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
    return this;
}

QString MineCollectionEmptyState::title() const
{
    return m_title->text();
}

QString MineCollectionEmptyState::message() const
{
    return m_message->text();
}

MineCollectionEmptyState *MineCollectionErrorState::create(
    const QString &title, std::function<void()> retry, QWidget *parent)
{
    auto *state = new MineCollectionEmptyState(NuvoIconShape::CloudOff, title, kMessage, parent);
    // Replaces the name the constructor gave, so a lookup by object name tells the error state
    // from the empty one.
    state->setObjectName(QStringLiteral("collection-error-state"));
    return state->withRetry(std::move(retry));
}
