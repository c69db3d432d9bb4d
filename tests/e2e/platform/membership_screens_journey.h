#pragma once

#include "e2e/platform/platform_journey.h"

#include "main/app_provider_scope.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"

#include <QDir>

#include <sqlite3.h>

namespace e2e {

// The membership screens of the running app against the local platform: the app's providers and router, waits
// that name the line that gave up, and changes made on the server's own database.
class MembershipScreensJourneyTest : public PlatformJourneyTest {
protected:
    [[nodiscard]] ProviderContainer &container() const { return shown<AppProviderScope>(window.get())->container(); }
    [[nodiscard]] std::shared_ptr<AppRouter> router() const { return container().read(routerRefProvider); }

    // Waits for the condition; a wait that times out fails the journey at the line of the call. The platform
    // process shares the machine with other builds: generous waits.
    void waitFor(const std::function<bool()> &condition, int line = __builtin_LINE()) const
    {
        SCOPED_TRACE(testing::Message() << "waiting at line " << line);
        try {
            testsupport::runUntil(condition, kJourneyWait);
        } catch (const std::exception &) {
            FAIL() << "not reached in time";
        }
    }
    static constexpr std::chrono::milliseconds kJourneyWait { 45000 };

    // Runs one statement on the platform's database, as an operator changing the server's data would.
    void changeOnTheServer(const char *sql)
    {
        sqlite3 *db = nullptr;
        const QByteArray path = QDir(platform.dataDir()).filePath(QStringLiteral("platform.sqlite")).toUtf8();
        ASSERT_EQ(sqlite3_open(path.constData(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 30000);
        char *error = nullptr;
        const int result = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        const QString message = error ? QString::fromUtf8(error) : QString();
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(result, SQLITE_OK) << message.toStdString();
    }
};

} // namespace e2e
