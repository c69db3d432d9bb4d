/*
 * Connects the state object to a search field, a list view and a letter rail laid over the list.
 * Typing goes to the state, whose stateChanged rebuilds the rows through render, while
 * activeLetterChanged refreshes the rail alone. Scrolling, resizing and rendering each schedule
 * one deferred pass that reports the visible letter headers back to the state, which then decides
 * the marked letter. A rail click goes the other way: it opens a jump on the state, animates the
 * scroll bar and closes the jump when the animation finishes.
 */
#include "pages/messages/friends_tab.h"

#include "async/fire_and_forget.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_image_preview.h"
#include "components/common/nuvo_refresh_shortcut.h"
#include "components/common/nuvo_toast.h"
#include "pages/messages/friends_alphabet_rail.h"
#include "pages/messages/friends_tab_delegate.h"
#include "pages/messages/friends_tab_model.h"
#include "pages/messages/friends_tab_style.h"
#include "utils/guarded_navigation.h"
#include "utils/text.h"
#include "viewmodels/messages/friends_tab_state.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QAction>

FriendsTab::FriendsTab(FriendsTabState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    const FriendsTabStyle &s = FriendsTabStyle::standard();
    setObjectName(QStringLiteral("friends-tab"));
    // On the messages page's background, which its frame paints.

    m_state->setParent(this);
    m_model = new FriendsTabModel(this);

    auto *band = new QWidget(this);
    // A plain child widget paints no background of its own, so without this the band's palette
    // colour would not show.
    band->setAutoFillBackground(true);
    QPalette bandPalette = band->palette();
    bandPalette.setColor(QPalette::Window, s.surface);
    band->setPalette(bandPalette);
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(s.searchPaddingH, s.searchPaddingV, s.searchPaddingH, s.searchPaddingV);
    m_search = new QLineEdit(band);
    m_search->setObjectName(QStringLiteral("friend-search-input"));
    m_search->setPlaceholderText(QStringLiteral("搜索好友"));
    m_search->addAction(NuvoIcons::icon(NuvoIconShape::Search, s.muted, 16), QLineEdit::LeadingPosition);
    m_clearAction = m_search->addAction(NuvoIcons::icon(NuvoIconShape::Close, s.muted, 14), QLineEdit::TrailingPosition);
    m_clearAction->setObjectName(QStringLiteral("friend-search-clear"));
    m_clearAction->setToolTip(QStringLiteral("清除搜索"));
    m_clearAction->setVisible(false);
    bandLayout->addWidget(m_search);

    m_divider = new QFrame(this);
    m_divider->setObjectName(QStringLiteral("friends-search-divider"));
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    QPalette dividerPalette = m_divider->palette();
    dividerPalette.setColor(QPalette::Window, s.divider);
    m_divider->setPalette(dividerPalette);

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("friends-list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Delivers mouse moves without a pressed button, which eventFilter needs to switch the cursor
    // on hover.
    m_list->setMouseTracking(true);
    m_list->setModel(m_model);
    // The delegate gets the viewport, not the list, because the viewport is the widget the rows
    // are painted on.
    m_delegate = new FriendsTabDelegate(m_model, m_list->viewport(), m_list);
    m_list->setItemDelegate(m_delegate);
    // The viewport is watched for mouse events, the list itself for size and layout changes that
    // move the rail.
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    m_list->viewport()->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addWidget(m_divider);
    layout->addWidget(m_list, 1);

    // The rail is in no layout because it overlaps the list; placeRail sets its geometry by hand.
    m_rail = new FriendsAlphabetRail(this);
    m_rail->raise();
    m_avatarPreview = new NuvoImagePreview(new QWidget, QString(), this);
    m_avatarPreview->hide();

    // Blank text hides the clear button, yet the state still receives the text untrimmed. Clearing
    // the field arrives here as well, so the state needs no separate reset.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clearAction->setVisible(!Text::trim(text).isEmpty());
        m_state->setSearchText(text);
    });
    connect(m_clearAction, &QAction::triggered, m_search, &QLineEdit::clear);
    connect(m_rail, &FriendsAlphabetRail::letterClicked, this, &FriendsTab::jumpToLetter);
    connect(m_rail, &FriendsAlphabetRail::searchClicked, this, [this] { m_search->setFocus(Qt::OtherFocusReason); });
    connect(m_state, &FriendsTabState::stateChanged, this, &FriendsTab::render);
    connect(m_state, &FriendsTabState::activeLetterChanged, this, &FriendsTab::renderRail);
    connect(m_state, &FriendsTabState::toastRequested, this,
        [this](const QString &text) { NuvoToast::show(this, text, NuvoToastType::Error); });
    connect(m_state, &FriendsTabState::navigationRequested, this, &FriendsTab::push);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &FriendsTab::scheduleLetterSync);
    installRefreshShortcut(this, NuvoRefreshShortcut::f5OrCtrlR(Qt::WidgetWithChildrenShortcut), [this] { fireAndForget(m_state->refresh()); });
    // Has to come last, since it uses the model, the delegate, the list and the rail.
    render();
}

