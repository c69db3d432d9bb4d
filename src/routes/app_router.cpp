/*
 * Turns locations into pages on a root stack and one stack per tab. navigate() takes a ticket,
 * resolve() runs the redirect rules until a location may stay, mayLeave() asks the pages that
 * would be dropped, and apply() changes the stacks before updateView() shows the result. The top
 * entry is the last root page or, with none, the last page of the current tab while the shell is
 * shown. Since several steps suspend, tickets, m_alive and a QPointer to the router are tested
 * again after each wait before anything is changed.
 */
#include "routes/app_router.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "components/common/navigation_back.h"
#include "pages/common/plain_text_page.h"
#include "pages/shell/main_shell.h"
#include "pages/shell/main_tab_bar.h"
#include "routes/app_router_environment.h"
#include "routes/page_stack_navigator.h"
#include "routes/route_back_keys.h"
#include "routes/router_page_navigation.h"
#include "stores/navigation/pending_share_link.h"
#include "routes/route_table.h"
#include "utils/route_leave_guard.h"
#include "utils/text.h"

#include <QAbstractButton>
#include <QLoggingCategory>
#include <QStackedWidget>

namespace {

Q_LOGGING_CATEGORY(lcRouter, "nuvo.router")

// What the redirect reads of the session; the tokens do not count.
bool sameRouting(const RouterSession &a, const RouterSession &b)
{
    return a.authenticated == b.authenticated && a.nextStep == b.nextStep && a.userId == b.userId
        && a.generation == b.generation;
}

// Two absent arguments count as equal and an absent one differs from a present one; only two valid
// variants are compared by value.
bool sameExtra(const QVariant &shown, const QVariant &requested)
{
    if (!shown.isValid() || !requested.isValid())
        return shown.isValid() == requested.isValid();
    return shown == requested;
}

// The page's own guard, or the first one inside it (a gate wraps the page it lets through).
RouteLeaveGuard *leaveGuardOf(QWidget *page)
{
    if (!page)
        return nullptr;
    if (auto *own = qobject_cast<RouteLeaveGuard *>(page))
        return own;
    // findChildren() searches all descendants, so a guard is found however deeply the gate nests
    // it.
    for (QWidget *child : page->findChildren<QWidget *>()) {
        if (auto *guard = qobject_cast<RouteLeaveGuard *>(child))
            return guard;
    }
    return nullptr;
}

} // namespace

// One page on a stack. The widget is owned by its Qt parent, so the pointer turns null if it is
// destroyed elsewhere. The result is completed when the entry is dropped, which ends the wait of
// the push() that opened it.
struct AppRouter::PageEntry {
    QPointer<QWidget> page;
    QString location;
    QVariant extra;
    std::shared_ptr<Completer<QVariant>> result;
};

// Two sessions belong to one identity when the generation and the trimmed user id agree; without a
// user id that field keeps its default.
AppRouter::Identity AppRouter::identityOf(const RouterSession &session)
{
    Identity identity;
    identity.generation = session.generation;
    if (session.userId)
        identity.userId = Text::trim(*session.userId);
    return identity;
}

// The identity is taken from the session at construction, and refresh() and the companion check
// compare later sessions with it.
AppRouter::AppRouter(AppRouterEnvironment &environment, PrimaryTabRefresh *tabRefresh, QObject *parent)
    : QObject(parent)
    , m_environment(&environment)
    , m_tabRefresh(tabRefresh)
    , m_identity(identityOf(environment.session()))
    , m_rootStack(std::make_unique<QStackedWidget>())
{
    m_rootStack->setObjectName(QStringLiteral("root-navigator"));
    // Branch -1 stands for the root stack, here and in the routeBranch property that makeEntry()
    // sets.
    m_rootNavigator = new PageStackNavigator(this, -1, this);
    m_pageNavigation = new RouterPageNavigation(this, this);
    for (int branch = 0; branch < RouteTable::kBranchCount; ++branch)
        m_branchNavigators[branch] = new PageStackNavigator(this, branch, this);
    m_backKeys = new RouteBackKeys(
        m_rootStack.get(), [this] { back(); }, [this](QWidget *widget) { popPageOf(widget); }, this);

    connect(&environment, &AppRouterEnvironment::sessionChanged, this, &AppRouter::refresh);
    connect(&environment, &AppRouterEnvironment::introGuideChanged, this, &AppRouter::refresh);
    connect(&environment, &AppRouterEnvironment::companionStatusChanged, this,
        [this](std::optional<RouterCompanionFlags> previous, RouterCompanionFlags next) {
            // Only a change of the three flags can change a companion check's answer.
            if (!previous || *previous != next)
                refresh();
        });
}

