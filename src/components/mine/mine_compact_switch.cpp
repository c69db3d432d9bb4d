/*
 * Draws a two-state switch and turns a left click or the space key into a request for the opposite
 * value. Both inputs end in toggle(), which calls the owner's callback and then emits toggled(),
 * leaving m_value alone. The picture changes when the owner calls setValue(), so a refused request
 * needs no rollback.
 */
#include "components/mine/mine_compact_switch.h"

#include "components/mine/mine_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

MineCompactSwitch::MineCompactSwitch(bool value, OnChanged onChanged, bool embedded, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_onChanged(std::move(onChanged))
    , m_embedded(embedded)
{
    const MineStyle &style = MineStyle::standard();
    setFixedSize(embedded ? style.settings.switchEmbeddedFootprint : style.settings.switchStandaloneFootprint);
    // Reads the member, because the parameter of nearly the same name has already been moved from.
    setEnabled(bool(m_onChanged));
    setFocusPolicy(embedded ? Qt::NoFocus : Qt::StrongFocus);
    setCursor(m_onChanged ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MineCompactSwitch::setValue(bool value)
{
    // Setting the same value costs no repaint, and a real change emits no signal, so an owner can
    // call this from its callback without a loop.
    if (m_value == value)
        return;
    m_value = value;
    update();
}

QRect MineCompactSwitch::trackRect() const
{
    const QSize track = MineStyle::standard().settings.switchTrack;
    return QRect(QPoint((width() - track.width()) / 2, (height() - track.height()) / 2), track);
}

void MineCompactSwitch::paintEvent(QPaintEvent *)
{
    const MineStyle &style = MineStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    const qreal radius = track.height() / 2.0;
    QColor trackColor = m_value ? style.brand : style.settings.switchInactiveTrack;
    // The disabled state shows in the track colour of a switch that is on; an off switch keeps the
    // same track either way.
    if (!isEnabled())
        trackColor = m_value ? style.settings.switchDisabledTrack : style.settings.switchInactiveTrack;
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, radius, radius);
    const qreal thumb = track.height() - 2.0 * style.settings.switchThumbInset;
    // The track was converted to QRectF, whose right() is left plus width. QRect's right() is one
    // less and would shift the thumb by a pixel.
    const qreal x = m_value ? track.right() - style.settings.switchThumbInset - thumb : track.left() + style.settings.switchThumbInset;
    painter.setBrush(style.settings.switchThumb);
    painter.drawEllipse(QRectF(x, track.top() + style.settings.switchThumbInset, thumb, thumb));
}

void MineCompactSwitch::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_onChanged) {
        // An ignored press travels on to the parent, so a row can still react to it.
        event->ignore();
        return;
    }
    m_pressed = true;
}

void MineCompactSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    // A release outside the footprint clears the press without toggling.
    if (rect().contains(event->position().toPoint()))
        toggle();
}

void MineCompactSwitch::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && m_onChanged) {
        toggle();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MineCompactSwitch::toggle()
{
    if (!m_onChanged)
        return;
    const bool requested = !m_value;
    // The callback may destroy this switch. The local copy keeps the function alive while it runs,
    // and the guarded pointer tells whether there is still an object to emit from.
    const auto onChanged = m_onChanged;
    const QPointer<MineCompactSwitch> self(this);
    onChanged(requested);
    if (self)
        Q_EMIT self->toggled(requested);
}
