#include "viewmodels/messages/group_code_search_view_model.h"

#include "api/chat/group_discovery_repository.h"
#include "api/client/api_exception.h"
#include "utils/text.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

const QRegularExpression &groupCodePattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("group_[a-z0-9]{8}")));
    return pattern;
}

} // namespace

GroupCodeSearchViewModel::GroupCodeSearchViewModel(
    std::shared_ptr<GroupDiscoveryRepository> repository, std::function<bool()> isCurrent, QObject *parent)
    : StateHolder(GroupCodeSearchState {}, parent)
    , m_repository(std::move(repository))
    , m_isCurrent(std::move(isCurrent))
{
}

std::optional<QString> GroupCodeSearchViewModel::normalizedCode(const QString &text)
{
    const QString code = Text::trim(text).toLower();
    if (!groupCodePattern().match(code).hasMatch())
        return std::nullopt;
    return code;
}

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
    GroupCodeSearchState next = state();
    ++next.generation;
    next.isSearching = false;
    next.result.reset();
    next.message.reset();
    setState(std::move(next));
}

QCoro::Task<void> GroupCodeSearchViewModel::search(QString text)
{
    if (state().isSearching || !m_isCurrent || !m_isCurrent())
        co_return;
    const std::optional<QString> code = normalizedCode(text);
    if (!code) {
        GroupCodeSearchState next = state();
        next.result.reset();
        next.message = kFormatHint;
        setState(std::move(next));
        co_return;
    }
    GroupCodeSearchState started = state();
    const quint64 generation = ++started.generation;
    started.isSearching = true;
    started.result.reset();
    started.message.reset();
    setState(std::move(started));

    const QPointer<GroupCodeSearchViewModel> self(this);
    const auto current = [self, generation] {
        return self && self->state().generation == generation && self->m_isCurrent && self->m_isCurrent();
    };
    std::optional<QString> message;
    std::optional<ChatGroupSummary> result;
    bool answered = false;
    try {
        const std::optional<ChatGroupSummary> found = co_await m_repository->search(*code);
        answered = true;
        result = found;
        if (!found)
            message = kNotFound;
    } catch (const ApiException &error) {
        answered = true;
        message = (error.type() == ApiExceptionType::connection || error.type() == ApiExceptionType::timeout)
            ? kOffline
            : error.message();
    } catch (...) {
        answered = true;
        message = kFailed;
    }
    if (!self || self->state().generation != generation)
        co_return;
    GroupCodeSearchState next = self->state();
    if (answered && current()) {
        next.result = result;
        next.message = message;
    }
    next.isSearching = false;
    self->setState(std::move(next));
}

std::optional<qint64> GroupCodeSearchViewModel::chooseResult() const
{
    if (!state().result || !m_isCurrent || !m_isCurrent())
        return std::nullopt;
    return state().result->id;
}
