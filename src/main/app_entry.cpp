#include "main/app_entry.h"

#include "components/common/session_startup_gate.h"
#include "constants/theme/nuvo_theme.h"
#include "main/app_keep_alive_registry.h"
#include "main/startup_loaders.h"
#include "managers/qn_user_providers.h"
#include "services/legal/consent_binding.h"

#include <QApplication>
#include <QLocale>

namespace {

// The root view's fixed slots of the app-wide coordinators; the owners of the others join when they land.
constexpr int kQnUserCacheLifecycleSlot = 5;

} // namespace

void AppEntry::registerBuiltInParts()
{
    AppKeepAliveRegistry::addProvider(kQnUserCacheLifecycleSlot, qnUserCacheLifecycleProvider);
}

int AppEntry::run(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MaroVane"));
    QApplication::setOrganizationName(QStringLiteral("MaroVane"));
    // Every user text is a fixed Chinese text; the locale only names the toolkit's own labels.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    StartupDependencies dependencies = StartupDependencies::defaults();
    // Nothing but the allowed platform messages passes before consent.
    ConsentBinding::ensureConsentInitialized(dependencies.consent.consentTest);
    const NuvoTheme theme = NuvoTheme::light();
    theme.apply(app);
    registerBuiltInParts();

    const auto loaders = std::make_shared<StartupLoaders>(std::move(dependencies));
    std::unique_ptr<SessionStartupGate> window = loaders->makeConsentGate();
    window->setWindowTitle(QStringLiteral("MaroVane"));
    window->resize(theme.metrics().windowWidth, theme.metrics().windowHeight);
    window->show();
    const int code = QApplication::exec();
    window.reset();
    return code;
}
