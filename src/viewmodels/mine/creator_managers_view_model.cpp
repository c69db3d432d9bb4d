/*
 * Loads the manager delegations, turns them into list rows and sends changes to them. Each tab is
 * a PagedStore whose load callback goes through loadShared, so tabs loading at the same time share
 * one runLoad. That run writes the dashboards and the load status into the state, and rowsOf
 * builds each tab's rows from the answer it returns. Invite, decide, revoke and exit take a key
 * from keyFor and pass a closure to act, which sets the busy flag, sends the change, drops the
 * keys and reloads the stores. A session change replaces the keys, the shared load and the state
 * before the stores are bound again.
 */
#include "viewmodels/mine/creator_managers_view_model.h"

#include "api/client/api_exception.h"
#include "api/im/friend_candidate.h"
#include "api/mine/creator_manager_providers.h"
#include "api/mine/creator_manager_repository.h"
#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace {

// The one error code that runLoad accepts for the own list; any other error there fails the whole
// load.
constexpr qint64 kOwnListRefused = 40303;

CreatorManagerRow managerTextRow(CreatorManagerRow::Kind kind, QString title)
{
    CreatorManagerRow row;
    row.kind = kind;
    row.title = std::move(title);
    return row;
}

// A section: its header, then its delegations or its empty text; the last row closes the card.
void appendManagerSection(QList<CreatorManagerRow> &rows, CreatorManagerRow header, const QList<CreatorManagerDelegation> &items,
    bool owned, const QString &emptyText)
{
    // Set here, so callers fill in only the texts and the invite fields.
    header.kind = CreatorManagerRow::Kind::Section;
    rows.append(std::move(header));
    for (const CreatorManagerDelegation &delegation : items) {
        CreatorManagerRow tile;
        tile.kind = CreatorManagerRow::Kind::Tile;
        tile.delegation = delegation;
        tile.owned = owned;
        rows.append(tile);
    }
    if (items.isEmpty())
        rows.append(managerTextRow(CreatorManagerRow::Kind::Empty, emptyText));
    // The list cannot be empty here because the header was just added. Two delegations give
    // header, tile and closing tile; none gives header and closing empty text.
    rows.last().last = true;
}

// A tile is keyed by its delegation, so its key survives rows being added or removed above it. The
// prefix keeps "owned-12" apart from "incoming-12" should an id occur in both lists. Other rows
// are keyed by position, the notice being "row-0".
QString managerRowKey(const CreatorManagerRow &row, qsizetype index)
{
    if (row.kind == CreatorManagerRow::Kind::Tile)
        return QStringLiteral("%1-%2").arg(row.owned ? u"owned" : u"incoming").arg(row.delegation.id);
    return QStringLiteral("row-%1").arg(index);
}

// The writes, each owning its arguments in its frame. The returned delegation is not used: the lists load again.
QCoro::Task<void> sendInvite(std::shared_ptr<CreatorManagerRepository> repository, qint64 id, QString key)
{
    (void)co_await repository->invite(id, std::move(key));
}

QCoro::Task<void> sendDecision(std::shared_ptr<CreatorManagerRepository> repository,
    CreatorManagerDelegation delegation, QString decision, QString key)
{
    (void)co_await repository->decide(std::move(delegation), std::move(decision), std::move(key));
}

QCoro::Task<void> sendEnd(
    std::shared_ptr<CreatorManagerRepository> repository, CreatorManagerDelegation delegation, QString key, bool exit)
{
    if (exit)
        (void)co_await repository->exit(std::move(delegation), std::move(key));
    else
        (void)co_await repository->revoke(std::move(delegation), std::move(key));
}

} // namespace

