/*
 * Builds a one-row notice from an icon, a wrapping message and a retry button, and paints its own
 * rounded background. It does no refreshing itself: a click leaves as retryRequested, and the
 * owner supplies the text and the visibility.
 */
#include "pages/home/home_refresh_notice.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

HomeRefreshNotice::HomeRefreshNotice(QWidget *parent)
    : QWidget(parent)
{
    const NuvoTheme theme = NuvoTheme::light();
    const NuvoColorTokens &c = theme.colors();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 6, 6);
    layout->setSpacing(8);
    auto *icon = new NuvoLabel(this);
    icon->setPixmap(NuvoIcons::icon(NuvoIconShape::Info, c.accent, 18).pixmap(18, 18));
    layout->addWidget(icon);
    m_message = new NuvoLabel(this);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(c.muted.name()));
    // The stretch of 1 gives the message the spare width, so long text wraps there while icon and
    // button keep their size.
    layout->addWidget(m_message, 1);
    m_retry = new QPushButton(QStringLiteral("重试"), this);
    NuvoTheme::setButtonKind(m_retry, NuvoButtonKind::Text);
    m_retry->setCursor(Qt::PointingHandCursor);
    connect(m_retry, &QPushButton::clicked, this, &HomeRefreshNotice::retryRequested);
    layout->addWidget(m_retry);
}

void HomeRefreshNotice::setMessage(const QString &message)
{
    m_message->setText(message);
}

// The fill is drawn by hand with a corner radius of 16. The child widgets paint after their
// parent, so they appear on top of it.
void HomeRefreshNotice::paintEvent(QPaintEvent *)
{
    const NuvoTheme theme = NuvoTheme::light();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(path, theme.colors().accentPale);
}