AppRouter::~AppRouter()
{
    // A QPointer to the router is still set while this destructor runs, so m_alive is what stops
    // code resumed by the completions below. Completing each result lets callers waiting in push()
    // finish with an empty value.
    m_alive = false;
    for (auto &entry : m_rootPages)
        if (entry.result)
            entry.result->complete(QVariant());
    for (auto &stack : m_branchPages)
        for (auto &entry : stack)
            if (entry.result)
                entry.result->complete(QVariant());
}

void AppRouter::dispose()
{
    // The new ticket makes navigations that are still waiting give up when they resume. Pages and
    // open results stay as they are until the destructor.
    m_alive = false;
    ++m_navigationTicket;
}

bool AppRouter::registerPage(const QString &pattern, PageFactory factory)
{
    if (!RouteTable::entryFor(pattern))
        return false;
    m_factories.insert(pattern, std::move(factory));
    return true;
}

QWidget *AppRouter::view() const
{
    return m_rootStack.get();
}

QString AppRouter::initialLocation() const
{
    if (!m_environment)
        return QStringLiteral("/login");
    AppRouterEnvironment &environment = *m_environment;
    // The companion link is handed over as a function, so it is looked up only if the redirect
    // calls for it.
    const RouterSession session = environment.session();
    return RouterRedirect::initialLocation(session, environment.completedIntroVersion(),
        environment.pendingShareLink().token(), [&] { return environment.peekCompanionLink(session.userId); });
}

void AppRouter::start()
{
    go(initialLocation());
}

void AppRouter::go(const QString &location, const QVariant &extra)
{
    fireAndForget(navigate(Operation::go, location, extra));
}

// The task finishes when the opened page leaves its stack, with the value given to pop(). It
// yields an empty QVariant if the page is dropped some other way, or if the navigation opens no
// page of its own.
QCoro::Task<QVariant> AppRouter::push(QString location, QVariant extra)
{
    return navigate(Operation::push, std::move(location), std::move(extra));
}

void AppRouter::replace(const QString &location, const QVariant &extra)
{
    fireAndForget(navigate(Operation::replace, location, extra));
}

void AppRouter::refresh()
{
    if (!m_alive || !m_environment)
        return;
    // A new identity gets a router of its own; this one only follows changes within its identity.
    if (identityOf(m_environment->session()) != m_identity)
        return;
    // Before the first page is shown there is no location to check again.
    if (topEntry())
        fireAndForget(navigate(Operation::revalidate, currentLocation(), topEntry()->extra));
}

