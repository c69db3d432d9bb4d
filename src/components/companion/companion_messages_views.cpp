/*
 * Builds the widgets of a booking's message thread: small button and label factories, one bubble
 * per message, and the booking summary above them. A bubble sets its text once, then refits it on
 * every resize and asks for the sender's name again when display names change. The summary creates
 * its progress, data and failure parts up front; showState() switches between them, and clicks
 * leave it as openRequested or retryRequested for its owner to handle.
 */
#include "components/companion/companion_messages_views.h"

#include "components/common/nuvo_label.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_theme.h"
#include "stores/messages/user_display_name_context.h"
#include "utils/text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The same share as kMessageBubbleShare in the row delegate; change both together to keep the two
// renderings alike.
constexpr qreal kBubbleWidthShare = 0.86;

} // namespace

QPushButton *companionTextButton(const QString &text, const QString &key)
{
    return companionButton(text, key, NuvoButtonKind::Text);
}

QPushButton *companionButton(const QString &text, const QString &key, NuvoButtonKind kind)
{
    // Created without a parent; the layout it is added to gives it one, and with that an owner.
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    NuvoTheme::setButtonKind(button, kind);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

NuvoLabel *companionPlainText(const QString &text, int pixelSize, int weight, const QColor &color, const QString &key)
{
    // The cast gives null if companionBenefitText() returns anything but a NuvoLabel. Callers here
    // use the result unchecked, so that function must go on building one.
    return qobject_cast<NuvoLabel *>(companionBenefitText(text, pixelSize, weight, color, key));
}

// Keeps its own copy of the message, because the sender lookup and each resize read it again long
// after construction.
CompanionMessageBubble::CompanionMessageBubble(const CompanionMessage &message, bool mine, QWidget *parent)
    : QWidget(parent)
    , m_message(message)
    , m_mine(mine)
{
    const CompanionStyle &style = CompanionStyle::standard();
    setObjectName(QStringLiteral("service-message-") + message.id);
    const Qt::Alignment side = mine ? Qt::AlignRight : Qt::AlignLeft;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);

    m_sender = companionPlainText(QString(), 12, 500, style.cardLine.color);
    m_sender->setObjectName(QStringLiteral("companion-message-sender"));
    m_sender->setWordWrap(false);
    column->addWidget(m_sender, 0, side);

    m_box = new QFrame;
    m_box->setObjectName(QStringLiteral("companion-message-bubble"));
    // Squares off the top corner on the sender's side. It is placed after border-radius in the
    // rule, since the later declaration wins for that corner.
    const QString corners = mine ? QStringLiteral("border-top-right-radius: 3px;") : QStringLiteral("border-top-left-radius: 3px;");
    // The #name selector limits the background and border to this frame. Bare declarations would
    // also reach the label inside it.
    m_box->setStyleSheet(mine ? QStringLiteral("#companion-message-bubble { background: %1; border-radius: 14px; %2 }")
                                    .arg(style.accent.darker(125).name(), corners)
                              : QStringLiteral("#companion-message-bubble { background: white; border: 1px solid %1;"
                                               " border-radius: 14px; %2 }")
                                    .arg(style.surfaceBorder.name(), corners));
    auto *inner = new QVBoxLayout(m_box);
    inner->setContentsMargins(12, 9, 12, 9);
    m_text = companionPlainText(message.text, 14, 400, mine ? QColor(Qt::white) : style.cardTitle.color);
    m_text->setObjectName(QStringLiteral("companion-message-text"));
    // Lets the reader select text with the mouse for copying.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inner->addWidget(m_text);
    column->addWidget(m_box, 0, side);

    auto *time = companionPlainText(companionTime(message.createdAt), 11, 400, style.cardLine.color);
    time->setObjectName(QStringLiteral("companion-message-time"));
    time->setWordWrap(false);
    column->addWidget(time, 0, side);

    // Shows a name at once, then looks it up again whenever the names change, as a better one may
    // arrive after the bubble is built.
    updateSender();
    UserDisplayNameContext::onNamesChanged(this, [this] { updateSender(); });
}

// The lookup gets both a fallback name and, where possible, a numeric user id. A sender name that
// is empty after trimming is replaced by the generic label, so the lookup is not handed an empty
// fallback.
QString companionMessageSender(QWidget *view, const CompanionMessage &message, bool mine)
{
    if (mine)
        return QStringLiteral("我");
    const QString name = Text::trim(message.senderName);
    bool number = false;
    // toLongLong() returns 0 on failure, so the flag decides whether the id is used. "42" sets
    // userId to 42; "u-42" leaves it at its default instead of asking for user 0.
    const qint64 id = message.senderUserId.toLongLong(&number);
    UserDisplayNameArgs person;
    if (number)
        person.userId = id;
    return UserDisplayNameContext::userName(view, name.isEmpty() ? QStringLiteral("服务参与人") : name, person);
}

void CompanionMessageBubble::updateSender()
{
    m_sender->setText(companionMessageSender(this, m_message, m_mine));
}

QString CompanionMessageBubble::senderText() const
{
    return m_sender->text();
}