CreatorManagersViewModel::CreatorManagersViewModel(
    ProviderContainer &container, bool managedOnly, std::chrono::milliseconds interval)
    : ScreenStateHolder({}, [providers = &container] { return providers->read(sessionIdentityProvider); }, interval)
    , m_container(container)
    , m_managedOnly(managedOnly)
    , m_repository(container.read(creatorManagerRepositoryProvider))
{
    // Both managed-only tabs show the same incoming dashboard, split by status in rowsOf.
    const int tabs = managedOnly ? 2 : 1;
    for (int tab = 0; tab < tabs; ++tab) {
        PagedStore::Options options;
        // The stores are handed out as shared pointers and can outlive this holder, so their
        // callback must not rely on a plain this.
        const QPointer<CreatorManagersViewModel> self(this);
        // The page request is not looked at, since the dashboards arrive whole and one page
        // carries all rows of the tab.
        options.load = [self, tab](PageRequest) -> QCoro::Task<PagedPage> {
            if (!self)
                throw ApiException(ApiExceptionType::cancelled, QStringLiteral("页面已关闭"));
            auto loading = self->loadShared();
            const Loaded loaded = co_await std::move(loading);
            PagedPage page;
            // The holder can go away during the await; the members read below would then be gone
            // as well.
            if (!self)
                co_return page;
            const QList<CreatorManagerRow> rows
                = rowsOf(loaded.owned, loaded.incoming, self->m_managedOnly, tab, self->state().busy);
            for (qsizetype i = 0; i < rows.size(); ++i)
                page.items.append(PagedItem { managerRowKey(rows.at(i), i), QVariant::fromValue(rows.at(i)) });
            co_return page;
        };
        auto store = std::make_shared<PagedStore>(std::move(options));
        bindPagedStore(*store, container.read(sessionIdentityProvider));
        m_stores.push_back(std::move(store));
    }
    container.listen(this, sessionIdentityProvider, [this](const auto &...) { onSessionChanged(); });
}

CreatorManagersViewModel::~CreatorManagersViewModel() = default;

const std::shared_ptr<PagedStore> &CreatorManagersViewModel::store(int tab) const
{
    // Negative tabs are raised to 0 before the cast, as -1 would otherwise become a huge unsigned
    // number and select the last tab. So store(-1) gives tab 0, and store(5) in the managed-only
    // view gives tab 1.
    return m_stores.at(std::clamp<std::size_t>(std::size_t(std::max(tab, 0)), 0, m_stores.size() - 1));
}

void CreatorManagersViewModel::onSessionChanged()
{
    // Everything of the former account goes: its lists, its error, the running action's flag and its keys. The
    // stores clear their rows and load again for the new identity.
    m_intentKeys.clear();
    // A load still running for the former account now fails its current() test and writes nothing
    // into the state.
    ++m_loadSerial;
    // Has to be replaced before the stores are bound below, because their new loads go through it.
    m_load = std::make_unique<SingleFlight<Loaded>>();
    // The values follow the order in which the state declares its fields: lists, loading, failed,
    // busy, toast. The serial is carried over so that the next toast still gets a number not used
    // before.
    setState(CreatorManagersState { std::nullopt, std::nullopt, true, false, false, QString(), state().toastSerial });
    resetActionInterval();
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    for (const auto &store : m_stores)
        bindPagedStore(*store, identity);
}

// Callers that arrive while a load is running receive that load's result or its exception. With
// two tabs reloading together the server is asked once.
QCoro::Task<CreatorManagersViewModel::Loaded> CreatorManagersViewModel::loadShared()
{
    const QPointer<CreatorManagersViewModel> self(this);
    return m_load->run([self]() -> QCoro::Task<Loaded> {
        if (!self)
            throw ApiException(ApiExceptionType::cancelled, QStringLiteral("页面已关闭"));
        auto loading = self->runLoad();
        co_return co_await std::move(loading);
    });
}

QCoro::Task<CreatorManagersViewModel::Loaded> CreatorManagersViewModel::runLoad()
{
    const QPointer<CreatorManagersViewModel> self(this);
    const quint64 serial = ++m_loadSerial;
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    // Tells whether this run may still write the state: the holder exists, no later load or
    // session change has raised the serial, and the identity is the same. It is asked again after
    // the awaits, as each of these can change meanwhile.
    const auto current = [self, serial, identity] {
        return self && self->m_loadSerial == serial && self->m_container.read(sessionIdentityProvider) == identity;
    };
    {
        CreatorManagersState next = state();
        next.loading = true;
        next.failed = false;
        setState(next);
    }
    // Copied into the frame so that the code after an await does not need the holder for them.
    const std::shared_ptr<CreatorManagerRepository> repository = m_repository;
    const bool managedOnly = m_managedOnly;
    try {
        // One after the other, never together.
        auto readingIncoming = repository->fetchIncomingAndManaged();
        Loaded loaded;
        loaded.incoming = co_await std::move(readingIncoming);
        // A run that is out of date by now does not send the second request.
        if (current() && !managedOnly) {
            try {
                auto readingOwned = repository->fetchOwned();
                loaded.owned = co_await std::move(readingOwned);
            } catch (const ApiException &error) {
                // A refusal leaves loaded.owned absent and the load still succeeds, so the
                // incoming list is shown without the own section.
                if (error.code() != kOwnListRefused)
                    throw;
            }
        }
        if (current()) {
            // The state is taken anew, since the busy flag or the toast may have changed during
            // the awaits.
            CreatorManagersState next = self->state();
            next.owned = loaded.owned;
            next.incoming = loaded.incoming;
            next.loading = false;
            next.failed = false;
            self->setState(next);
        }
        co_return loaded;
    } catch (...) {
        if (current()) {
            CreatorManagersState next = self->state();
            // Both lists go, even if the incoming one had been read before the own list failed, so
            // the state never pairs failed with old lists.
            next.owned.reset();
            next.incoming.reset();
            next.loading = false;
            next.failed = true;
            self->setState(next);
        }
        // Passed on so that the stores waiting for this load see the failure too.
        throw;
    }
}