QCoro::Task<QVariant> AppRouter::navigate(Operation operation, QString location, QVariant extra)
{
    // A refresh re-checks where the router is; it must not cancel a navigation still waiting for its companion
    // check (the token refresh that check's own status request causes is a session change too). So only a
    // navigation the caller asked for takes the navigation ticket; a refresh takes a revalidation ticket and
    // gives way to any navigation that starts after it.
    const bool revalidation = operation == Operation::revalidate;
    // With the ticket at 4, a go() takes 5, and a navigation still holding 4 gives up when it
    // resumes. A refresh then carries 5 as well, so it does not disturb that go(); a later
    // navigation taking 6 ends both.
    const quint64 ticket = revalidation ? m_navigationTicket : ++m_navigationTicket;
    const quint64 revalidationTicket = revalidation ? ++m_revalidationTicket : 0;
    // The router may be destroyed during a wait, so self is tested before any member is read.
    QPointer<AppRouter> self(this);
    const std::optional<QString> resolved = co_await resolve(location, extra, ticket);
    // A later navigation, a disposal or a destroyed router wins over this one.
    if (!self || !m_alive || ticket != m_navigationTicket || !resolved)
        co_return QVariant();
    // A refresh speaks only for the page it re-checked: when a navigation landed meanwhile, that page is gone.
    if (revalidation && (revalidationTicket != m_revalidationTicket || location != currentLocation()))
        co_return QVariant();
    // The argument was meant for the requested location, so a page reached by redirect does not
    // receive it.
    if (*resolved != location)
        extra = QVariant();
    // A refresh that may stay leaves the page untouched. One that is redirected continues as a
    // go() and does not ask the leave guards, which only the other branch does.
    if (revalidation) {
        if (*resolved == currentLocation())
            co_return QVariant();
        operation = Operation::go;
    } else if (std::vector<QPointer<QWidget>> leaving = guardedPagesDroppedBy(operation, *resolved, extra); !leaving.empty()) {
        auto asking = mayLeave(std::move(leaving));
        const bool left = co_await std::move(asking);
        // The answer can take any amount of time, so the conditions checked after resolve() are
        // checked again before the stacks change.
        if (!self || !m_alive || ticket != m_navigationTicket || !left)
            co_return QVariant();
    }
    // Only a push that opened a page gives a result to wait for. The local shared pointer keeps
    // the completer alive after dropEntry() has discarded the page's entry.
    const auto result = apply(operation, *resolved, extra);
    if (!result)
        co_return QVariant();
    co_return co_await result->future();
}

// Follows redirects to the location that may be shown, or gives nullopt when the router or its
// environment has gone.
QCoro::Task<std::optional<QString>> AppRouter::resolve(QString location, QVariant extra, quint64 ticket)
{
    QPointer<AppRouter> self(this);
    // The limit counts redirects, so there is one more decision than that: a limit of 3 would
    // allow hops 0 to 3. A repeat after a changed session uses up a hop too, which keeps the loop
    // finite.
    for (int hop = 0; hop <= kRedirectLimit; ++hop) {
        if (!self || !m_environment)
            co_return std::nullopt;
        // Fetched anew on each hop, because the hop before may have waited for a companion check.
        AppRouterEnvironment &environment = *m_environment;
        const std::optional<RouteState> matched = RouteTable::match(location, extra);
        RedirectInput input;
        input.session = environment.session();
        input.completedIntroVersion = environment.completedIntroVersion();
        input.location = location;
        if (matched)
            input.shareTokenParameter = matched->pathParameter(QStringLiteral("share_token"));
        const RedirectDecision decision = RouterRedirect::decide(input);

        // Done before the switch, since the landing case reads the pending share token that may
        // have been stored just now.
        if (decision.captureShareToken)
            environment.pendingShareLink().set(*decision.captureShareToken);
        // Forgetting the location makes the next companion check invalidate the status again, even
        // when it is for the same location.
        if (decision.leftCompanion)
            m_lastCompanionLocation.reset();
        if (decision.rememberCompanionLink)
            environment.rememberCompanionLink(*decision.rememberCompanionLink, input.session.userId);

        switch (decision.kind) {
        case RedirectDecision::Kind::stay:
            if (decision.preloadHome)
                environment.preloadHomeForRoute(RouterRedirect::pathOf(location));
            co_return location;
        case RedirectDecision::Kind::go:
            location = decision.location;
            // This leaves only the switch; the loop then decides again over the new location, so a
            // redirect target is itself subject to the rules.
            break;
        case RedirectDecision::Kind::landing:
            location = RouterRedirect::landing(environment.pendingShareLink().token(),
                [&] { return environment.peekCompanionLink(input.session.userId); });
            break;
        case RedirectDecision::Kind::companionCheck: {
            auto checking = checkCompanionRoute(location, input.session, ticket);
            const std::optional<QString> redirect = co_await std::move(checking);
            if (!self || !m_environment)
                co_return std::nullopt;
            if (!redirect) {
                // The session moved on within this identity while the check waited (a finished profile step, say):
                // the redirect decides again over the session as it is now.
                if (sameRouting(input.session, m_environment->session()))
                    co_return location;
                continue;
            }
            location = *redirect;
            break;
        }
        }
    }
    qCWarning(lcRouter).noquote() << "event=redirect_limit location=" + location;
    co_return location;
}

