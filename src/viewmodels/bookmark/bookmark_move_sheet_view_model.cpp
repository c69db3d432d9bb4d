/*
 * Lets the user pick a target group, or none, for one bookmark and sends the move through the
 * session's controller. The choice starts at the bookmark's present group; choose() changes it,
 * and refresh() rebuilds the rows and main button from it and the controller's state. move() then
 * sends the choice and, once confirmed, lets the sheet be left. The session identity is fixed at
 * construction, and a different one makes the sheet ask to close.
 */
#include "viewmodels/bookmark/bookmark_move_sheet_view_model.h"

#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/bookmark/bookmark_group_controller.h"
#include "stores/bookmark/bookmark_group_controller_providers.h"
#include "stores/bookmark/bookmark_group_selection.h"

#include <QTimer>

#include <chrono>
#include <memory>

// The initial choice is read from m_args because args has been moved from by then. This relies on
// m_args being declared before m_selectedGroupId.
BookmarkMoveSheetViewModel::BookmarkMoveSheetViewModel(
    ProviderContainer &container, BookmarkMoveSheetArgs args, QObject *parent)
    // The controller's command protocol decides when a move may be sent again.
    : ScreenStateHolder(BookmarkMoveSheetView {}, [providers = &container] { return providers->read(sessionIdentityProvider); },
        std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
    , m_args(std::move(args))
    , m_identity(container.read(sessionIdentityProvider))
    , m_controller(container.read(bookmarkGroupControllerProvider.notifier()))
    , m_selectedGroupId(m_args.relation.groupId)
{
    connect(m_controller.get(), &StateHolderBase::stateChanged, this, &BookmarkMoveSheetViewModel::refresh);
    m_container.listen(this, sessionIdentityProvider, [this](const SessionIdentity &next) {
        // The first change wins: the flag keeps further changes from queuing a second close, and a
        // return to the old identity does not cancel the first.
        if (next == m_identity || m_closeRequested)
            return;
        m_closeRequested = true;
        // Not from inside the container's notification: the sheet goes away at the next turn of the loop.
        QTimer::singleShot(0, this, [this] { Q_EMIT closeRequested(); });
    });
    // Without gating the switch has no influence on the view, so it is not watched.
    if (m_args.capabilityGated)
        listenBookmarkGroupSelection(this, m_container, [this] { refresh(); });
    setState(workOutView());
}

void BookmarkMoveSheetViewModel::showActionError(const QString &)
{
}

BookmarkMoveSheetViewModel::~BookmarkMoveSheetViewModel() = default;

bool BookmarkMoveSheetViewModel::newBookmarkFlow() const
{
    // The arguments are constant, so this answer stays the same for the sheet's whole life,
    // whatever is chosen later.
    return m_args.newBookmark && !m_args.relation.groupId;
}

bool BookmarkMoveSheetViewModel::selectionEnabled() const
{
    return !m_args.capabilityGated || bookmarkGroupSelectionEnabled(m_container);
}

bool BookmarkMoveSheetViewModel::needsLeaveConfirmation() const
{
    return m_controller->state().pendingCommand.has_value();
}

bool BookmarkMoveSheetViewModel::canPop() const
{
    // A confirmed move, or allowPop(), opens the way even while the controller still holds a
    // pending command.
    return m_allowPop || !needsLeaveConfirmation();
}

bool BookmarkMoveSheetViewModel::isCurrentSession() const
{
    return m_container.read(sessionIdentityProvider) == m_identity;
}

void BookmarkMoveSheetViewModel::refresh()
{
    // A fresh bookmark whose chosen group went away after a settled read falls back to no group.
    const BookmarkGroupControllerState &s = m_controller->state();
    // While loading or after an error a missing group proves nothing, so the choice is kept. When
    // moving an existing bookmark the vanished choice also stays, and workOutView() keeps the main
    // button disabled for it.
    if (newBookmarkFlow() && m_selectedGroupId && s.snapshot && !s.loading && !s.loadError
        && !s.snapshot->group(*m_selectedGroupId))
        m_selectedGroupId.reset();
    setState(workOutView());
    Q_EMIT changed();
}

BookmarkMoveSheetView BookmarkMoveSheetViewModel::workOutView() const
{
    const BookmarkGroupControllerState &s = m_controller->state();
    const bool enabled = selectionEnabled();
    const bool fresh = newBookmarkFlow();
    const std::optional<QString> &current = m_args.relation.groupId;
    BookmarkMoveSheetView v;
    v.title = fresh ? QStringLiteral("选择收藏分组") : QStringLiteral("移动到分组");
    v.addedNote = fresh;
    v.disabledNote = !enabled;
    v.loading = s.loading;
    v.loadError = s.loadError;
    v.retryEnabled = enabled;

    const bool ready = enabled && m_controller->isIdle();
    const QString noGroupLabel = fresh ? QStringLiteral("暂不分组") : QStringLiteral("未分组");
    // This row is added before the search filter, so leaving a group stays possible whatever text
    // is typed.
    BookmarkMoveTargetRow none { std::nullopt, noGroupLabel, ready, !m_selectedGroupId };
    if (!fresh && s.snapshot && s.snapshot->ungroupedCount)
        none.label += QStringLiteral(" · %1 条").arg(*s.snapshot->ungroupedCount);
    v.rows.append(none);

    const QString query = m_query.trimmed().toLower();
    if (s.snapshot) {
        for (const BookmarkGroup &group : s.snapshot->groups) {
            if (!query.isEmpty() && !group.name.toLower().contains(query))
                continue;
            // An empty choice equals no group id, so no group row is marked when none is chosen.
            BookmarkMoveTargetRow row { group.id, group.name, false, m_selectedGroupId == group.id };
            if (group.count)
                row.label += QStringLiteral(" · %1 条").arg(*group.count);
            if (current == group.id)
                row.label += QStringLiteral(" · 当前");
            // The label tells of lasting reasons only; a busy controller disables the row below
            // without adding this text.
            if (!group.editable || m_args.unavailable)
                row.label += QStringLiteral(" · 不可移入");
            row.enabled = group.editable && ready && !m_args.unavailable;
            v.rows.append(row);
        }
    }
    v.unavailableNote = m_args.unavailable;

    // Stays empty when the chosen id is not in the snapshot. That blocks the move below and gives
    // the button a general label.
    std::optional<QString> targetLabel;
    const BookmarkGroup *chosen = nullptr;
    if (!m_selectedGroupId) {
        targetLabel = noGroupLabel;
    } else if (s.snapshot && (chosen = s.snapshot->group(*m_selectedGroupId))) {
        targetLabel = chosen->name;
    }
    v.finishOnly = fresh && !m_selectedGroupId;
    // The target must differ from the present group and accept the post. An unavailable post in
    // group A can go to no group, but not to B; choosing A again changes nothing and is refused.
    const bool canMove = ready && m_selectedGroupId != current && targetLabel
        && (!m_selectedGroupId || (!m_args.unavailable && chosen && chosen->editable));
    if (v.finishOnly)
        v.mainLabel = QStringLiteral("完成");
    else
        v.mainLabel = (fresh ? QStringLiteral("收藏到") : QStringLiteral("移到")) + targetLabel.value_or(QStringLiteral("所选分组"));
    // Finishing sends no command, so that button works even while the controller is busy or choice
    // is switched off.
    v.mainEnabled = v.finishOnly || canMove;
    v.keepNote = !fresh;
    return v;
}

void BookmarkMoveSheetViewModel::choose(const std::optional<QString> &target)
{
    // Checks the target against the rows last drawn, so a disabled target, or one hidden by the
    // search, is ignored.
    for (const BookmarkMoveTargetRow &row : view().rows) {
        if (row.target == target && row.enabled) {
            m_selectedGroupId = target;
            refresh();
            return;
        }
    }
}

void BookmarkMoveSheetViewModel::setQuery(const QString &text)
{
    if (text == m_query)
        return;
    m_query = text;
    refresh();
}

void BookmarkMoveSheetViewModel::retryLoad()
{
    if (selectionEnabled())
        fireAndForget(m_controller->reload());
}

void BookmarkMoveSheetViewModel::resumed()
{
    if (m_args.capabilityGated && !bookmarkGroupSelectionEnabled(m_container))
        return;
    fireAndForget(m_controller->reload());
}

QCoro::Task<bool> BookmarkMoveSheetViewModel::move()
{
    // Checked again at the moment of sending, as the session or the switch may have changed since
    // the sheet was drawn.
    if (!isCurrentSession() || !selectionEnabled())
        co_return false;
    const auto moved = std::make_shared<bool>(false);
    auto running = runAction([this, moved](ScreenAction &action) -> QCoro::Task<void> {
        // This copy lives in the coroutine and keeps the controller alive across the wait.
        const std::shared_ptr<BookmarkGroupController> controller = m_controller;
        // Passes the present group, the post and the target; an empty target takes the post out of
        // its group.
        auto moving = controller->move(m_args.relation.groupId, m_args.relation.postId, m_selectedGroupId);
        *moved = co_await action.wait(std::move(moving));
        if (*moved)
            m_allowPop = true;
    });
    (void)co_await std::move(running);
    // The outcome rests on the flag alone, which stays false unless the controller's move returned
    // true.
    co_return *moved;
}
