/*
 * Answers permission queries through a status reader and a requester, both replaceable. A request
 * goes through the single flight of its kind, which reads the status first and asks only if
 * needed. The set of asked kinds is shared with those runs.
 */
#include "services/permissions/mobile_permission_requester.h"

#include "providers/ref.h"

// Calling an empty std::function would throw, so each one is replaced here and later calls need no
// check.
MobilePermissionRequester::MobilePermissionRequester(StatusFunction statusReader, StatusFunction requester)
    : m_statusReader(statusReader ? std::move(statusReader) : StatusFunction(&desktopAnswer))
    , m_requester(requester ? std::move(requester) : StatusFunction(&desktopAnswer))
{
}

QCoro::Task<MobilePermissionStatus> MobilePermissionRequester::desktopAnswer(MobilePermissionKind)
{
    co_return MobilePermissionStatus::granted;
}

QCoro::Task<MobilePermissionStatus> MobilePermissionRequester::status(MobilePermissionKind kind)
{
    return m_statusReader(kind);
}

// Creates the flight on first use and keeps it; separate flights let different kinds run at the
// same time.
SingleFlight<MobilePermissionStatus> &MobilePermissionRequester::flightOf(MobilePermissionKind kind)
{
    auto &slot = m_inFlight[kind];
    if (!slot)
        slot = std::make_unique<SingleFlight<MobilePermissionStatus>>();
    return *slot;
}

QCoro::Task<MobilePermissionStatus> MobilePermissionRequester::request(MobilePermissionKind kind)
{
    // The run holds copies of the functions, so it never reaches back into this object.
    return flightOf(kind).run([statusReader = m_statusReader, requester = m_requester, kind, asked = m_asked] {
        return runRequest(statusReader, requester, kind, asked);
    });
}

QCoro::Task<MobilePermissionStatus> MobilePermissionRequester::runRequest(StatusFunction statusReader,
    StatusFunction requester, MobilePermissionKind kind, std::shared_ptr<QSet<MobilePermissionKind>> asked)
{
    const MobilePermissionStatus current = co_await statusReader(kind);
    // Limited access counts as enough. The other statuses, permanentlyDenied included, still lead
    // to a request.
    if (current == MobilePermissionStatus::granted || current == MobilePermissionStatus::limited)
        co_return current;
    const MobilePermissionStatus answer = co_await requester(kind);
    // Reached only after the requester has answered: a kind already granted, or whose request
    // threw, is not recorded.
    asked->insert(kind);
    co_return answer;
}

bool MobilePermissionRequester::isInFlight(MobilePermissionKind kind) const
{
    // Uses find so that a query creates no flight; a kind not yet requested is simply not in
    // flight.
    const auto found = m_inFlight.find(kind);
    return found != m_inFlight.end() && found->second->isRunning();
}

void MobilePermissionRequester::setPresenter(QObject *presenter)
{
    m_presenter = presenter;
}

void MobilePermissionRequester::clearPresenter(const QObject *presenter)
{
    if (m_presenter == presenter)
        m_presenter = nullptr;
}

const Provider<std::shared_ptr<MobilePermissionRequester>> mobilePermissionRequesterProvider(
    "mobilePermissionRequesterProvider", [](Ref &) { return std::make_shared<MobilePermissionRequester>(); });