// Gives nullopt when the location may stay, otherwise the location to go to. A failed status load
// does not escape as an exception; it enters the decision as statusLoaded = false.
QCoro::Task<std::optional<QString>> AppRouter::checkCompanionRoute(
    QString location, RouterSession session, quint64 ticket)
{
    QPointer<AppRouter> self(this);
    QPointer<AppRouterEnvironment> environment = m_environment;
    // A fresh status for every new companion location; repeated checks of one location reuse it.
    if (m_lastCompanionLocation != location) {
        // Recorded before the wait, so a second check of the same location that starts meanwhile
        // does not invalidate the status being loaded.
        m_lastCompanionLocation = location;
        environment->invalidateCompanionStatus();
    }
    RouterCompanionFlags status;
    bool loaded = false;
    try {
        auto waiting = environment->companionStatus();
        status = co_await std::move(waiting);
        loaded = true;
    } catch (...) {
        loaded = false;
    }
    // resolve() tests for the router and the environment itself before it uses this answer.
    if (!self || !environment)
        co_return QStringLiteral("/home");
    // A refresh meanwhile re-checked a location outside the companion area and forgot this one: the status that
    // just arrived was loaded for it, so a repeated check of it must not load another.
    if (loaded && ticket == m_navigationTicket)
        m_lastCompanionLocation = location;

    CompanionCheckInput input;
    input.statusLoaded = loaded;
    // The flags are consulted only after a successful load; otherwise status still holds its
    // defaults.
    input.allowed = loaded && environment->allowsCompanionRoute(status, location);
    input.historyEnabled = status.historyEnabled;
    input.routerAlive = m_alive;
    // Read after the wait, because the session may by now belong to someone else than when the
    // check began.
    input.identityUnchanged = identityOf(environment->session()) == m_identity;
    const CompanionCheckDecision decision = decideCompanionCheck(input);
    // The link is stored for the user the check was started for, not for whoever is in the session
    // now.
    if (decision.rememberAgain)
        environment->rememberCompanionLink(location, session.userId);
    if (decision.clearRemembered)
        environment->clearCompanionLink();
    co_return decision.redirectTo;
}

// Tries the registered factory first; an empty factory or a nullptr page falls through to the
// plain pages. The result is therefore never null, which makeEntry() relies on when it sets
// properties on the page.
QWidget *AppRouter::buildPage(const RouteState &state) const
{
    if (const auto factory = m_factories.constFind(state.pattern); factory != m_factories.constEnd() && *factory) {
        if (QWidget *page = (*factory)(state))
            return page;
    }
    if (state.pattern == QLatin1String("/home/activity"))
        return new PlainTextPage(QStringLiteral("请从有效活动 Banner 进入活动详情"));
    auto *placeholder = new PlainTextPage();
    // Standing in for a tab's own screen, it is named after the tab.
    if (const RouteEntry *entry = RouteTable::entryFor(state.pattern); entry && entry->isBranchRoot())
        placeholder->showAsTabRoot(MainTabBar::labels().value(entry->branch));
    return placeholder;
}

// Builds the page and adds it to the widget stack of its branch, or to the root stack for -1; the
// caller puts the entry on the matching page list. For a branch the shell must exist already,
// which ensureBranchRoot() sees to.
AppRouter::PageEntry AppRouter::makeEntry(const RouteState &state, int branch)
{
    PageEntry entry;
    entry.location = state.location;
    entry.extra = state.extra;
    entry.page = buildPage(state);
    entry.page->setProperty("routeLocation", state.location);
    // navigatorOf() reads this property to find which stack a widget belongs to.
    entry.page->setProperty("routeBranch", branch);
    entry.result = std::make_shared<Completer<QVariant>>();
    if (branch >= 0)
        m_shell->branchStack(branch)->addWidget(entry.page);
    else
        m_rootStack->addWidget(entry.page);
    return entry;
}

void AppRouter::ensureShell()
{
    if (m_shell)
        return;
    m_shell = new MainShell(*this, m_tabRefresh);
    if (m_environment) {
        m_shell->setOfflineStatusSource(m_environment->offlineStatusSource());
        m_environment->attachShell(*m_shell);
    }
    // The shell sits in the root widget stack but not in m_rootPages, so dropping the root pages
    // leaves it and its tabs in place.
    m_rootStack->insertWidget(0, m_shell);
}

