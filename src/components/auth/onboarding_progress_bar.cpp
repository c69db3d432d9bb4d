/*
 * Places two painted segments side by side and fixes its own size to fit them exactly. Which
 * segments count as reached is settled in the constructor, so showing another step takes a new
 * bar.
 */
#include "components/auth/onboarding_progress_bar.h"

#include "components/auth/auth_style.h"

#include <QPainter>

namespace {

// One rounded segment, named "onboarding-progress-step-k" so the step it stands for can be found.
class ProgressSegment final : public QWidget {
public:
    ProgressSegment(int k, bool reached, QWidget *parent)
        : QWidget(parent)
        , m_reached(reached)
    {
        setObjectName(QStringLiteral("onboarding-progress-step-%1").arg(k));
        // Painting goes by m_reached; the property only makes the state readable from outside, and
        // changing it later does not recolour the segment.
        setProperty("reached", reached);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AuthStyle &style = AuthStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_reached ? style.brand : style.progressTrack);
        // Half the height as radius turns the ends into half circles: 2 for a height of 4.
        const qreal radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }

private:
    bool m_reached;
};

} // namespace

OnboardingProgressBar::OnboardingProgressBar(int step, QWidget *parent)
    : QWidget(parent)
    , m_step(step)
{
    setObjectName(QStringLiteral("onboarding-progress"));
    setFixedSize(sizeHint());
    const AuthStyle &style = AuthStyle::standard();
    for (int k = 1; k <= 2; ++k) {
        // Step 1 colours only the first segment, step 2 both. With widths of 36 and a gap of 4
        // they start at 0 and 40.
        auto *segment = new ProgressSegment(k, k <= m_step, this);
        segment->setGeometry((k - 1) * (style.progressSegmentWidth + style.progressGap), 0,
            style.progressSegmentWidth, style.progressSegmentHeight);
    }
}

QSize OnboardingProgressBar::sizeHint() const
{
    const AuthStyle &style = AuthStyle::standard();
    // The gap counts once, as it lies only between the segments: 2 * 36 + 4 gives 76.
    return QSize(2 * style.progressSegmentWidth + style.progressGap, style.progressSegmentHeight);
}
