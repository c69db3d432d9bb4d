/*
 * Paints the button by hand and lays a spinner child over its centre. Whether it is enabled
 * follows from two flags, what the page asked for and whether it is loading; both setters work it
 * out afresh, so the order of their calls does not matter. Each paint reads fill and label from
 * the shared AuthStyle, unless setTextStyle gave the label a style of its own.
 */
#include "components/auth/auth_primary_button.h"

#include "components/auth/auth_style.h"
#include "components/common/nuvo_spinner.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

AuthPrimaryButton::AuthPrimaryButton(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
{
    const AuthStyle &style = AuthStyle::standard();
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(style.buttonHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spinner = new NuvoSpinner(style.buttonSpinnerSize, style.buttonSpinnerStroke, style.buttonLabel.color, this);
    m_spinner->setObjectName(QStringLiteral("auth-primary-button-spinner"));
    // A child that is not hidden explicitly would appear together with the button.
    // setLoading(false) could not hide it later, as it returns early while m_loading is still
    // false.
    m_spinner->hide();
}

void AuthPrimaryButton::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    m_spinner->setVisible(loading);
    // The page's last answer is kept in m_actionEnabled, so a button disabled by its page stays
    // disabled when loading ends.
    setEnabled(m_actionEnabled && !loading);
    update();
}

void AuthPrimaryButton::setActionEnabled(bool enabled)
{
    m_actionEnabled = enabled;
    setEnabled(m_actionEnabled && !m_loading);
}

void AuthPrimaryButton::setRaised(bool raised)
{
    if (raised == m_raised)
        return;
    m_raised = raised;
    if (!raised) {
        // The widget owns its effect and deletes it when null is set, so no pointer to the shadow
        // is kept.
        setGraphicsEffect(nullptr);
        return;
    }
    const AuthStyle &style = AuthStyle::standard();
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(style.buttonShadow);
    shadow->setOffset(0, style.buttonShadowOffset);
    shadow->setBlurRadius(style.buttonShadowBlur);
    setGraphicsEffect(shadow);
}

void AuthPrimaryButton::setTextStyle(const NuvoTextStyle &style)
{
    m_textStyle = style;
    update();
}

QSize AuthPrimaryButton::sizeHint() const
{
    const AuthStyle &style = AuthStyle::standard();
    const QFontMetrics metrics(m_textStyle.value_or(style.buttonLabel).font);
    // One button height of room on each side of the text: a label 100 wide at height 52 asks for
    // 204 by 52.
    return QSize(metrics.horizontalAdvance(text()) + 2 * style.buttonHeight, style.buttonHeight);
}

QSize AuthPrimaryButton::minimumSizeHint() const
{
    return QSize(0, AuthStyle::standard().buttonHeight);
}

void AuthPrimaryButton::resizeEvent(QResizeEvent *event)
{
    placeSpinner();
    QAbstractButton::resizeEvent(event);
}

void AuthPrimaryButton::placeSpinner()
{
    const QSize size = m_spinner->sizeHint();
    // A spinner with a hint of 20 by 20 in a button of 300 by 52 lands at 140, 16.
    m_spinner->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void AuthPrimaryButton::paintEvent(QPaintEvent *)
{
    const AuthStyle &style = AuthStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = style.buttonFill;
    // Disabled is tested before pressed, and setLoading disables the button, so a loading button
    // has the disabled fill too.
    if (!isEnabled())
        fill = style.buttonDisabled;
    else if (isDown())
        fill = style.buttonPressed;
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), style.buttonRadius, style.buttonRadius);
    if (m_loading)
        return;
    const NuvoTextStyle label = m_textStyle.value_or(style.buttonLabel);
    painter.setFont(label.font);
    painter.setPen(label.color);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
