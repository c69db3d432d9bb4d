#include "components/auth/onboarding_progress_bar.h"

#include "components/auth/auth_style.h"

#include <QPainter>

OnboardingProgressBar::OnboardingProgressBar(int step, QWidget *parent)
    : QWidget(parent)
    , m_step(step)
{
    setObjectName(QStringLiteral("onboarding-progress"));
    setFixedSize(sizeHint());
}

QSize OnboardingProgressBar::sizeHint() const
{
    const AuthStyle &style = AuthStyle::standard();
    return QSize(2 * style.progressSegmentWidth + style.progressGap, style.progressSegmentHeight);
}

void OnboardingProgressBar::paintEvent(QPaintEvent *)
{
    const AuthStyle &style = AuthStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal radius = style.progressSegmentHeight / 2.0;
    for (int k = 1; k <= 2; ++k) {
        painter.setBrush(k <= m_step ? style.brand : style.progressTrack);
        const QRectF box((k - 1) * (style.progressSegmentWidth + style.progressGap), 0, style.progressSegmentWidth,
            style.progressSegmentHeight);
        painter.drawRoundedRect(box, radius, radius);
    }
}
