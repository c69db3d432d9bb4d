/*
 * Checks a group name as it is typed and saves it as a new group or as a rename, depending on
 * whether a target was given. Typing and controller changes go through refresh(), which works out
 * error, counter and save permission together; save() then relies on that permission. The identity
 * taken at construction ties saving to the account the editor was opened for.
 */
#include "viewmodels/bookmark/bookmark_name_editor_view_model.h"

#include "async/fire_and_forget.h"
#include "stores/bookmark/bookmark_group_controller.h"
#include "stores/bookmark/bookmark_group_rules.h"

#include "platform/session/session_providers.h"
#include "providers/provider_container.h"

#include <memory>

// The start text comes from m_target, so that member must be declared before m_text. Both then
// agree and the editor opens without unsaved changes.
BookmarkNameEditorViewModel::BookmarkNameEditorViewModel(
    ProviderContainer &container, std::optional<BookmarkNameTarget> target, QObject *parent)
    // The controller's command protocol decides when a save may be sent again.
    : ScreenStateHolder(BookmarkNameEditorView {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0), {}, parent)
    , m_link(container)
    , m_identity(m_link.identity())
    , m_target(std::move(target))
    , m_text(initialText())
{
    connect(&m_link, &BookmarkScreenLink::controllerChanged, this, &BookmarkNameEditorViewModel::refresh);
    // Forwarded signal to signal; nothing is refreshed for the new account.
    connect(&m_link, &BookmarkScreenLink::identityChanged, this, &BookmarkNameEditorViewModel::closeRequested);
    setState(workOutView());
}

void BookmarkNameEditorViewModel::showActionError(const QString &)
{
}

void BookmarkNameEditorViewModel::refresh()
{
    setState(workOutView());
    Q_EMIT changed();
}

bool BookmarkNameEditorViewModel::hasPendingCommand() const
{
    return m_link.controller()->state().pendingCommand.has_value();
}

void BookmarkNameEditorViewModel::setText(const QString &text)
{
    // Setting the same text again causes no refresh and no signal.
    if (text == m_text)
        return;
    m_text = text;
    refresh();
}

void BookmarkNameEditorViewModel::resumed()
{
    fireAndForget(m_link.controller()->reload());
}

BookmarkNameEditorView BookmarkNameEditorViewModel::workOutView() const
{
    const BookmarkGroupController &controller = *m_link.controller();
    const BookmarkGroupControllerState &s = controller.state();
    // Before a snapshot arrives the name is checked against an empty list.
    const QList<BookmarkGroup> groups = s.snapshot ? s.snapshot->groups : QList<BookmarkGroup>();
    // A rename passes its own group's id so that its present name does not count as taken.
    const std::optional<QString> excluding = m_target ? std::optional<QString>(m_target->id) : std::nullopt;
    const std::optional<QString> error = bookmarkGroupNameError(m_text, groups, excluding);
    BookmarkNameEditorView v;
    v.title = m_target ? QStringLiteral("修改名称") : QStringLiteral("新建分组");
    // An untouched empty field shows no complaint, but the error found still blocks saving below.
    if (!m_text.isEmpty())
        v.error = error;
    v.counter = QStringLiteral("%1 / 20").arg(bookmarkGroupNameLength(m_text));
    // An unchanged name cannot be saved: renaming "Work" to "Work" leaves the button off.
    bool allowed = controller.isIdle() && dirty() && !error;
    if (!m_target) {
        allowed = allowed && controller.canCreate();
    } else {
        // The group may have been deleted or restricted since the editor opened, so it is looked
        // up anew each time.
        const BookmarkGroup *group = s.snapshot ? s.snapshot->group(m_target->id) : nullptr;
        allowed = allowed && group && group->editable;
    }
    v.saveEnabled = allowed;
    v.saveLabel = s.submitting ? QStringLiteral("保存中…") : m_target ? QStringLiteral("保存名称") : QStringLiteral("创建分组");
    return v;
}

QCoro::Task<bool> BookmarkNameEditorViewModel::save()
{
    // The sheet belongs to the account it was opened for.
    if (!m_link.isCurrent(m_identity) || !view().saveEnabled)
        co_return false;
    // Carries the result out of the action, which itself returns nothing.
    const auto saved = std::make_shared<bool>(false);
    auto running = runAction([this, saved](ScreenAction &action) -> QCoro::Task<void> {
        // The link can change controllers, so the one in use is held here until its command ends.
        const std::shared_ptr<BookmarkGroupController> controller = m_link.controller();
        auto saving = m_target ? controller->rename(m_target->id, m_text) : controller->create(m_text);
        *saved = co_await action.wait(std::move(saving));
    });
    const bool ran = co_await std::move(running);
    // Both must hold: the action ran, and the controller confirmed the name.
    co_return ran && *saved;
}
