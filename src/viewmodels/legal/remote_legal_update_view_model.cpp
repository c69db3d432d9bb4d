/*
 * Saves the user's choice on a legal update and decides whether the page is finished. A choice
 * runs as one screen action: saving is set, the injected function is awaited, then either the
 * declined state is shown or onDone is called. Failures go to showActionError().
 */
#include "viewmodels/legal/remote_legal_update_view_model.h"

#include "async/fire_and_forget.h"

#include <chrono>

RemoteLegalUpdateViewModel::RemoteLegalUpdateViewModel(
    QString slot, Choose choose, std::function<void()> onDone, QObject *parent)
    // A failed choice may be made again at once.
    : ScreenStateHolder(RemoteLegalUpdatePageState {}, {}, std::chrono::milliseconds(0), {}, parent)
    , m_slot(std::move(slot))
    , m_choose(std::move(choose))
    , m_onDone(std::move(onDone))
{
}

// Clearing saving is what permits another try, since choose() returns early while it is set.
void RemoteLegalUpdateViewModel::showActionError(const QString &)
{
    RemoteLegalUpdatePageState next = state();
    next.saving = false;
    next.errorText = QString::fromUtf8(kSaveFailedText);
    setState(next);
}

void RemoteLegalUpdateViewModel::choose(bool accept)
{
    if (state().saving)
        return;
    fireAndForget(runAction([this, accept](ScreenAction &action) { return chooseBody(action, accept); }));
}

QCoro::Task<void> RemoteLegalUpdateViewModel::chooseBody(ScreenAction &action, bool accept)
{
    RemoteLegalUpdatePageState next = state();
    next.saving = true;
    next.errorText.reset();
    setState(next);
    // The copy in the coroutine frame keeps the function and its captures alive during the wait,
    // even if the holder is removed.
    const auto choose = m_choose;
    auto choosing = choose(accept);
    co_await action.wait(std::move(choosing));
    next = state();
    next.saving = false;
    // Only a declined "bootstrap" update stops here; declining one with the slot "contact_match"
    // goes on to onDone like an acceptance.
    if (!accept && blocksBack()) {
        // The block stays: the user may read on and accept later.
        next.declined = true;
        setState(next);
        co_return;
    }
    setState(next);
    // onDone may remove the page, and this holder with it: it is the action's last step.
    if (m_onDone)
        m_onDone();
}

// The consent flag is tested before the scope, so an update that needs no consent gets the same
// notice for every scope, "bootstrap" included.
QString remoteLegalUpdateBodyText(const QString &scope, bool requiresConsent)
{
    if (!requiresConsent)
        return QStringLiteral("本次为说明更新，不改变您的已有授权。您可以查看更新后的完整正文。");
    if (scope == QLatin1String("bootstrap"))
        return QStringLiteral("请查看本次涉及基础服务的处理变化。同意后继续；相机、通讯录等可选用途仍会单独征求确认。");
    // Every scope other than "bootstrap" and "contact_match" is worded as diagnostic feedback, so
    // a new scope needs its own case here.
    const QString feature = scope == QLatin1String("contact_match") ? QStringLiteral("通讯录匹配") : QStringLiteral("诊断反馈");
    return QStringLiteral("本次更新仅涉及") + feature + QStringLiteral("。暂不同意不影响其他基础服务，使用该功能时仍需单独确认。");
}
