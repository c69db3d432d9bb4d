/*
 * Looks up a single chat group by its full code and holds what the search sheet shows. The sheet
 * reports each change of the text through edited(), which raises the generation; search() then
 * runs for the text of that generation and ends in finishSearch() with a group, a message or
 * neither. The isCurrent callback is asked before the request, on the answer and again when the
 * result is chosen, and an empty callback counts as not current.
 */
#include "viewmodels/messages/group_code_search_view_model.h"

#include "api/chat/group_discovery_repository.h"
#include "api/chat/group_companion_repository_providers.h"
#include "api/client/api_exception.h"
#include "providers/provider_container.h"
#include "utils/text.h"

#include <QRegularExpression>

namespace {

// The pattern is anchored at both ends, so group_a1b2c3d45, one character too long, does not
// match. It is built on the first call and shared afterwards.
const QRegularExpression &groupCodePattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("group_[a-z0-9]{8}")));
    return pattern;
}

} // namespace

GroupCodeSearchViewModel::GroupCodeSearchViewModel(
    ProviderContainer &container, std::function<bool()> isCurrent, QObject *parent)
    : GroupCodeSearchViewModel(container.read(groupDiscoveryRepositoryProvider), std::move(isCurrent), parent)
{
}

// The identity reader handed to the base is empty; whether the caller still stands is asked
// through isCurrent instead.
GroupCodeSearchViewModel::GroupCodeSearchViewModel(
    std::shared_ptr<GroupDiscoveryRepository> repository, std::function<bool()> isCurrent, QObject *parent)
    : ScreenStateHolder<GroupCodeSearchState>(GroupCodeSearchState {}, {}, std::chrono::milliseconds(0), {}, parent)
    , m_repository(std::move(repository))
    , m_isCurrent(std::move(isCurrent))
{
    // An edit of the field abandons the search it started.
    setActionScope(ScreenAction::scopeOf<quint64>([this] { return state().generation; }));
}

std::optional<QString> GroupCodeSearchViewModel::normalizedCode(const QString &text)
{
    // Lower-casing comes before the match because the pattern knows no capitals: GROUP_A1B2C3D4
    // passes as group_a1b2c3d4, while a1b2c3d4 without its prefix gives nullopt.
    const QString code = Text::trim(text).toLower();
    if (!groupCodePattern().match(code).hasMatch())
        return std::nullopt;
    return code;
}

// The order of the checks decides: a member of a full group reads as joined, not as full. A
// memberLimit of 0 or less skips the full check; with a limit of 200, the 200th member makes the
// group full.
QString GroupCodeSearchViewModel::resultStatus(const ChatGroupSummary &group)
{
    if (group.isJoined())
        return QStringLiteral("已加入");
    if (group.isJoinApplicationPending())
        return QStringLiteral("申请审核中");
    if (group.memberLimit > 0 && group.memberCount >= group.memberLimit)
        return QStringLiteral("群成员已满");
    if (group.joinPolicy == QLatin1String("approval"))
        return QStringLiteral("入群需审核");
    if (group.joinPolicy == QLatin1String("open"))
        return QStringLiteral("符合条件可加入，无需审核");
    return QStringLiteral("入群规则请查看详情");
}

QString GroupCodeSearchViewModel::resultSubtitle(const ChatGroupSummary &group)
{
    return QString::number(group.memberCount) + QStringLiteral(" 人 · ") + resultStatus(group)
        + QStringLiteral("\n查看社群详情");
}

void GroupCodeSearchViewModel::edited()
{
    // The new generation changes both the action scope and the key of the next search. The
    // searching flag is cleared here because the abandoned search no longer reports its end.
    GroupCodeSearchState next = state();
    ++next.generation;
    next.isSearching = false;
    next.result.reset();
    next.message.reset();
    setState(std::move(next));
}

void GroupCodeSearchViewModel::showActionError(const QString &message)
{
    finishSearch(std::nullopt, message);
}

void GroupCodeSearchViewModel::finishSearch(std::optional<ChatGroupSummary> result, std::optional<QString> message)
{
    GroupCodeSearchState next = state();
    // A caller no longer current sees nothing of the answer; the button only comes back.
    if (m_isCurrent && m_isCurrent()) {
        next.result = std::move(result);
        next.message = std::move(message);
    }
    next.isSearching = false;
    setState(std::move(next));
}

QCoro::Task<void> GroupCodeSearchViewModel::search(QString text)
{
    // One search at a time for the text of one edit.
    auto body = [this, text](ScreenAction &action) -> QCoro::Task<void> {
        if (!m_isCurrent || !m_isCurrent())
            co_return;
        // The earlier result is cleared for a malformed code too, so the format hint does not
        // stand beside an old group.
        const std::optional<QString> code = normalizedCode(text);
        GroupCodeSearchState started = state();
        started.result.reset();
        if (!code) {
            started.message = kFormatHint;
            setState(std::move(started));
            co_return;
        }
        started.isSearching = true;
        started.message.reset();
        setState(std::move(started));
        const std::optional<ChatGroupSummary> found = co_await action.wait(m_repository->search(*code));
        // A group comes without a message, and no group comes with kNotFound.
        finishSearch(found, found ? std::nullopt : std::optional(kNotFound));
    };
    co_await runKeyedAction(
        QStringLiteral("search:%1").arg(state().generation), std::move(body),
        [this](const ScreenActionFailure &failure) {
            // Rethrowing is how the stored exception's type is read. A connection failure or a
            // timeout gets the offline text; other errors keep the message they came with.
            QString message = failure.message;
            try {
                std::rethrow_exception(failure.error);
            } catch (const ApiException &error) {
                if (error.type() == ApiExceptionType::connection || error.type() == ApiExceptionType::timeout)
                    message = kOffline;
            } catch (...) {
            }
            finishSearch(std::nullopt, message);
        },
        kFailed);
}

std::optional<qint64> GroupCodeSearchViewModel::chooseResult() const
{
    if (!state().result || !m_isCurrent || !m_isCurrent())
        return std::nullopt;
    return state().result->id;
}
