/*
 * Draws a pill-shaped button whose look depends on two flags, following and busy. The following
 * flag picks the label and colours; the busy flag disables the button and swaps the label for a
 * spinner child. Both setters go through rebuildSpinner, so the ring exists exactly while the
 * button is busy and matches the current colours. Painting reads the flags directly, and a third
 * flag limits the focus outline to keyboard focus.
 */
#include "components/post/post_follow_button.h"

#include "components/common/nuvo_spinner.h"
#include "components/post/post_author_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

PostFollowButton::PostFollowButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("post-follow-button"));
    setFont(PostAuthorStyle::standard().followLabel.font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(QStringLiteral("关注"));
}

void PostFollowButton::setFollowing(bool following)
{
    if (m_following == following)
        return;
    m_following = following;
    setText(following ? QStringLiteral("已关注") : QStringLiteral("关注"));
    // The ring gets its colour when it is constructed, so a change of state while busy needs a new
    // one.
    rebuildSpinner();
    // The two labels differ in width, so the layout has to ask for the size hint again.
    updateGeometry();
    update();
}

void PostFollowButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    // Disabled, so neither a click nor a key press reaches the page; the look stays as it was.
    setEnabled(!busy);
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    rebuildSpinner();
    update();
}

// The wider of the theme minimum and the padded label wins: a 40 px label with 12 px padding needs
// 64, which beats a minimum of 60. The height is the theme's alone.
QSize PostFollowButton::sizeHint() const
{
    const PostAuthorStyle &style = PostAuthorStyle::standard();
    const QSize minimum = NuvoTheme::followButtonSizing(style.followMinWidth).minimumSize();
    // Measured on the label even while it is hidden, so a busy button keeps its width.
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text()) + 2 * style.followHorizontalPadding;
    return { std::max(minimum.width(), textWidth), minimum.height() };
}

QSize PostFollowButton::minimumSizeHint() const
{
    return sizeHint();
}

void PostFollowButton::paintEvent(QPaintEvent *)
{
    const PostAuthorStyle &style = PostAuthorStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts a 1 px outline on pixel centres, so it stays sharp and inside the
    // widget. At a height of 28 the box is 27 high, which caps the radius at 13.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min<qreal>(style.followRadius, box.height() / 2);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    // Colours follow the following flag and not the enabled state, which is why a disabled busy
    // button does not turn grey.
    painter.fillPath(path, m_following ? style.followingBackground : style.followBackground);
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(m_following ? style.followingText : style.followText, 1, Qt::DotLine));
        painter.drawPath(path);
    }
    if (m_busy)
        return;
    painter.setPen(m_following ? style.followingText : style.followText);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// The spinner is not in a layout, so it is centred again by hand whenever the size changes.
void PostFollowButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    if (m_spinner)
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void PostFollowButton::focusInEvent(QFocusEvent *event)
{
    // Only Tab and Shift+Tab count. Focus from a click, from code or from the window becoming
    // active leaves the outline off.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void PostFollowButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

// Drops the old ring first, then makes a new one only while busy. The pointer must be null in
// between, because resizeEvent tests it.
void PostFollowButton::rebuildSpinner()
{
    delete m_spinner;
    m_spinner = nullptr;
    if (!m_busy)
        return;
    const PostAuthorStyle &style = PostAuthorStyle::standard();
    // The ring takes the text colour of the state it is drawn over.
    m_spinner = new NuvoSpinner(style.followSpinnerSize, style.followSpinnerStroke,
        m_following ? style.followingText : style.followText, this);
    m_spinner->setObjectName(QStringLiteral("post-follow-button-spinner"));
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->resize(m_spinner->sizeHint());
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    m_spinner->show();
}