QCoro::Task<void> CreatorManagersViewModel::reload()
{
    // Every tab's reload starts before any is awaited, so they share one load.
    const std::vector<std::shared_ptr<PagedStore>> stores = m_stores;
    std::vector<QCoro::Task<void>> reloads;
    for (const auto &store : stores)
        reloads.push_back(store->reloadFirstPageSettled());
    for (auto &reloading : reloads)
        co_await std::move(reloading);
}

// Works from its arguments alone. The notice comes first in each view; the managed-only view then
// has one section, the full view up to two.
QList<CreatorManagerRow> CreatorManagersViewModel::rowsOf(const std::optional<CreatorManagerDashboard> &owned,
    const CreatorManagerDashboard &incoming, bool managedOnly, int tab, bool busy)
{
    QList<CreatorManagerRow> rows;
    rows.append(managerTextRow(CreatorManagerRow::Kind::Notice, QStringLiteral("管理员可协助管理社区的帖子和评论。")));
    rows.last().subtitle = QStringLiteral("不会获得账号安全、认证、收益、创作者设置或社群管理员权限。");
    if (managedOnly) {
        // Tab 0 keeps the status "active" and any other tab "pending"; a delegation with a
        // different status appears in neither.
        const bool active = tab == 0;
        QList<CreatorManagerDelegation> items;
        for (const CreatorManagerDelegation &delegation : incoming.items) {
            if (delegation.status == (active ? QStringLiteral("active") : QStringLiteral("pending")))
                items.append(delegation);
        }
        CreatorManagerRow header;
        header.title = active ? QStringLiteral("受托管理的创作者") : QStringLiteral("收到的管理员邀请");
        appendManagerSection(rows, header, items, false,
            active ? QStringLiteral("暂无管理中的社区，接受邀请后可在这里管理") : QStringLiteral("暂无待接受邀请"));
        return rows;
    }
    // An absent own list drops the whole section, while a list that is present but empty still
    // gets its header and empty text.
    if (owned) {
        const qsizetype count = owned->items.size();
        // Every item counts, whatever its status. With a maximum of 3, three items add the quota
        // line and disable inviting, while two leave it enabled unless an action is running.
        const bool full = count >= owned->maxManagers;
        if (full)
            rows.append(managerTextRow(CreatorManagerRow::Kind::QuotaFull, QStringLiteral("管理员名额已满，待接受邀请也占用名额")));
        CreatorManagerRow header;
        header.title = QStringLiteral("我的管理员");
        header.subtitle = QStringLiteral("已使用 %1/%2 个名额").arg(count).arg(owned->maxManagers);
        header.invite = true;
        header.inviteEnabled = !busy && !full;
        appendManagerSection(rows, header, owned->items, true,
            QStringLiteral("还没有管理员，最多可邀请 %1 名").arg(owned->maxManagers));
    }
    CreatorManagerRow header;
    header.title = QStringLiteral("收到的邀请与受托创作者");
    // No status filter here: invitations and accepted delegations stand together in one section.
    appendManagerSection(rows, header, incoming.items, false, QStringLiteral("暂无管理员邀请或受托创作者"));
    return rows;
}

QString CreatorManagersViewModel::keyFor(const QString &intent)
{
    // The key is stored under the intent's text, so two attempts to invite user 42 both look up
    // "invite:42" and send the same key.
    auto it = m_intentKeys.find(intent);
    if (it == m_intentKeys.end())
        it = m_intentKeys.insert(intent, QUuid::createUuid().toString(QUuid::WithoutBraces));
    return it.value();
}

QString CreatorManagersViewModel::inviteIntent(qint64 managerUserId)
{
    return QStringLiteral("invite:%1").arg(managerUserId);
}

