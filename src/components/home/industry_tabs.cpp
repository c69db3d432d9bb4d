/*
 * Lays out a row of checkable chips in a scroll area without visible scroll bars and brings the
 * selected one towards the middle. setContent() stores labels and selection, then either rebuilds
 * the chips or just updates their checked state, and queues a scroll when something changed. A
 * click leaves the stored selection alone: it is announced through selected(), and the highlight
 * moves when setContent() is called with the new index. Scroll requests are merged and run from
 * the event loop.
 */
#include "components/home/industry_tabs.h"

#include "components/common/stable_tab_label.h"
#include "components/home/home_style.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace {

// One category chip: a stadium, its label measured in bold so selecting it does not change its width.
class IndustryChipButton final : public QAbstractButton {
public:
    IndustryChipButton(const QString &label, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(label);
    }

    // Adds 8 px to the style's padding on both sides: a bold label 30 px wide gives 30 + 2 × (8 +
    // 8) = 62, at a height of 48. A label narrower than the wide-character floor takes the floor
    // instead.
    [[nodiscard]] QSize sizeHint() const override
    {
        const HomeStyle &style = HomeStyle::standard();
        QFont bold = style.chipSelected.font;
        const int textWidth = QFontMetrics(bold).horizontalAdvance(text());
        const int label = std::max(textWidth, qCeil(StableTabLabel::wideCharacterFloor(text(), style.chipBaseFontSize)));
        return { label + 2 * (style.chipHorizontalPadding + 8), style.chipTouchHeight };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const HomeStyle &style = HomeStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal visual = style.chipVisualHeight;
        // The chip is painted lower than its clickable area: at height 48 the box starts at (48 -
        // 32) / 2 + 0.5 = 8.5 and is 31 high. The half pixel lets the 1 px outline cover whole
        // pixels instead of blurring over two.
        const QRectF box(0.5, (height() - visual) / 2 + 0.5, width() - 1, visual - 1);
        QPainterPath path;
        path.addRoundedRect(box, box.height() / 2, box.height() / 2);
        const bool on = isChecked();
        painter.fillPath(path, on ? style.chipSelectedFill : style.chipUnselectedFill);
        painter.setPen(QPen(on ? style.chipSelectedFill : style.chipUnselectedBorder, 1));
        painter.drawPath(path);
        const NuvoTextStyle &text = on ? style.chipSelected : style.chipUnselected;
        painter.setFont(text.font);
        painter.setPen(text.color);
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, this->text());
        if (hasFocus()) {
            painter.setPen(QPen(style.chipSelectedFill, 1, Qt::DotLine));
            painter.drawPath(path);
        }
    }
};

} // namespace

IndustryTabs::IndustryTabs(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(rowHeight());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->installEventFilter(this);
    layout->addWidget(m_scroll);
    // Created without a parent because setWidget() below takes ownership of it.
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_row->installEventFilter(this);
    m_scroll->setWidget(m_row);
    // setWidget() turns the row's background on; the chips sit on the band behind them.
    m_row->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
}

IndustryTabs::~IndustryTabs() = default;

int IndustryTabs::rowHeight()
{
    // Desktop text does not scale beyond the platform's font, so s stays at 14 and the row at 48.
    const qreal s = HomeStyle::standard().chipBaseFontSize;
    return int(48 + 1.5 * std::max<qreal>(0, s - 14));
}

QList<QAbstractButton *> IndustryTabs::chips() const
{
    return m_chips;
}

void IndustryTabs::setContent(const QStringList &labels, int selectedIndex)
{
    // Equal labels keep the existing chip objects; only their checked state is refreshed.
    const bool labelsChanged = labels != m_labels || m_chips.size() != labels.size();
    const bool selectionChanged = selectedIndex != m_selected;
    m_labels = labels;
    m_selected = selectedIndex;
    if (labelsChanged)
        rebuild();
    else
        restyle();
    if (labelsChanged || selectionChanged)
        queueReveal();
}

void IndustryTabs::rebuild()
{
    // The chips are deleted at once, so pointers obtained earlier from chips() do not survive a
    // change of labels.
    qDeleteAll(m_chips);
    m_chips.clear();
    const HomeStyle &style = HomeStyle::standard();
    int x = 0;
    for (int index = 0; index < m_labels.size(); ++index) {
        auto *chip = new IndustryChipButton(m_labels.at(index), m_row);
        chip->setObjectName(QStringLiteral("home-category-%1").arg(index));
        const QSize size = chip->sizeHint();
        chip->setGeometry(x, 0, size.width(), height());
        x += size.width() + style.chipSpacing;
        connect(chip, &QAbstractButton::clicked, this, [this, index] {
            // A checkable button toggles itself before clicked is emitted, so the checks are first
            // put back to m_selected. The reveal is queued even if the selection stays the same,
            // which brings a tapped selected chip back to the middle.
            restyle();
            Q_EMIT selected(index);
            queueReveal();
        });
        // A child created under a parent that is already visible stays hidden until it is shown.
        chip->show();
        m_chips << chip;
    }
    // No gap follows the last chip: widths 62 and 70 leave x at 148 and the row at 140. Without
    // labels the result would be -8, hence the floor of 0.
    m_row->resize(std::max(0, x - style.chipSpacing), height());
    restyle();
}

void IndustryTabs::restyle()
{
    for (int index = 0; index < m_chips.size(); ++index)
        m_chips.at(index)->setChecked(index == m_selected);
}

void IndustryTabs::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    queueReveal();
}

void IndustryTabs::queueReveal()
{
    if (m_revealQueued)
        return;
    m_revealQueued = true;
    // The zero timer lets the current call finish first, so the chips and the scroll range are up
    // to date when reveal() measures them. The flag is cleared before the call so that later
    // requests queue again.
    QTimer::singleShot(0, this, [this] {
        m_revealQueued = false;
        reveal();
    });
}

void IndustryTabs::reveal()
{
    // Returning while hidden loses nothing, because showEvent() queues another reveal.
    if (!isVisible())
        return;
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    int target = 0;
    if (m_selected > 0) {
        if (m_selected >= m_chips.size())
            return;
        const QRect chip = m_chips.at(m_selected)->geometry();
        // A chip at x 300 that is 62 wide has its centre at 330; in a 360 px viewport the target
        // is 330 - 180 = 150, limited to the range of the bar.
        target = std::clamp(chip.center().x() - m_scroll->viewport()->width() / 2, bar->minimum(), bar->maximum());
    }
    // Stopped before the comparison below, or a running animation would carry the bar on past a
    // target it happens to be at. The pointer becomes null once a finished animation is deleted.
    if (m_animation)
        m_animation->stop();
    if (bar->value() == target)
        return;
    // Without a start value the animation begins at the bar's current position.
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(HomeStyle::standard().chipRevealMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(target);
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool IndustryTabs::eventFilter(QObject *watched, QEvent *event)
{
    // Chips do not handle the wheel, so the event travels up to the row and is caught there.
    if (event->type() == QEvent::Wheel && (watched == m_scroll->viewport() || watched == m_row)) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        QScrollBar *bar = m_scroll->horizontalScrollBar();
        // A common wheel notch of 120 moves the row by 60 px. If all chips fit or the delta is
        // zero, the event passes on, so a surrounding view can scroll.
        if (bar->maximum() > 0 && step != 0) {
            bar->setValue(bar->value() - step / 2);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
