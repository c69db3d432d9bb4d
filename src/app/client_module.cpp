// The client module: the application the executable starts in its first window (main/client_module.h).
#include "config/app_config.h"
#include "main/app_entry.h"
#include "main/client_module.h"
#include "main/startup_loaders.h"
#include "platform/storage/app_paths.h"

#include <QApplication>

namespace {

class Client final : public client_module::ClientModule {
public:
    void start(QWidget *window, int argc, char **argv) override
    {
        // "--profile <folder>" keeps this window's data, cache and secrets apart (a second window as another user).
        AppPaths::useProfile(AppPaths::profileFromArguments(argc, argv));
        QApplication::setApplicationVersion(AppConfig::current().version);
        AppEntry::startIn(window, StartupDependencies::defaults());
    }
};

} // namespace

extern "C" Q_DECL_EXPORT client_module::ClientModule *marovaneClientModule(int interfaceVersion)
{
    static Client client;
    return interfaceVersion == client_module::kInterfaceVersion ? &client : nullptr;
}