QString CreatorManagersViewModel::decideIntent(const CreatorManagerDelegation &delegation, const QString &decision)
{
    // The version is part of the text, so once delegation 7 moves from version 2 to 3 the same
    // decision counts as a new intent. Different decisions on one version also get separate keys.
    return QStringLiteral("decide:%1:%2:%3").arg(delegation.id).arg(delegation.version).arg(decision);
}

QString CreatorManagersViewModel::revokeIntent(const CreatorManagerDelegation &delegation)
{
    // The prefix keeps this apart from exitIntent, which is built from the same id and version.
    return QStringLiteral("revoke:%1:%2").arg(delegation.id).arg(delegation.version);
}

QString CreatorManagersViewModel::exitIntent(const CreatorManagerDelegation &delegation)
{
    return QStringLiteral("exit:%1:%2").arg(delegation.id).arg(delegation.version);
}

void CreatorManagersViewModel::showActionError(const QString &message)
{
    CreatorManagersState next = state();
    next.toast = message;
    // Lets the page show the same error text again when an action fails twice in a row.
    ++next.toastSerial;
    setState(next);
}

QCoro::Task<bool> CreatorManagersViewModel::act(std::function<QCoro::Task<void>()> operation)
{
    // Refused without a toast. The key the caller has already asked for stays stored and serves a
    // later attempt.
    if (state().busy)
        co_return false;
    const QPointer<CreatorManagersViewModel> self(this);
    // Uses self without testing it, so it may be called only while the holder exists.
    const auto setBusy = [self](bool busy) {
        CreatorManagersState next = self->state();
        next.busy = busy;
        self->setState(next);
    };
    // Written by reference from the action below, which works because this frame waits for that
    // action to end. It turns true only after both the change and the reload are through.
    bool done = false;
    auto running = runAction(
        [self, operation, setBusy, &done](ScreenAction &action) -> QCoro::Task<void> {
            setBusy(true);
            try {
                co_await action.wait(operation());
            } catch (...) {
                // The intent keys are deliberately left in place on this path, so repeating the
                // action sends the same key.
                if (action.current())
                    setBusy(false);
                throw;
            }
            // A success ends every intent: the next attempt of anything gets a new key.
            self->m_intentKeys.clear();
            // Makes readers of this provider fetch again rather than keep the dashboard from
            // before the change.
            self->m_container.invalidate(managedCreatorDashboardProvider);
            // The busy flag stays on during the reload, so no second action starts from
            // delegations whose versions are out of date.
            co_await action.wait(self->reload());
            setBusy(false);
            done = true;
        },
        QString::fromUtf16(kUnconfirmed));
    (void)co_await std::move(running);
    // The result of runAction is set aside; callers learn from done whether everything was
    // completed.
    co_return done;
}

QCoro::Task<bool> CreatorManagersViewModel::invite(FriendCandidate candidate)
{
    const std::shared_ptr<CreatorManagerRepository> repository = m_repository;
    // Taken before act starts, and the closure holds its own copies of all it sends, so nothing
    // depends on the candidate afterwards.
    const QString key = keyFor(inviteIntent(candidate.id));
    const qint64 id = candidate.id;
    return act([repository, id, key] { return sendInvite(repository, id, key); });
}

QCoro::Task<bool> CreatorManagersViewModel::decide(CreatorManagerDelegation delegation, QString decision)
{
    const std::shared_ptr<CreatorManagerRepository> repository = m_repository;
    // Key and request come from the same delegation value, so the version in the key matches the
    // one being sent.
    const QString key = keyFor(decideIntent(delegation, decision));
    return act([repository, delegation, decision, key] { return sendDecision(repository, delegation, decision, key); });
}

QCoro::Task<bool> CreatorManagersViewModel::revoke(CreatorManagerDelegation delegation)
{
    const std::shared_ptr<CreatorManagerRepository> repository = m_repository;
    const QString key = keyFor(revokeIntent(delegation));
    // The last argument selects revoke in sendEnd; exit below passes true for the other call.
    return act([repository, delegation, key] { return sendEnd(repository, delegation, key, false); });
}

QCoro::Task<bool> CreatorManagersViewModel::exit(CreatorManagerDelegation delegation)
{
    const std::shared_ptr<CreatorManagerRepository> repository = m_repository;
    const QString key = keyFor(exitIntent(delegation));
    return act([repository, delegation, key] { return sendEnd(repository, delegation, key, true); });
}
