/*
 * Shows a wrapping message on a tinted rounded background, with an optional button that asks for a
 * reload. The notice does no loading and does not hide itself: a click is passed on as
 * retryRequested, and the owner decides what follows.
 */
#include "components/mine/mine_page_notice.h"

#include "components/common/nuvo_label.h"
#include "components/mine/mine_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

MinePageNotice::MinePageNotice(const QString &message, bool offersRetry, const QString &key, QWidget *parent)
    : QWidget(parent)
{
    const MineStyle &s = MineStyle::standard();
    setObjectName(key);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.home.cardPadding, s.home.cardPadding / 2, s.home.cardPadding / 2, s.home.cardPadding / 2);
    m_message = new NuvoLabel(message, this);
    m_message->setWordWrap(true);
    m_message->setFont(s.home.body.font);
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(s.muted.name()));
    // The stretch factor gives the message the free width, so the button stays at the right end.
    row->addWidget(m_message, 1);
    // Without an offer m_retry stays null, so callers of retryButton() must check the result.
    if (offersRetry) {
        m_retry = new QPushButton(QStringLiteral("重新加载"), this);
        NuvoTheme::setButtonKind(m_retry, NuvoButtonKind::Text);
        connect(m_retry, &QPushButton::clicked, this, &MinePageNotice::retryRequested);
        row->addWidget(m_retry);
    }
}

void MinePageNotice::paintEvent(QPaintEvent *)
{
    const MineStyle &s = MineStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(nuvoWithAlpha(s.brand, s.noticeTint));
    painter.drawRoundedRect(rect(), s.cardRadius, s.cardRadius);
}
