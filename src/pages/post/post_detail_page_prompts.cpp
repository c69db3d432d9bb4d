/*
 * Shows the post detail screen's dialogs, sheets and toasts over its page and passes its
 * navigation requests to the router. attach() has to come first, since it supplies the page and
 * the navigation callbacks; until then, and again once the page is destroyed, the prompts return
 * at once with false or nothing. Page and composer are held through QPointer, so either may go
 * before this object does.
 */
#include "pages/post/post_detail_page_prompts.h"

#include "async/fire_and_forget.h"
#include "components/bookmark/bookmark_move_sheet.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_toast.h"
#include "components/post/post_comment_composer.h"
#include "pages/report/report_target_page.h"
#include "pages/share/share_options.h"
#include "utils/guarded_navigation.h"
#include "utils/route_navigator.h"
#include "viewmodels/bookmark/bookmark_move_sheet_view_model.h"

PostDetailPagePrompts::PostDetailPagePrompts(ProviderContainer &container)
    : m_container(container)
{
}

void PostDetailPagePrompts::attach(QWidget *page, Navigation navigation)
{
    m_page = page;
    m_navigation = std::move(navigation);
}

QCoro::Task<bool> PostDetailPagePrompts::confirmDelete(QString title, QString text)
{
    if (!m_page)
        co_return false;
    auto asking = NuvoAlertDialog::confirm(m_page, std::move(title), std::move(text), QStringLiteral("删除"), true);
    co_return co_await std::move(asking);
}

QCoro::Task<bool> PostDetailPagePrompts::report(QString targetType, qint64 targetId, QString title)
{
    if (!m_page)
        co_return false;
    // The getter itself may be empty, and calling an empty std::function throws, so it is tested
    // first. The navigator is looked up anew for this request and may be null.
    RouteNavigator *navigator = m_navigation.navigator ? m_navigation.navigator() : nullptr;
    auto presenting = ReportTargetPage::present(
        m_page, m_container, ReportTargetArgs {std::move(targetType), targetId, std::nullopt, std::move(title)}, navigator);
    co_return co_await std::move(presenting);
}

QCoro::Task<void> PostDetailPagePrompts::share(qint64 postId)
{
    if (!m_page)
        co_return;
    RouteNavigator *navigator = m_navigation.navigator ? m_navigation.navigator() : nullptr;
    auto sharing = showShareOptions(m_page, m_container, ShareTarget {QStringLiteral("post"), postId}, navigator);
    co_await std::move(sharing);
}

void PostDetailPagePrompts::toast(const QString &text, PostDetailToastType type)
{
    if (!m_page)
        return;
    // Stays empty for a type other than error and success, so the toast is then shown without a
    // particular look.
    std::optional<NuvoToastType> look;
    if (type == PostDetailToastType::error)
        look = NuvoToastType::Error;
    else if (type == PostDetailToastType::success)
        look = NuvoToastType::Success;
    NuvoToast::show(m_page, text, look);
}

void PostDetailPagePrompts::open(const QString &path)
{
    // Without a navigator the request is dropped. The push runs detached, with the navigator in a
    // QPointer because it may be destroyed before the push is done.
    RouteNavigator *navigator = m_navigation.navigator ? m_navigation.navigator() : nullptr;
    if (navigator)
        fireAndForget(GuardedNavigation::pushGuarded(QPointer<RouteNavigator>(navigator), path));
}

void PostDetailPagePrompts::close(bool result)
{
    if (m_navigation.close)
        m_navigation.close(result);
}

void PostDetailPagePrompts::setComposerFocus(bool focused)
{
    if (m_composer)
        m_composer->setFieldFocus(focused);
}

bool PostDetailPagePrompts::isCurrentRoute() const
{
    // Without a router (a page shown on its own) the page is all there is.
    return m_page && (!m_navigation.isCurrent || m_navigation.isCurrent());
}

QCoro::Task<void> PostDetailPagePrompts::chooseBookmarkGroup(std::shared_ptr<BookmarkMoveSheetViewModel> sheet)
{
    if (!m_page)
        co_return;
    auto showing = BookmarkMoveSheet::present(m_page, std::move(sheet));
    co_await std::move(showing);
}
