#pragma once

#include "constants/routes/route_state.h"
#include "pages/shell/main_shell.h"
#include "pages/shell/shell_navigation.h"
#include "routes/router_redirect.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppRouterEnvironment;
class PageNavigation;
class PageStackNavigator;
class RouteBackKeys;
class QStackedWidget;
class QWidget;
class RouteNavigator;
template<typename T> class Completer;

// The router of one session identity. Every location of the route table is known to it; a screen of
// a later feature is plugged in with registerPage(), and until then its location shows the plain
// "not available yet" page. Every navigation (go, push, replace, a tab switch) and every refresh runs
// the redirect; companion locations wait for the companion status before their page is shown. Pages
// of the five tab branches live in the main shell, one stack per branch; the others stack above it.
// A navigation that would drop a page that may refuse to be left (RouteLeaveGuard) waits for its answer
// and ends when the page stays; a refresh (the session changed) and the router's end ask nobody.
class AppRouter final : public QObject, public ShellNavigation {
    Q_OBJECT

public:
    using PageFactory = std::function<QWidget *(const RouteState &)>;

    // Redirects followed for one navigation before the router gives up and shows the last location.
    static constexpr int kRedirectLimit = 5;

    struct Identity {
        qint64 generation = 0;
        std::optional<QString> userId; // trimmed
        friend bool operator==(const Identity &, const Identity &) = default;
    };

    // The environment must outlive the router (the provider disposes the router first).
    explicit AppRouter(AppRouterEnvironment &environment, PrimaryTabRefresh *tabRefresh = nullptr, QObject *parent = nullptr);
    ~AppRouter() override;

    // The factory of the route with this pattern; false when the pattern is not in the route table.
    // A factory that gives nullptr (an id that does not parse, say) shows the plain page.
    bool registerPage(const QString &pattern, PageFactory factory);

    // The root stack of pages; the application window shows it.
    [[nodiscard]] QWidget *view() const;
    [[nodiscard]] QString initialLocation() const;
    // Opens the initial location.
    void start();

    void go(const QString &location, const QVariant &extra = {});
    // The pushed page's result once it is popped; none when the push was refused or superseded.
    QCoro::Task<QVariant> push(QString location, QVariant extra = {});
    // Replaces the top page of the stack the location opens on.
    void replace(const QString &location, const QVariant &extra = {});
    // Pops the top page with its result; false when there is nothing to pop. Asks nobody: for a page that has
    // decided to go (or may not refuse).
    bool pop(const QVariant &result = {});
    // Pops the top page once it agrees to be left (RouteLeaveGuard); false when there is nothing to pop, the page
    // stays, or another navigation came first.
    QCoro::Task<bool> askToPop(QVariant result = {});
    // What the back keys (Esc, Alt+Left, the Back key) and the mouse's back button do on a pushed page: press the
    // page's own back button (so a page that asks before leaving asks), or pop the page when it shows none. A tab
    // screen, the only page, and a page that hides its back button stay.
    void back();
    // Re-runs the redirect for the current location, unless the session moved to another identity
    // (then a new router takes over).
    void refresh();
    // Called once by the owner when this router is replaced; pending companion checks then end.
    void dispose();

    [[nodiscard]] bool isAlive() const { return m_alive; }
    [[nodiscard]] Identity identity() const { return m_identity; }
    [[nodiscard]] QString currentLocation() const;
    [[nodiscard]] QWidget *currentPage() const;
    // Whether pop() would pop a page now.
    [[nodiscard]] bool canPopNow() const { return canPop(); }
    [[nodiscard]] MainShell *shell() const { return m_shell; }
    // The pages' handle on this router: the one navigation every page is given.
    [[nodiscard]] PageNavigation *pageNavigation() const;
    [[nodiscard]] RouteNavigator *rootNavigator() const;
    [[nodiscard]] RouteNavigator *branchNavigator(int branch) const;
    [[nodiscard]] RouteNavigator *navigatorOf(const QWidget *page) const;
    // Pages on the root stack above the shell, and on one branch stack, bottom first.
    [[nodiscard]] QList<QWidget *> rootPages() const;
    [[nodiscard]] QList<QWidget *> branchPages(int branch) const;

