/*
 * Places the bar's children by hand instead of with a layout, and paints its background and
 * divider itself. The full title and status are kept as strings, because the labels hold text
 * already elided to the current width. A change of title, status, busy state or size runs
 * relayout(), which elides again from those strings and sets the geometry. Clicks on the two
 * buttons leave as signals.
 */
#include "components/messages/conversation_header.h"

#include "components/common/navigation_back.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/messages/conversation_frame_icons.h"
#include "components/messages/conversation_frame_style.h"

#include <QLabel>
#include <QPainter>
#include <QToolButton>

ConversationHeader::ConversationHeader(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("conversation_header"));
    const ConversationFrameStyle &style = ConversationFrameStyle::standard();
    const QSize iconSize(style.headerIconSize, style.headerIconSize);

    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("conversation_header_back"));
    m_back->setAutoRaise(true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setIcon(NuvoIcons::icon(NuvoIconShape::ChevronLeft, style.headerIcon, style.headerIconSize));
    m_back->setIconSize(iconSize);
    m_back->setToolTip(kBackTooltip);
    m_back->setAccessibleName(kBackTooltip);
    connect(m_back, &QToolButton::clicked, this, &ConversationHeader::backRequested);
    // The back keys and the mouse's back button press it, so the page goes back its own way.
    NavigationBack::markButton(m_back);

    m_action = new QToolButton(this);
    m_action->setObjectName(QStringLiteral("conversation_header_action"));
    m_action->setAutoRaise(true);
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setIcon(ConversationFrameIcons::icon(ConversationFrameIcon::More, style.headerIcon, style.headerIconSize));
    m_action->setIconSize(iconSize);
    connect(m_action, &QToolButton::clicked, this, &ConversationHeader::actionRequested);
    // The spinner is a child of the bar, not of the action button, so relayout() has to keep it
    // centred over that button.
    m_spinner = new NuvoSpinner(style.headerSpinnerSize, style.headerSpinnerStroke, style.spinner, this);
    m_spinner->hide();

    m_title = new NuvoLabel(this);
    m_title->setObjectName(QStringLiteral("conversation_header_title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(style.headerTitle.font);
    m_title->setStyleSheet(style.headerTitle.styleSheet());
    m_status = new NuvoLabel(this);
    m_status->setObjectName(QStringLiteral("conversation_header_status"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(style.headerStatus.font);
    m_status->setStyleSheet(style.headerStatus.styleSheet());
    m_status->hide();
    // paintEvent() fills the whole bar, so a style sheet background is not needed.
    setAttribute(Qt::WA_StyledBackground, false);
}

void ConversationHeader::setTitle(const QString &title)
{
    // An unchanged title returns before any eliding or layout work is done.
    if (title == m_titleText)
        return;
    m_titleText = title;
    // The tooltip carries the full title, since the label may show it cut short.
    m_title->setToolTip(nuvoPlainToolTip(title));
    relayout();
}

void ConversationHeader::setStatus(const QString &status)
{
    if (status == m_statusText)
        return;
    m_statusText = status;
    // An empty status hides its label here, and relayout() then leaves that label alone and
    // centres the title by itself.
    m_status->setVisible(!status.isEmpty());
    relayout();
}

void ConversationHeader::setActionTooltip(const QString &tooltip)
{
    m_action->setToolTip(nuvoPlainToolTip(tooltip));
    m_action->setAccessibleName(tooltip);
}

void ConversationHeader::setActionBusy(bool busy)
{
    m_action->setEnabled(!busy);
    const ConversationFrameStyle &style = ConversationFrameStyle::standard();
    // The null icon clears the place where the spinner appears. The button itself stays visible
    // but disabled, so the bar's geometry does not shift.
    m_action->setIcon(busy ? QIcon()
                           : ConversationFrameIcons::icon(ConversationFrameIcon::More, style.headerIcon, style.headerIconSize));
    m_spinner->setVisible(busy);
    relayout();
}

QSize ConversationHeader::sizeHint() const
{
    // With a header height of 56 this asks for 224 by 56.
    return { ConversationFrameStyle::standard().headerHeight * 4, ConversationFrameStyle::standard().headerHeight };
}

QSize ConversationHeader::minimumSizeHint() const
{
    const ConversationFrameStyle &style = ConversationFrameStyle::standard();
    // Room for the two buttons plus one more button width for the title: 132 by 56 with buttons of
    // 44.
    return { style.headerButtonSize * 3, style.headerHeight };
}

void ConversationHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Text is always elided from the stored strings and not from the labels, so widening the bar
// brings back words that a narrower one had cut.
void ConversationHeader::relayout()
{
    const ConversationFrameStyle &style = ConversationFrameStyle::standard();
    const QRect inner = rect().marginsRemoved(style.headerPadding);
    const int button = style.headerButtonSize;
    // With a height of 56, no vertical padding and a button of 44, top is 6.
    const int top = inner.top() + (inner.height() - button) / 2;
    m_back->setGeometry(inner.left(), top, button, button);
    // QRect::right() is the last pixel inside the rect, hence the + 1. A bar 400 wide has
    // inner.right() at 395, so the button starts at 352 and covers 352 to 395.
    const QRect actionRect(inner.right() - button + 1, top, button, button);
    m_action->setGeometry(actionRect);
    const int spinner = style.headerSpinnerSize;
    m_spinner->setGeometry(QRect(QPoint(0, 0), QSize(spinner, spinner)).translated(actionRect.center() - QPoint(spinner / 2, spinner / 2)));
    // The spinner overlaps its sibling, the action button, and must be above it in the stacking
    // order to be seen.
    m_spinner->raise();
    // The title stays centred on the bar: both sides give up the width of the wider button.
    const int side = button + style.headerPadding.left();
    // A bar 400 wide with a side of 48 leaves 304 for the text. The lower bound of 0 keeps a very
    // narrow bar from giving a negative width.
    const int width = qMax(0, this->width() - 2 * side);
    m_title->setText(m_title->fontMetrics().elidedText(m_titleText, Qt::ElideRight, width));
    const int titleHeight = m_title->sizeHint().height();
    if (m_statusText.isEmpty()) {
        m_title->setGeometry(side, (height() - titleHeight) / 2, width, titleHeight);
        return;
    }
    m_status->setText(m_status->fontMetrics().elidedText(m_statusText, Qt::ElideRight, width));
    const int statusHeight = m_status->sizeHint().height();
    // Both lines are centred as one block without a gap: heights of 24 and 16 in a bar of 56 put
    // the title at 8 and the status at 32.
    const int block = titleHeight + statusHeight;
    const int y = (height() - block) / 2;
    m_title->setGeometry(side, y, width, titleHeight);
    m_status->setGeometry(side, y + titleHeight, width, statusHeight);
}

void ConversationHeader::paintEvent(QPaintEvent *)
{
    const ConversationFrameStyle &style = ConversationFrameStyle::standard();
    QPainter painter(this);
    painter.fillRect(rect(), style.headerBackground);
    // The divider takes the last pixel row inside the bar, so it adds nothing to the height.
    painter.fillRect(QRect(0, height() - 1, width(), 1), style.headerDivider);
}