// Afterwards the shell exists and the tab's own screen lies at the bottom of the branch stack, so
// a link straight to a deeper page still has a screen to go back to.
void AppRouter::ensureBranchRoot(int branch)
{
    ensureShell();
    if (!m_branchPages[branch].empty())
        return;
    // Each tab screen is built once and kept while other tabs are shown.
    const auto state = RouteTable::match(RouteTable::branchRoots().at(branch));
    m_branchPages[branch].push_back(makeEntry(*state, branch));
}

void AppRouter::dropEntry(PageEntry &entry, const QVariant &result)
{
    if (entry.page) {
        entry.page->hide();
        entry.page->setParent(nullptr);
        // Deletion waits for the event loop, since the drop may have been started by a signal from
        // this very page, such as a click on its back button.
        entry.page->deleteLater();
    }
    // Completed last, when the callers have already taken the entry off its list, so code resumed
    // by it sees the stack without this page.
    if (entry.result)
        entry.result->complete(result);
}

void AppRouter::dropRootPages()
{
    while (!m_rootPages.empty()) {
        // Moved out before the drop: dropEntry() can run other code, which must not find a
        // half-dropped entry on the stack.
        PageEntry entry = std::move(m_rootPages.back());
        m_rootPages.pop_back();
        dropEntry(entry, QVariant());
    }
}

void AppRouter::dropBranchPagesAboveRoot(int branch)
{
    auto &stack = m_branchPages[branch];
    // The first entry is the tab screen and stays.
    while (stack.size() > 1) {
        PageEntry entry = std::move(stack.back());
        stack.pop_back();
        dropEntry(entry, QVariant());
    }
}

// Predicts the drops of apply() without making them, so the guards can be asked beforehand. The
// conditions here must change together with those in apply(); otherwise a guarded page is dropped
// unasked, or one that stays is asked.
std::vector<QPointer<QWidget>> AppRouter::guardedPagesDroppedBy(
    Operation operation, const QString &location, const QVariant &extra) const
{
    // What apply() drops for this navigation, top first.
    std::vector<const PageEntry *> dropped;
    // Collects entries from the top down to the number kept: with four entries and keep 1, indexes
    // 3, 2 and 1. A stack no longer than keep gives nothing.
    const auto takeTop = [&dropped](const std::vector<PageEntry> &stack, std::size_t keep) {
        for (std::size_t i = stack.size(); i > keep; --i)
            dropped.push_back(&stack[i - 1]);
    };
    const std::optional<RouteState> matched = RouteTable::match(location, extra);
    const RouteEntry *entry = matched ? RouteTable::entryFor(matched->pattern) : nullptr;
    if (operation == Operation::go && topEntry() && location == currentLocation() && sameExtra(topEntry()->extra, extra))
        return {};
    if (entry && entry->opensInBranch()) {
        takeTop(m_rootPages, 0);
        const std::vector<PageEntry> &stack = m_branchPages[entry->branch];
        if (operation == Operation::go || entry->isBranchRoot())
            takeTop(stack, 1);
        else if (operation == Operation::replace && stack.size() > 1)
            takeTop(stack, stack.size() - 1);
    } else if (operation == Operation::go) {
        // Only root pages are dropped here; the tab stacks survive behind the new root page.
        takeTop(m_rootPages, 0);
    } else if (operation == Operation::replace && !m_rootPages.empty()) {
        takeTop(m_rootPages, m_rootPages.size() - 1);
    }
    // The entry pointers hold only while the stacks are unchanged, so the caller, which is about
    // to wait, gets QPointers to the widgets.
    std::vector<QPointer<QWidget>> guarded;
    for (const PageEntry *each : dropped) {
        if (leaveGuardOf(each->page))
            guarded.push_back(each->page);
    }
    return guarded;
}