    [[nodiscard]] int currentBranchIndex() const override { return m_currentBranch; }
    void goBranch(int index, bool initialLocation) override;

    [[nodiscard]] static Identity identityOf(const RouterSession &session);

Q_SIGNALS:
    void locationChanged(const QString &location);

private:
    enum class Operation { go, push, replace, revalidate };
    struct PageEntry;

    QCoro::Task<QVariant> navigate(Operation operation, QString location, QVariant extra);
    // ticket: the navigation ticket the caller holds; a companion check keeps its location only while it holds.
    QCoro::Task<std::optional<QString>> resolve(QString location, QVariant extra, quint64 ticket);
    QCoro::Task<std::optional<QString>> checkCompanionRoute(QString location, RouterSession session, quint64 ticket);
    std::shared_ptr<Completer<QVariant>> apply(Operation operation, const QString &location, const QVariant &extra);
    void onCompanionStatusChanged(bool hadPrevious, bool flagsChanged);

    PageEntry makeEntry(const RouteState &state, int branch);
    [[nodiscard]] QWidget *buildPage(const RouteState &state) const;
    void ensureShell();
    void ensureBranchRoot(int branch);
    void dropRootPages();
    void dropBranchPagesAboveRoot(int branch);
    void dropEntry(PageEntry &entry, const QVariant &result);
    // The pages the navigation (or tab switch) would drop that may refuse to be left, the top one first.
    [[nodiscard]] std::vector<QPointer<QWidget>> guardedPagesDroppedBy(
        Operation operation, const QString &location, const QVariant &extra) const;
    [[nodiscard]] std::vector<QPointer<QWidget>> guardedPagesDroppedBySwitch(int branch, bool initialLocation) const;
    // True when every page agrees to be left; one question per page, shared by the navigations waiting for it.
    QCoro::Task<bool> mayLeave(std::vector<QPointer<QWidget>> pages);
    QCoro::Task<void> answerLeave(QWidget *key, QPointer<QWidget> page, std::shared_ptr<Completer<bool>> answer);
    void switchBranch(int index, bool initialLocation);
    QCoro::Task<void> switchBranchOnceLeft(int index, bool initialLocation, std::vector<QPointer<QWidget>> leaving);
    [[nodiscard]] bool canPop() const;
    // A back button nobody handles: pops its page when that is the top page.
    void popPageOf(QWidget *widget);
    void updateView();
    [[nodiscard]] const PageEntry *topEntry() const;

    QPointer<AppRouterEnvironment> m_environment;
    QPointer<PrimaryTabRefresh> m_tabRefresh;
    Identity m_identity;
    bool m_alive = true;
    std::optional<QString> m_lastCompanionLocation;
    // Taken by every navigation a caller asks for (and by dispose()); a newer one supersedes a waiting one.
    quint64 m_navigationTicket = 0;
    // Taken by every refresh: a newer refresh supersedes a waiting one, but never a caller's navigation.
    quint64 m_revalidationTicket = 0;
    QHash<QString, PageFactory> m_factories;
    std::unique_ptr<QStackedWidget> m_rootStack;
    QPointer<MainShell> m_shell;
    bool m_shellShown = false;
    int m_currentBranch = 0;
    std::vector<PageEntry> m_rootPages;
    std::array<std::vector<PageEntry>, 5> m_branchPages;
    PageStackNavigator *m_rootNavigator = nullptr;
    PageNavigation *m_pageNavigation = nullptr;
    RouteBackKeys *m_backKeys = nullptr;
    std::array<PageStackNavigator *, 5> m_branchNavigators {};
    // The open question of each page asked to be left.
    QHash<const QWidget *, std::shared_ptr<Completer<bool>>> m_leaveAnswers;
};