FriendsTab::~FriendsTab() = default;

void FriendsTab::render()
{
    // The lookup can return null, in which case the delegate keeps what it has and the next render
    // tries again.
    if (ImageLoader *loader = ImageLoaderScope::loaderFor(this))
        m_delegate->setImageLoader(loader);
    m_model->setRows(FriendsTabModel::rowsFor(*m_state));
    renderRail();
    scheduleLetterSync();
}

void FriendsTab::renderRail()
{
    m_rail->setVisible(m_state->showsRail());
    m_rail->setLetters(m_state->availableLetters(), m_state->railLetter());
    // Placed again on each pass, whether or not the tab was resized in between.
    placeRail();
}

void FriendsTab::placeRail()
{
    const FriendsTabStyle &s = FriendsTabStyle::standard();
    // Measured on the whole tab, search band included. With a height of 600, an inset of 20 and a
    // preferred height of 500, the space is 560 and the rail starts at 20 + 30 = 50.
    const int space = std::max(0, height() - 2 * s.railInsetV);
    const int railHeight = std::min(space, m_rail->sizeHint().height());
    // Beside the list's scroll bar rather than over it.
    const int right = m_list->geometry().left() + m_list->viewport()->geometry().right() + 1;
    m_rail->setGeometry(right - s.railInsetRight - s.railWidth, s.railInsetV + (space - railHeight) / 2,
        s.railWidth, railHeight);
    m_rail->raise();
}

void FriendsTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeRail();
    // A new height changes which headers are in view even when the scroll value stays the same.
    scheduleLetterSync();
}

// Many scroll steps and renders in one turn collapse into a single sync, which runs after the
// pending work, when the list has had a chance to lay out new rows.
void FriendsTab::scheduleLetterSync()
{
    if (m_syncScheduled)
        return;
    m_syncScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the sync runs, so a request made during it is queued rather than lost.
        m_syncScheduled = false;
        syncActiveLetter();
    });
}

void FriendsTab::syncActiveLetter()
{
    QList<FriendsTabHeaderPosition> visible;
    const QRect viewport = m_list->viewport()->rect();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->rowAt(row).kind != FriendsTabRow::Kind::header)
            continue;
        // Relative to the viewport, so a header that is partly scrolled off has a negative top.
        // Headers entirely outside are left out, and the list may well be empty in the middle of a
        // long section.
        const QRect rect = m_list->visualRect(m_model->index(row));
        if (rect.isValid() && rect.intersects(viewport))
            visible.append({ m_model->rowAt(row).letter, double(rect.top()) });
    }
    const QScrollBar *bar = m_list->verticalScrollBar();
    // Passes the headers together with whether the list scrolls at all and whether it is at its
    // end. One pixel of slack counts as the end: a value of 999 of 1000 is enough.
    m_state->syncActiveLetter(visible, bar->maximum() > 0, bar->maximum() - bar->value() <= 1);
}

