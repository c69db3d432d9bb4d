/*
 * Lays out and paints a bar with a leading button, a title and actions at the right, without a
 * QLayout. Everything that affects the space, such as a new title, an added action, a resize or a
 * layout request from a child, leads to relayout(), which places the actions first and fits the
 * title into what they leave. A click on the leading button is emitted as leadingPressed if
 * anything is connected to it, and otherwise becomes a pop request.
 */
#include "components/common/nuvo_secondary_app_bar.h"

#include "components/common/nuvo_app_bar_style.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/navigation_back.h"
#include "components/common/nuvo_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

NuvoSecondaryAppBar::NuvoSecondaryAppBar(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    const NuvoAppBarStyle &style = NuvoAppBarStyle::standard();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(style.height());

    m_leading = new QToolButton(this);
    m_leading->setObjectName(QStringLiteral("nuvo-app-bar-leading"));
    m_leading->setAutoRaise(true);
    m_leading->setStyleSheet(style.leadingButtonStyleSheet());
    m_leading->setFixedSize(style.leadingButtonSize, style.leadingButtonSize);
    m_leading->setIconSize(QSize(style.leadingIconSize, style.leadingIconSize));
    m_leading->setCursor(Qt::PointingHandCursor);
    setLeadingIcon(NuvoIconShape::ChevronLeft);
    setLeadingTooltip(QStringLiteral("返回"));
    NavigationBack::markButton(m_leading);
    connect(m_leading, &QToolButton::clicked, this, [this] {
        // A page that does not say what its back button does is popped by the navigation that shows it.
        if (isSignalConnected(QMetaMethod::fromSignal(&NuvoSecondaryAppBar::leadingPressed)))
            Q_EMIT leadingPressed();
        else
            NavigationBack::requestPop(this);
    });

    m_title = new NuvoLabel(this);
    m_title->setObjectName(QStringLiteral("nuvo-app-bar-title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(style.title.font);
    m_title->setStyleSheet(style.title.styleSheet());
    // This comes last because setTitle() runs relayout(), which uses both m_leading and m_title.
    setTitle(title);
}

void NuvoSecondaryAppBar::setTitle(const QString &title)
{
    // The label may hold a shortened text, so the full title is kept here for title() and for
    // fitting it again at another width.
    m_titleText = title;
    m_title->setAccessibleName(title);
    relayout();
}

QString NuvoSecondaryAppBar::title() const
{
    return m_titleText;
}

void NuvoSecondaryAppBar::setLeadingIcon(NuvoIconShape icon)
{
    const NuvoAppBarStyle &style = NuvoAppBarStyle::standard();
    m_leading->setIcon(NuvoIcons::icon(icon, style.foreground, style.leadingIconSize));
}

void NuvoSecondaryAppBar::setLeadingTooltip(const QString &tooltip)
{
    m_leading->setToolTip(nuvoPlainToolTip(tooltip));
    m_leading->setAccessibleName(tooltip);
}

QString NuvoSecondaryAppBar::leadingTooltip() const
{
    return m_leading->toolTip();
}

void NuvoSecondaryAppBar::addAction(QWidget *action)
{
    if (!action)
        return;
    action->setParent(this);
    // setParent() hides a widget, and relayout() skips hidden actions, so the action has to be
    // shown before that call.
    action->show();
    m_actions.append(action);
    relayout();
}

QList<QWidget *> NuvoSecondaryAppBar::actions() const
{
    QList<QWidget *> list;
    for (const QPointer<QWidget> &action : m_actions) {
        // An action deleted elsewhere leaves a null entry in m_actions, which is left out here.
        if (action)
            list.append(action);
    }
    return list;
}

QSize NuvoSecondaryAppBar::sizeHint() const
{
    const NuvoAppBarStyle &style = NuvoAppBarStyle::standard();
    // The leading width is counted twice so that a centred title has equal room on both sides;
    // actions are not included.
    return { style.leadingWidth * 2 + QFontMetrics(m_title->font()).horizontalAdvance(m_titleText), style.height() };
}

QSize NuvoSecondaryAppBar::minimumSizeHint() const
{
    return { NuvoAppBarStyle::standard().leadingWidth, NuvoAppBarStyle::standard().height() };
}

void NuvoSecondaryAppBar::paintEvent(QPaintEvent *)
{
    const NuvoAppBarStyle &style = NuvoAppBarStyle::standard();
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), style.toolbarHeight), style.background);
    painter.fillRect(QRect(0, style.toolbarHeight, width(), style.dividerThickness), style.divider);
}

void NuvoSecondaryAppBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool NuvoSecondaryAppBar::event(QEvent *event)
{
    // An action that changes its text or visibility changes the space left for the title.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

void NuvoSecondaryAppBar::relayout()
{
    const NuvoAppBarStyle &style = NuvoAppBarStyle::standard();
    const int barHeight = style.toolbarHeight;
    m_leading->move((style.leadingWidth - style.leadingButtonSize) / 2, (barHeight - style.leadingButtonSize) / 2);

    int right = width();
    const QList<QWidget *> list = actions();
    // Going backwards puts the last added action at the right edge: in a bar 400 wide, A of 40 and
    // then B of 60 give B x 340 and A x 300, before any trailing space.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        QWidget *action = *it;
        // isVisibleTo() also holds before the bar itself is on screen, so the first layout already
        // counts the actions.
        if (!action->isVisibleTo(this))
            continue;
        if (qobject_cast<NuvoAppBarTextAction *>(action))
            right -= style.actionTrailingSpace;
        const QSize size = action->sizeHint().boundedTo(QSize(width(), barHeight));
        right -= size.width();
        action->setGeometry(right, (barHeight - size.height()) / 2, size.width(), size.height());
    }

    // Centred in the whole bar when it fits between its neighbours, else pushed aside and elided.
    const int left = style.leadingWidth + style.titleSpacing;
    const int maxRight = right - style.titleSpacing;
    const QFontMetrics metrics(m_title->font());
    const int natural = metrics.horizontalAdvance(m_titleText);
    // In a very narrow bar the actions can reach past the left limit; the title then gets width 0
    // instead of a negative one.
    const int available = std::max(0, maxRight - left);
    const int titleWidth = std::min(natural, available);
    int x = (width() - titleWidth) / 2;
    // Take a bar 400 wide with left 60 and maxRight 290. A title of 200 would be centred at 100
    // but is pushed to 90; one of 300 is cut to 230 and starts at 60. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp does not allow.
    x = std::clamp(x, left, std::max(left, maxRight - titleWidth));
    m_title->setText(metrics.elidedText(m_titleText, Qt::ElideRight, titleWidth));
    m_title->setGeometry(x, 0, titleWidth, barHeight);
}
