#pragma once

#include "api/auth/auth_api_fixture.h"

#include "api/auth/auth_repository_providers.h"
#include "api/client/network_client_providers.h"
#include "async/completer.h"
#include "components/auth/auth_style.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "managers/shared_preferences_qn_user_persistence.h"
#include "pages/legal/remote_legal_host.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "services/legal/legal_runtime_provider.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "utils/page_navigation.h"
#include "utils/route_navigator.h"
#include "viewmodels/auth/auth_page_context.h"
#include "viewmodels/auth/auth_view_model_providers.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <memory>
#include <vector>

namespace authpagetest {

// Records every push; each stays open until the test closes it.
class RecordingRouteNavigator final : public RouteNavigator {
public:
    struct Push {
        QString location;
        QVariant extra;
        Completer<QVariant> closed;
    };

    QCoro::Task<QVariant> push(QString location, QVariant extra) override
    {
        pushes.push_back(std::make_shared<Push>(Push { location, extra, {} }));
        auto closed = pushes.back()->closed.future();
        co_return co_await std::move(closed);
    }

    void closeAll()
    {
        for (const auto &push : pushes)
            push->closed.complete(QVariant());
    }

    [[nodiscard]] QStringList locations() const
    {
        QStringList out;
        for (const auto &push : pushes)
            out << push->location;
        return out;
    }

    std::vector<std::shared_ptr<Push>> pushes;
};

// The router's handle as the sign-in screens use it: whether the page is current, its stack's navigator (which
// records pushes), replacing and popping; the legal scope check goes to the fixture's legal runtime.
class ScriptedAuthPageNavigator final : public PageNavigation {
public:
    [[nodiscard]] bool isCurrent(const QWidget *) const override { return current; }
    [[nodiscard]] bool canPop() const override { return true; }
    [[nodiscard]] RouteNavigator *navigatorOf(const QWidget *) const override { return routes.get(); }
    [[nodiscard]] RouteNavigator *rootNavigator() const override { return routes.get(); }
    void go(const QString &location, const QVariant &) override { went << location; }
    QCoro::Task<QVariant> push(QString location, QVariant extra) override { return routes->push(std::move(location), std::move(extra)); }
    void replace(const QString &location, const QVariant &) override { replaced << location; }
    bool pop(const QVariant &) override
    {
        ++pops;
        return true;
    }
    QCoro::Task<bool> askToPop(QVariant) override
    {
        ++pops;
        co_return true;
    }
    QCoro::Task<bool> ensureLegalScope(QWidget *page, QString scope)
    {
        return ensureRemoteLegalScope(page, legal, std::move(scope));
    }

    bool current = true;
    // The legal runtime of the fixture's container.
    std::shared_ptr<LegalRuntime> legal;
    std::unique_ptr<RecordingRouteNavigator> routes = std::make_unique<RecordingRouteNavigator>();
    QStringList went;
    QStringList replaced;
    int pops = 0;
};

inline const QString kPhone = QStringLiteral("13800138000");

// Whether a password field's eye button draws that shape now.
inline bool eyeDraws(const QAbstractButton *eye, NuvoIconShape shape)
{
    constexpr int side = 20;
    const QImage drawn = eye->icon().pixmap(QSize(side, side)).toImage();
    const QImage wanted
        = NuvoIcons::icon(shape, AuthStyle::standard().subtitle.color, side).pixmap(QSize(side, side)).toImage();
    return drawn == wanted;
}

// The pages over the real view models and repositories against a loopback server.
struct AuthPageFixture {
    authtest::AuthApiFixture api;
    testsupport::FakeClock clock;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    QNUserManager manager { std::make_shared<SharedPreferencesQNUserPersistence>([this] { return preferences; }, clock) };
    QNUserManager *userManager = &manager;
    ScriptedAuthPageNavigator navigator;
    std::optional<QString> consentIdentity = QStringLiteral("release-1");
    std::unique_ptr<ProviderContainer> container;

    AuthPageFixture() { useOverrides({}); }

    // Rebuilds the container over the loopback server, the legal source and the user manager, plus extra.
    void useOverrides(std::vector<ProviderOverride> extra)
    {
        std::vector<ProviderOverride> overrides { networkClientProvider.overrideWithValue(api.networkClient()),
            authLegalSourceProvider.overrideWithValue(api.legal),
            qnUserManagerProvider.overrideWithValue(userManager) };
        for (ProviderOverride &override : extra)
            overrides.push_back(std::move(override));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        navigator.legal = container->read(legalRuntimeProvider);
    }

    ~AuthPageFixture() { navigator.routes->closeAll(); }

    AuthPageContext context()
    {
        return AuthPageContext { *container, navigator, clock, [this] { return consentIdentity; },
            [this](QWidget *page, QString scope) { return navigator.ensureLegalScope(page, std::move(scope)); } };
    }

    [[nodiscard]] testsupport::FakeApiServer &server() { return api.server(); }

    // The text of the toast on screen, empty when none.
    [[nodiscard]] static QString toast()
    {
        NuvoToastMessage *current = NuvoToast::current();
        return current ? current->message() : QString();
    }

    [[nodiscard]] int requests(const QString &path) const
    {
        auto &recorded = const_cast<AuthPageFixture *>(this)->server();
        return recorded.requestCount(QStringLiteral("POST"), QStringLiteral("/api/v1") + path)
            + recorded.requestCount(QStringLiteral("POST"), QStringLiteral("/api/v2") + path);
    }

    [[nodiscard]] std::shared_ptr<SessionStore> store() { return container->read(sessionStoreProvider.notifier()); }

    // Lets queued events and loopback answers arrive.
    static void waitFor(const std::function<bool()> &pred) { testsupport::runUntil(pred, std::chrono::seconds(3)); }

    // Answers every request under the prefix (plain and consent-bearing endpoints) with the envelope of data.
    void answer(const QString &prefix, const Json &data)
    {
        for (const QString &version : { QStringLiteral("/api/v1"), QStringLiteral("/api/v2") })
            server().onPrefix(QStringLiteral("*"), version + prefix,
                [data](const testsupport::RecordedRequest &) { return testsupport::FakeResponse::envelope(data); });
    }

    void refuse(const QString &prefix, const Json &body)
    {
        for (const QString &version : { QStringLiteral("/api/v1"), QStringLiteral("/api/v2") })
            server().onPrefix(QStringLiteral("*"), version + prefix,
                [body](const testsupport::RecordedRequest &) { return testsupport::FakeResponse::json(200, body); });
    }

    // Puts a marker on the toast so that a repeated message is seen as new.
    static void resetToast(QWidget *page) { NuvoToast::show(page, QStringLiteral("·")); }
};

} // namespace authpagetest