// The counterpart for switchBranch(): root pages are dropped on every switch, pages above the tab
// screen only when the tab returns to its initial location.
std::vector<QPointer<QWidget>> AppRouter::guardedPagesDroppedBySwitch(int branch, bool initialLocation) const
{
    std::vector<QPointer<QWidget>> guarded;
    const auto take = [&guarded](const std::vector<PageEntry> &stack, std::size_t keep) {
        for (std::size_t i = stack.size(); i > keep; --i) {
            if (leaveGuardOf(stack[i - 1].page))
                guarded.push_back(stack[i - 1].page);
        }
    };
    take(m_rootPages, 0);
    if (initialLocation)
        take(m_branchPages[branch], 1);
    return guarded;
}

// Asks the pages one after another in the given order and stops at the first refusal, leaving the
// rest unasked. Pages that vanished or lost their guard during the wait are passed over.
QCoro::Task<bool> AppRouter::mayLeave(std::vector<QPointer<QWidget>> pages)
{
    QPointer<AppRouter> self(this);
    for (const QPointer<QWidget> &page : pages) {
        if (!page || !leaveGuardOf(page))
            continue;
        // A page that is already being asked is not asked twice: a second navigation waits for the
        // same answer, then checks its own ticket.
        std::shared_ptr<Completer<bool>> answer = m_leaveAnswers.value(page.data());
        if (!answer) {
            answer = std::make_shared<Completer<bool>>();
            // Stored before the question starts, because answerLeave() may finish at once and
            // remove it. Stored afterwards, the finished answer would remain and be reused for
            // later navigations.
            m_leaveAnswers.insert(page.data(), answer);
            fireAndForget(answerLeave(page.data(), page, answer));
        }
        const bool left = co_await answer->future();
        if (!self || !left)
            co_return false;
    }
    co_return true;
}

// The key serves only to find the map entry and is never dereferenced, as the page may be
// destroyed while its guard is deciding.
QCoro::Task<void> AppRouter::answerLeave(QWidget *key, QPointer<QWidget> page, std::shared_ptr<Completer<bool>> answer)
{
    QPointer<AppRouter> self(this);
    bool left = false;
    try {
        if (RouteLeaveGuard *guard = leaveGuardOf(page)) {
            auto asking = guard->mayLeave();
            left = co_await std::move(asking);
        }
    } catch (...) {
        // A guard that throws counts as a refusal, so the page stays.
        left = false;
    }
    // Removed before the completion, so a caller resumed by it that asks again puts a new
    // question.
    if (self)
        m_leaveAnswers.remove(key);
    // A page gone meanwhile was dropped anyway: nothing is left to keep.
    answer->complete(left || !page);
}

std::shared_ptr<Completer<QVariant>> AppRouter::apply(Operation operation, const QString &location, const QVariant &extra)
{
    const std::optional<RouteState> matched = RouteTable::match(location, extra);
    const RouteEntry *entry = matched ? RouteTable::entryFor(matched->pattern) : nullptr;
    // A location the table does not know still gets a state, and with no entry it opens on the
    // root stack.
    RouteState state = matched ? *matched : RouteState::fromLocation(location, extra);

    // Going where the router already is keeps the page, unless the caller hands it a different argument: the
    // page was built from its argument, so only a new page shows the new one.
    if (operation == Operation::go && topEntry() && location == currentLocation()
        && sameExtra(topEntry()->extra, extra))
        return nullptr;

    std::shared_ptr<Completer<QVariant>> result;
    if (entry && entry->opensInBranch()) {
        const int branch = entry->branch;
        // Branch pages live under the shell: pages stacked above it make way.
        dropRootPages();
        ensureBranchRoot(branch);
        m_shellShown = true;
        m_currentBranch = branch;
        // With a stack of root, A: go to B gives root, B; push B gives root, A, B; replace with B
        // gives root, B. With only the root there, a replace adds B above it, since the tab screen
        // itself is not replaced.
        auto &stack = m_branchPages[branch];
        if (operation == Operation::go || entry->isBranchRoot())
            dropBranchPagesAboveRoot(branch);
        if (operation == Operation::replace && stack.size() > 1) {
            PageEntry old = std::move(stack.back());
            stack.pop_back();
            dropEntry(old, QVariant());
        }
        // The tab screen is on the stack already, so nothing is added, and a push to it finishes
        // at once with an empty result.
        if (!entry->isBranchRoot()) {
            stack.push_back(makeEntry(state, branch));
            result = stack.back().result;
        }
    } else {
        if (operation == Operation::go) {
            dropRootPages();
            // After a go() nothing lies beneath the new root page, so canPop() refuses it. A push
            // or replace leaves the flag alone, and the page can then be popped back to the shell.
            m_shellShown = false;
        } else if (operation == Operation::replace && !m_rootPages.empty()) {
            PageEntry old = std::move(m_rootPages.back());
            m_rootPages.pop_back();
            dropEntry(old, QVariant());
        }
        m_rootPages.push_back(makeEntry(state, -1));
        result = m_rootPages.back().result;
    }
    updateView();
    return operation == Operation::push ? result : nullptr;
}

