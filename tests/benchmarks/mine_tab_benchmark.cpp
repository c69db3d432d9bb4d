// Times switching to the mine tab after a restored session: from making the tab's page, with the session signed in
// and the current user cached as a restored start leaves them, until its first frame is painted with the cached
// user's name (the profile request is still on its way, as it is at that moment in the app). Prints the median and
// the slowest of the runs in milliseconds. Runs offscreen:
//     QT_QPA_PLATFORM=offscreen build/tests/benchmarks/mine_tab_benchmark [runs]
#include "api/mine/mine_repository.h"
#include "api/mine/mine_repository_providers.h"
#include "async/completer.h"
#include "async/event_loop.h"
#include "components/common/nuvo_elided_label.h"
#include "constants/theme/nuvo_theme.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "pages/mine/mine_page.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "viewmodels/mine/mine_page_view_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <algorithm>
#include <cstdio>

namespace {

// The profile request of a restored session, still unanswered.
class PendingMineRepository final : public MineRepository {
public:
    QCoro::Task<MineProfile> fetchDisplayProfile() override { return m_never.future(); }
    QCoro::Task<void> logout() override { co_return; }

private:
    Completer<MineProfile> m_never;
};

// Notes when the watched widget has painted once.
class FirstFrame final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QStringLiteral("mine-profile-nickname")
            && qobject_cast<NuvoElidedLabel *>(watched))
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

double switchOnce()
{
    ProviderContainer container({ mineRepositoryProvider.overrideWithValue(
        std::shared_ptr<MineRepository>(std::make_shared<PendingMineRepository>())) });
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("access"), QStringLiteral("entry_home"), QStringLiteral("refresh"),
            { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("10001") });
    QNUser user;
    user.id = QStringLiteral("10001");
    user.nickname = QStringLiteral("林小雨");
    user.status = QStringLiteral("normal");
    (void)container.read(qnUserManagerProvider)->updateUser(user);
    while (!container.read(qnCurrentUserProvider))
        QCoreApplication::processEvents();

    FirstFrame frame;
    qApp->installEventFilter(&frame);
    QElapsedTimer timer;
    timer.start();
    const NuvoTheme theme = NuvoTheme::light();
    auto *page = new MinePage(container, std::make_unique<MinePageViewModel>(container), QPointer<AppRouter>());
    page->resize(theme.metrics().windowWidth, theme.metrics().windowHeight);
    page->show();
    while (!frame.painted)
        QCoreApplication::processEvents();
    const double ms = timer.nsecsElapsed() / 1e6;
    qApp->removeEventFilter(&frame);
    delete page;
    QCoreApplication::processEvents();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const NuvoTheme theme = NuvoTheme::light();
    theme.apply(app);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    (void)switchOnce(); // warms the fonts and styles a started app already holds
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(switchOnce());
    std::sort(times.begin(), times.end());
    std::printf("mine tab, restored session to first frame with the cached user: median %.2f ms, slowest %.2f ms "
                "(%d runs)\n",
        times[times.size() / 2], times.back(), runs);
    return 0;
}
