/*
 * Draws one toast as a child widget covering its host window, with a badge and a wrapped label
 * inside a centred box. The constructor builds the children, starts the timer and watches the
 * host; host resizes change the overlay's geometry, which leads through resizeEvent to layoutBox.
 * Children added to the host later make the overlay raise itself again. The timer only emits
 * dismissed, so hiding and deleting are left to the owner.
 */
#include "components/common/nuvo_toast_message.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_toast_style.h"
#include "utils/clock.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr int kSpinnerTurnMs = 1000;
constexpr int kSpinnerArcDegrees = 270;

class ToastBox final : public QWidget {
public:
    explicit ToastBox(QWidget *parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const NuvoToastStyle &style = NuvoToastStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.background);
        painter.drawRoundedRect(QRectF(rect()), style.cornerRadius, style.cornerRadius);
    }
};

// Paints either a filled badge with an icon or, for the loading kind, a turning arc. Only the
// loading kind gets an animation, so the others cause no repeated repaints.
class ToastBadge final : public QWidget {
public:
    ToastBadge(NuvoToastType type, QWidget *parent)
        : QWidget(parent)
        , m_type(type)
    {
        const int size = NuvoToastStyle::standard().badgeSize;
        setFixedSize(size, size);
        if (type == NuvoToastType::Loading) {
            auto *spin = new QVariantAnimation(this);
            spin->setStartValue(0.0);
            spin->setEndValue(360.0);
            spin->setDuration(kSpinnerTurnMs);
            // Loops until the badge is destroyed, which also deletes the animation as its child.
            // 360 degrees looks the same as 0, so the restart shows no jump.
            spin->setLoopCount(-1);
            connect(spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
                m_angle = value.toReal();
                update();
            });
            spin->start();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const NuvoToastStyle &style = NuvoToastStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        if (m_type == NuvoToastType::Loading) {
            // The pen is centred on the arc's path, so half the stroke is added to keep its outer
            // edge inside the padding. With padding 2 and stroke 2 the inset is 3, and a badge of
            // 20 gets an arc 14 across.
            const qreal inset = style.spinnerPadding + style.spinnerStroke / 2.0;
            QPen pen(style.iconColor, style.spinnerStroke);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            // Qt angles are in 1/16 degree, counter-clockwise; the arc turns clockwise.
            painter.drawArc(box.adjusted(inset, inset, -inset, -inset), int(-m_angle * 16), kSpinnerArcDegrees * 16);
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.badgeColor(m_type));
        painter.drawRoundedRect(box, style.badgeRadius, style.badgeRadius);
        // Loading has returned above, so the last case stands for Warning.
        const NuvoIconShape shape = m_type == NuvoToastType::Success ? NuvoIconShape::Check
            : m_type == NuvoToastType::Error                         ? NuvoIconShape::Cross
                                                                     : NuvoIconShape::Exclamation;
        QRectF icon(0, 0, style.iconSize, style.iconSize);
        icon.moveCenter(box.center());
        NuvoIcons::paint(painter, shape, icon, style.iconColor);
    }

private:
    NuvoToastType m_type;
    qreal m_angle = 0;
};

} // namespace