// A root page needs another root page or the shell beneath it; a branch page needs to lie above
// the tab screen.
bool AppRouter::canPop() const
{
    if (!m_rootPages.empty())
        return m_rootPages.size() > 1 || m_shellShown;
    return m_shellShown && m_branchPages[m_currentBranch].size() > 1;
}

void AppRouter::back()
{
    const PageEntry *top = topEntry();
    if (!m_alive || !top || !top->page)
        return;
    // A tab screen has no way back; the shell's tabs are its navigation.
    if (m_rootPages.empty() && m_branchPages[m_currentBranch].size() == 1)
        return;
    // The page's own way back comes first: its button is clicked, so the page's handler runs. A
    // disabled button or a refusal uses up the request without popping.
    const NavigationBack::PageBack offered = NavigationBack::pageBack(top->page);
    switch (offered.kind) {
    case NavigationBack::PageBack::Kind::Button:
        if (offered.button->isEnabled())
            offered.button->click();
        return;
    case NavigationBack::PageBack::Kind::Refused:
        return;
    case NavigationBack::PageBack::Kind::None:
        if (canPop())
            fireAndForget(askToPop());
        return;
    }
}

void AppRouter::popPageOf(QWidget *widget)
{
    const PageEntry *top = topEntry();
    if (!m_alive || !widget || !top || !top->page || !canPop())
        return;
    // Only the page on top, or a widget inside it, may ask; a late request from a covered page
    // must not pop the one above it.
    if (widget == top->page || top->page->isAncestorOf(widget))
        fireAndForget(askToPop());
}

QCoro::Task<bool> AppRouter::askToPop(QVariant result)
{
    const PageEntry *top = topEntry();
    if (!m_alive || !top || !top->page || !canPop())
        co_return false;
    QPointer<AppRouter> self(this);
    // Copied out of the entry, because top points into a vector that may change during the wait.
    const QPointer<QWidget> page = top->page;
    if (leaveGuardOf(page)) {
        // Leaving is a navigation: a later one supersedes it, and it supersedes one still waiting.
        const quint64 ticket = ++m_navigationTicket;
        auto asking = mayLeave({ page });
        const bool left = co_await std::move(asking);
        // pop() takes whatever lies on top, so the page that was asked must still be there.
        if (!self || !m_alive || !left || ticket != m_navigationTicket || currentPage() != page.data())
            co_return false;
    }
    co_return pop(result);
}

// Pops without asking a leave guard; askToPop() does that first. The result goes to the push()
// that opened the page, and the conditions are those of canPop().
bool AppRouter::pop(const QVariant &result)
{
    if (!m_rootPages.empty() && (m_rootPages.size() > 1 || m_shellShown)) {
        PageEntry entry = std::move(m_rootPages.back());
        m_rootPages.pop_back();
        dropEntry(entry, result);
        updateView();
        return true;
    }
    if (m_rootPages.empty() && m_shellShown && m_branchPages[m_currentBranch].size() > 1) {
        PageEntry entry = std::move(m_branchPages[m_currentBranch].back());
        m_branchPages[m_currentBranch].pop_back();
        dropEntry(entry, result);
        updateView();
        return true;
    }
    return false;
}

void AppRouter::goBranch(int index, bool initialLocation)
{
    if (!m_alive || index < 0 || index >= RouteTable::kBranchCount)
        return;
    std::vector<QPointer<QWidget>> leaving = guardedPagesDroppedBySwitch(index, initialLocation);
    // Without a guarded page the switch is finished when this call returns; otherwise it waits for
    // the answers.
    if (leaving.empty())
        switchBranch(index, initialLocation);
    else
        fireAndForget(switchBranchOnceLeft(index, initialLocation, std::move(leaving)));
}