void FriendsTab::jumpToLetter(const QString &letter)
{
    const FriendsTabStyle &s = FriendsTabStyle::standard();
    const int row = m_model->headerRow(letter);
    // The letter has no header among the current rows, so no jump is opened on the state.
    if (row < 0)
        return;
    const int generation = m_state->beginJump(letter);
    QScrollBar *bar = m_list->verticalScrollBar();
    const QRect rect = m_list->visualRect(m_model->index(row));
    // visualRect is relative to the viewport, so adding the scroll value gives the position in the
    // content. At value 300, with the header at 500, a height of 600 and an anchor of 0.1, the
    // target is 300 + 500 - 60 = 740. The clamp matters for the last sections, which cannot scroll
    // up that far.
    const int target = std::clamp(
        bar->value() + rect.top() - int(m_list->viewport()->height() * s.jumpAnchor), bar->minimum(), bar->maximum());
    // Two animations must not drive the same scroll bar. m_jump is a QPointer because an animation
    // deletes itself once stopped.
    if (m_jump)
        m_jump->stop();
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(s.jumpDurationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    // The generation ties the end to the jump that began it; the sync follows only if the state
    // accepts that end.
    const auto finish = [this, generation] {
        if (m_state->endJump(generation))
            scheduleLetterSync();
    };
    connect(animation, &QPropertyAnimation::finished, this, finish);
    m_jump = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FriendsTab::activateAt(const QPoint &viewportPoint)
{
    const QModelIndex index = m_list->indexAt(viewportPoint);
    if (!index.isValid())
        return;
    // Held as its own object, so it stays intact if a call below makes the model replace its rows.
    const FriendsTabRow row = m_model->rowAt(index.row());
    switch (m_delegate->hitAt(index.row(), m_list->visualRect(index), viewportPoint)) {
    case FriendsTabDelegate::Hit::row:
        if (row.kind == FriendsTabRow::Kind::shortcut)
            push(row.cardId == FriendsTabModel::kNewFriendsCard ? kFriendRequestsLocation : kGroupInvitationsLocation);
        else
            m_state->openFriend(row.entry.friendSummary);
        break;
    case FriendsTabDelegate::Hit::avatar:
        // An avatar click on a friend without a picture does nothing; it does not fall back to
        // opening the conversation.
        if (!Text::trim(row.entry.friendSummary.avatarUrl).isEmpty()) {
            m_avatarPreview->setImageUrl(Text::trim(row.entry.friendSummary.avatarUrl));
            m_avatarPreview->open();
        }
        break;
    case FriendsTabDelegate::Hit::retry:
        m_state->retry();
        break;
    case FriendsTabDelegate::Hit::none:
        break;
    }
}

bool FriendsTab::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the list handles the event, so the viewport still has its old
    // geometry. Waiting for the next turn lets placeRail read the new one, including a scroll bar
    // that has appeared or gone.
    if (watched == m_list && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        QTimer::singleShot(0, this, [this] { placeRail(); });
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton)
                activateAt(mouse->position().toPoint());
        } else if (event->type() == QEvent::MouseMove) {
            const QPoint point = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QModelIndex index = m_list->indexAt(point);
            // Asks the same hit test as activateAt, so the hand cursor appears where a row reports
            // an area.
            const bool clickable = index.isValid()
                && m_delegate->hitAt(index.row(), m_list->visualRect(index), point) != FriendsTabDelegate::Hit::none;
            m_list->viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
    }
    // The events are only observed here; the list goes on to handle them as usual.
    return QWidget::eventFilter(watched, event);
}

void FriendsTab::push(const QString &location)
{
    // Without a lookup set, a null navigator is passed on.
    fireAndForget(GuardedNavigation::pushGuarded(m_navigatorOf ? m_navigatorOf(this) : nullptr, location));
}