// Fits the text label to the new width by hand: first the widest line is measured, then it is
// capped at the bubble's share, and last the height follows from the chosen width. The frame
// around the label grows or shrinks with it through its layout.
void CompanionMessageBubble::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The text takes the width it needs up to the bubble's share of the row, and the height its lines need there.
    const QMargins padding = m_box->layout()->contentsMargins();
    // At a width of 400 the share is 344, and the 12 px of padding on each side leave 320.
    const int available = qMax(1, int(width() * kBubbleWidthShare) - padding.left() - padding.right());
    // Each line between explicit breaks is measured alone, because the longest one sets the
    // natural width. A longest line of 100 px needs 102, so the label stays at 102; one of 500 px
    // is capped at 320 and wraps.
    int needed = 1;
    for (const QString &line : m_message.text.split(QLatin1Char('\n')))
        needed = qMax(needed, m_text->fontMetrics().horizontalAdvance(line) + 2);
    const int textWidth = qMin(needed, available);
    // Writing a fixed size invalidates the layout and can bring on another resize, so nothing is
    // set when the size already fits.
    if (m_text->width() != textWidth || m_text->height() != m_text->heightForWidth(textWidth)) {
        m_text->setFixedWidth(textWidth);
        // Must use the same width as the line above; a height taken for another width would cut
        // the text or leave a gap.
        m_text->setFixedHeight(m_text->heightForWidth(textWidth));
    }
}

CompanionMessageBookingSummary::CompanionMessageBookingSummary(QWidget *parent)
    : QWidget(parent)
{
    const CompanionStyle &style = CompanionStyle::standard();
    setObjectName(QStringLiteral("companion-message-summary"));
    setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_progress = new QProgressBar;
    // A range of 0 to 0 makes QProgressBar show a busy animation instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(style.progressHeight);
    m_progress->hide();
    column->addWidget(m_progress);

    m_data = new QWidget;
    auto *row = new QHBoxLayout(m_data);
    row->setContentsMargins(16, 10, 8, 10);
    row->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = companionPlainText(QString(), 15, 600, style.cardTitle.color);
    m_title->setObjectName(QStringLiteral("companion-message-summary-title"));
    // Room for two lines and 2 px of slack: a line spacing of 20 gives 42.
    m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(m_title);
    m_line = companionPlainText(QString(), 12, 400, style.cardLine.color);
    m_line->setObjectName(QStringLiteral("companion-message-summary-line"));
    texts->addWidget(m_line);
    row->addLayout(texts, 1);
    QPushButton *open = companionTextButton(QStringLiteral("查看订单"), QStringLiteral("companion-message-open-booking"));
    connect(open, &QPushButton::clicked, this, &CompanionMessageBookingSummary::openRequested);
    row->addWidget(open, 0, Qt::AlignVCenter);
    column->addWidget(m_data);

    m_failure = new QWidget;
    auto *failureRow = new QHBoxLayout(m_failure);
    failureRow->setContentsMargins(16, 10, 8, 10);
    failureRow->addWidget(companionPlainText(QStringLiteral("预约信息暂时无法加载"), 14, 400, style.cardLine.color), 1);
    QPushButton *retry = companionTextButton(QStringLiteral("重试预约"), QStringLiteral("companion-message-retry-booking"));
    connect(retry, &QPushButton::clicked, this, &CompanionMessageBookingSummary::retryRequested);
    failureRow->addWidget(retry, 0, Qt::AlignVCenter);
    column->addWidget(m_failure);
    // Data and failure stay hidden until showState() picks one, so a new summary is empty.
    m_data->hide();
    m_failure->hide();
}

// The progress line is independent of the other two parts, so a booking kept during a reload stays
// visible beneath it. A failure takes precedence over data: with failed set, even a given booking
// is hidden.
void CompanionMessageBookingSummary::showState(bool loading, bool failed, const CompanionBooking *booking)
{
    m_progress->setVisible(loading);
    m_failure->setVisible(failed);
    m_data->setVisible(!failed && booking);
    // The labels keep their former text without a booking, so titleText() and lineText() can still
    // return the previous one while the data part is hidden.
    if (!booking)
        return;
    const CompanionBooking &value = *booking;
    const QString title = value.productTitle.isEmpty() ? QStringLiteral("当前预约") : value.productTitle;
    // Two lines at most: the height holds two, a longer title is cut after them.
    m_title->setText(title);
    m_line->setText(value.statusLabel() + QStringLiteral(" · ") + companionTime(value.startAt));
}

QString CompanionMessageBookingSummary::titleText() const
{
    return m_title->text();
}

QString CompanionMessageBookingSummary::lineText() const
{
    return m_line->text();
}

bool CompanionMessageBookingSummary::failureShown() const
{
    // isHidden() reports the widget's own state. isVisible() would also be false while the
    // summary's window is not on screen.
    return !m_failure->isHidden();
}

// Makes the whole summary act as a link while booking data is shown. A click on the button inside
// is consumed by QPushButton and arrives through its clicked signal, so it does not emit twice.
// With the data part hidden, clicks on the area do nothing.
void CompanionMessageBookingSummary::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && !m_data->isHidden())
        Q_EMIT openRequested();
}