NuvoToastMessage::NuvoToastMessage(
    const QString &message, NuvoToastType type, std::chrono::milliseconds duration, QWidget *host, Clock *clock)
    : QWidget(host)
    , m_message(message)
    , m_type(type)
    , m_duration(duration)
    , m_host(host)
{
    const NuvoToastStyle &style = NuvoToastStyle::standard();
    // Taps reach whatever lies below: child lookup skips this overlay and everything in it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(message);
    setAccessibleDescription(message);

    m_box = new ToastBox(this);
    m_box->setObjectName(QStringLiteral("nuvo-toast"));
    auto *shadow = new QGraphicsDropShadowEffect(m_box);
    shadow->setColor(style.shadow);
    shadow->setOffset(style.shadowOffset);
    shadow->setBlurRadius(style.shadowBlur);
    m_box->setGraphicsEffect(shadow);

    m_badge = new ToastBadge(type, m_box);
    m_badge->setObjectName(QStringLiteral("nuvo-toast-icon-background"));
    m_label = new NuvoLabel(message, m_box);
    m_label->setObjectName(QStringLiteral("nuvo-toast-message"));
    // Keeps markup in a message from being interpreted; it shows as typed.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFont(style.message.font);
    m_label->setStyleSheet(QStringLiteral("background: transparent; ") + style.message.styleSheet());

    // Ownership passes from the returned pointer to this widget through the parent set next, so
    // the timer is deleted with the toast.
    m_timer = (clock ? *clock : Clock::system()).createTimer().release();
    m_timer->setParent(this);
    connect(m_timer, &ClockTimer::timeout, this, &NuvoToastMessage::dismissed);
    m_timer->start(duration, true);

    // Without a host there is no resize to follow, and the caller has to give the overlay its
    // size.
    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    // Needs the box, badge and label, so it comes after all of them are made.
    layoutBox();
}

NuvoToastMessage::~NuvoToastMessage()
{
    // A toast deleted before its time must not emit dismissed any more.
    m_timer->stop();
}

bool NuvoToastMessage::eventFilter(QObject *watched, QEvent *event)
{
    // Raising is queued because ChildAdded can arrive while the new child is still being
    // constructed; by the time the call runs, the child is in place and can be covered. Events are
    // only observed here and go on to the host.
    if (watched == m_host) {
        if (event->type() == QEvent::Resize)
            setGeometry(m_host->rect());
        // A dialog or page added later would cover the toast; it stays on top of everything.
        if (event->type() == QEvent::ChildAdded)
            QMetaObject::invokeMethod(this, &QWidget::raise, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void NuvoToastMessage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutBox();
}

void NuvoToastMessage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    raise();
    // Assistive technology reads the message as soon as it appears.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

// Sizes the box to its text up to the window limit, then centres it. With the standard style the
// chrome is 20 + 20 + 10 + 24 = 74; in a window 400 wide, a line of 100 pixels gives a box of 74 +
// 101 = 175 at x 112.
void NuvoToastMessage::layoutBox()
{
    const NuvoToastStyle &style = NuvoToastStyle::standard();
    const QMargins &pad = style.padding;
    const int chrome = pad.left() + style.badgeSize + style.gap + pad.right();
    const QFontMetrics metrics(m_label->font());
    // The widest line between explicit breaks decides; the extra pixel leaves room for rounding,
    // so a fitting line does not wrap.
    int natural = 0;
    for (const QString &line : m_message.split(QLatin1Char('\n')))
        natural = std::max(natural, metrics.horizontalAdvance(line) + 1);
    // In a very narrow window the label still gets one pixel of width, even if the box then sticks
    // out. A window 400 wide allows 400 - 48 = 352.
    const int maxWidth = std::max(chrome + 1, width() - 2 * style.windowMargin);
    const int boxWidth = std::min(chrome + natural, maxWidth);
    const int labelWidth = boxWidth - chrome;
    // A label that reports no height for the width gets the height of one text line.
    const int wrapped = m_label->heightForWidth(labelWidth);
    const int labelHeight = wrapped > 0 ? wrapped : metrics.height();
    // The taller of badge and label sets the height, and the other is centred beside it. A label
    // 40 high makes the box 64 high and puts the badge of 20 at y 22.
    const int content = std::max(style.badgeSize, labelHeight);
    const int boxHeight = pad.top() + content + pad.bottom();

    m_box->setGeometry((width() - boxWidth) / 2, (height() - boxHeight) / 2, boxWidth, boxHeight);
    m_badge->move(pad.left(), pad.top() + (content - style.badgeSize) / 2);
    m_label->setGeometry(
        pad.left() + style.badgeSize + style.gap, pad.top() + (content - labelHeight) / 2, labelWidth, labelHeight);
}