QCoro::Task<void> AppRouter::switchBranchOnceLeft(int index, bool initialLocation, std::vector<QPointer<QWidget>> leaving)
{
    QPointer<AppRouter> self(this);
    const quint64 ticket = ++m_navigationTicket;
    auto asking = mayLeave(std::move(leaving));
    const bool left = co_await std::move(asking);
    if (!self || !m_alive || ticket != m_navigationTicket)
        co_return;
    if (left)
        switchBranch(index, initialLocation);
    else
        updateView(); // the tab bar shows the stack that stays
}

void AppRouter::switchBranch(int index, bool initialLocation)
{
    // Comes first, since it creates the shell and the tab screen that the lines below and
    // updateView() show.
    ensureBranchRoot(index);
    if (initialLocation)
        dropBranchPagesAboveRoot(index);
    dropRootPages();
    m_shellShown = true;
    m_currentBranch = index;
    updateView();
    // A tab switch is a navigation too: the redirect decides whether its location may stay.
    refresh();
}

// The pointer refers into a page list and holds only until that list changes.
const AppRouter::PageEntry *AppRouter::topEntry() const
{
    if (!m_rootPages.empty())
        return &m_rootPages.back();
    if (m_shellShown && !m_branchPages[m_currentBranch].empty())
        return &m_branchPages[m_currentBranch].back();
    return nullptr;
}

QString AppRouter::currentLocation() const
{
    const PageEntry *top = topEntry();
    return top ? top->location : QString();
}

QWidget *AppRouter::currentPage() const
{
    const PageEntry *top = topEntry();
    return top ? top->page.data() : nullptr;
}

void AppRouter::updateView()
{
    // The shell is brought up to date even while a root page covers it, so it shows the right tab
    // as soon as that page is popped.
    if (m_shell) {
        const auto &stack = m_branchPages[m_currentBranch];
        if (!stack.empty()) {
            m_shell->branchStack(m_currentBranch)->setCurrentWidget(stack.back().page);
            m_shell->setLocation(RouterRedirect::pathOf(stack.back().location));
        }
        m_shell->showBranch(m_currentBranch);
    }
    if (!m_rootPages.empty())
        m_rootStack->setCurrentWidget(m_rootPages.back().page);
    else if (m_shellShown && m_shell)
        m_rootStack->setCurrentWidget(m_shell);
    // Sent on every call, also when the location is the same as before, as after a refused tab
    // switch.
    Q_EMIT locationChanged(currentLocation());
}

PageNavigation *AppRouter::pageNavigation() const
{
    return m_pageNavigation;
}

RouteNavigator *AppRouter::rootNavigator() const
{
    return m_rootNavigator;
}

RouteNavigator *AppRouter::branchNavigator(int branch) const
{
    return branch >= 0 && branch < RouteTable::kBranchCount ? m_branchNavigators[branch] : nullptr;
}

RouteNavigator *AppRouter::navigatorOf(const QWidget *page) const
{
    // Walks up to the nearest ancestor that makeEntry() marked: 2 gives the navigator of branch 2,
    // -1 the root one. A null widget, or one outside any page, also gets the root navigator.
    for (const QWidget *at = page; at; at = at->parentWidget()) {
        const QVariant branch = at->property("routeBranch");
        if (branch.isValid())
            return branch.toInt() >= 0 ? branchNavigator(branch.toInt()) : rootNavigator();
    }
    return rootNavigator();
}

// Listed from the bottom of the stack to the top.
QList<QWidget *> AppRouter::rootPages() const
{
    QList<QWidget *> pages;
    for (const auto &entry : m_rootPages)
        pages.append(entry.page);
    return pages;
}

QList<QWidget *> AppRouter::branchPages(int branch) const
{
    QList<QWidget *> pages;
    // An index outside the tabs gives an empty list.
    if (branch >= 0 && branch < RouteTable::kBranchCount)
        for (const auto &entry : m_branchPages[branch])
            pages.append(entry.page);
    return pages;
}
