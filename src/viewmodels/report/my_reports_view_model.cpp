/*
 * Feeds a paged list of report records from the repository and watches whether the session
 * identity still matches the one read at construction. The constructor wraps the repository in a
 * loader that turns typed records into the generic items of the paged store; paging then lives in
 * that store, while this holder's own state carries only the session notice. Static helpers turn
 * errors, ids and reason codes into text and paths.
 */
#include "viewmodels/report/my_reports_view_model.h"

#include "api/client/api_exception.h"
#include "api/report/report_repository_providers.h"
#include "api/report/report_status_repository.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"

#include <QHash>

MyReportsViewModel::MyReportsViewModel(ProviderContainer &container)
    : ScreenStateHolder({}, [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_session(container.read(sessionIdentityProvider))
{
    PagedStore::Options options;
    const std::shared_ptr<ReportStatusRepository> repository = container.read(reportStatusRepositoryProvider);
    options.load = [repository](PageRequest request) -> QCoro::Task<PagedPage> {
        // The captures belong to the lambda object, not to the coroutine, so a copy in the
        // coroutine's frame keeps the repository alive across the suspension.
        const auto source = repository;
        auto fetching = source->records(request.cursor);
        const CursorPage<ReportRecord> page = co_await std::move(fetching);
        PagedPage erased;
        // The store knows items by a string id, so record 42 becomes "42" with the whole record in
        // the variant.
        for (const ReportRecord &record : page.items)
            erased.items.append(PagedItem { QString::number(record.id), QVariant::fromValue(record) });
        // A cursor is passed on only when the server both reports more and gives a usable one.
        // With hasMore true and an empty cursor, the page carries no next cursor.
        if (page.hasMore && page.nextCursor && !page.nextCursor->isEmpty())
            erased.nextCursor = page.nextCursor;
        co_return erased;
    };
    // Must be set before the options are moved into the store below.
    options.repeats = PagedStore::Repeats::LatestContent;
    m_store = std::make_shared<PagedStore>(std::move(options));
    bindPagedStore(*m_store, m_session);
}

MyReportsViewModel::~MyReportsViewModel() = default;

QCoro::Task<void> MyReportsViewModel::reload()
{
    // Holds the store for the whole reload, even if this holder is destroyed meanwhile.
    const std::shared_ptr<PagedStore> store = m_store;
    auto reloading = store->reloadFirstPageSettled();
    co_await std::move(reloading);
}

void MyReportsViewModel::sessionIdentityChanged(const SessionIdentity &identity)
{
    // One way only: once the notice is set, returning to the first identity does not clear it.
    if (identity != m_session && !state().sessionChanged)
        setState(MyReportsState { true });
}

QString MyReportsViewModel::failureText(const std::exception_ptr &error)
{
    if (!error)
        return kLoadFailed;
    // An exception_ptr can be sorted by type only by throwing it again. Anything but an
    // ApiException falls through to the fixed text.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        return failure.message().isEmpty() ? kLoadFailed : failure.message();
    } catch (...) {
    }
    return kLoadFailed;
}

QString MyReportsViewModel::resultPath(qint64 reportId)
{
    return QStringLiteral("/mine/reports/") + QString::number(reportId);
}

QString reportResultReasonLabel(const QString &code)
{
    static const QHash<QString, QString> kLabels {
        { QStringLiteral("spam"), QStringLiteral("垃圾广告") },
        { QStringLiteral("harassment"), QStringLiteral("骚扰辱骂") },
        { QStringLiteral("pornography"), QStringLiteral("色情低俗") },
        { QStringLiteral("violence"), QStringLiteral("暴力内容") },
        { QStringLiteral("fraud"), QStringLiteral("欺诈引流") },
        { QStringLiteral("illegal_content"), QStringLiteral("涉嫌违法") },
        { QStringLiteral("privacy_violation"), QStringLiteral("侵犯隐私") },
        { QStringLiteral("copyright"), QStringLiteral("侵犯版权") },
        { QStringLiteral("platform_policy"), QStringLiteral("违反平台规则") },
    };
    // A code missing from the table, an empty one included, gets the general label.
    return kLabels.value(code, QStringLiteral("其他原因"));
}
