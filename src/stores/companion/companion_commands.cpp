#include "stores/companion/companion_commands.h"

#include "api/client/api_exception.h"
#include "platform/crypto/crypto.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/ref.h"
#include "stores/companion/companion_providers.h"
#include "utils/json_read.h"

#include <QPointer>

namespace {

AsyncValue<std::monostate> idleCommands()
{
    return AsyncValue<std::monostate>::data(std::monostate {});
}

} // namespace

CompanionCommands::CompanionCommands(std::shared_ptr<EntityChangeBus> changes)
    : StateHolder(idleCommands())
    , m_changes(std::move(changes))
{
}

bool CompanionCommands::onlyReads(const QString &key)
{
    static const QLatin1String kReads[] = { QLatin1String("read-"), QLatin1String("payment-query-"), QLatin1String("quote"),
        QLatin1String("demand-quote"), QLatin1String("direct-demand-quote") };
    for (const QLatin1String &read : kReads) {
        if (read.endsWith(u'-') ? key.startsWith(read) : key == read)
            return true;
    }
    return false;
}

bool CompanionCommands::changesBookings(const QString &key)
{
    if (onlyReads(key))
        return false;
    // Wallet, benefits and staff profile writes are named by their path ("/mall/items/…/redemptions",
    // "/provider/applications"); booking writes by what they do and the booking's id.
    static const QLatin1String kElsewhere[] = { QLatin1String("/"), QLatin1String("withdrawal-application"),
        QLatin1String("invite-code"), QLatin1String("calendar-"), QLatin1String("history-appeal-"), QLatin1String("message-") };
    for (const QLatin1String &other : kElsewhere) {
        const bool prefix = other.endsWith(u'-') || other == QLatin1String("/");
        if (prefix ? key.startsWith(other) : key == other)
            return false;
    }
    return true;
}

QCoro::Task<bool> CompanionCommands::run(QString key, Json payload, Action<void> action)
{
    if (isRunning() || m_disposed)
        co_return false;
    // The payload's own JSON text, keys in insertion order: another reason text is another intent.
    const QString intent = key + u':' + JsonRead::dumpCompact(payload);
    QString &stored = m_keys[intent];
    if (stored.isEmpty())
        stored = Crypto::uuidV4();
    const QString idempotencyKey = stored;
    setState(AsyncValue<std::monostate>::loading());

    QPointer<CompanionCommands> self(this);
    std::exception_ptr failure;
    try {
        auto acting = action(idempotencyKey);
        co_await std::move(acting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->m_disposed)
        co_return false;
    if (failure) {
        // The intent keeps its key: the user's retry of the same payload sends the same one.
        self->setState(AsyncValue<std::monostate>::error(failure));
        co_return false;
    }
    self->m_keys.remove(intent);
    // Whoever shows the points or the coupons, or the bookings, reads them again, whichever screen sent the write;
    // told before the runner goes idle, so a screen that reloads when it does joins those reads.
    if (self->m_changes && !onlyReads(key))
        StaleChange::publish(*self->m_changes, kCompanionAccountKind);
    if (self->m_changes && changesBookings(key))
        StaleChange::publish(*self->m_changes, kCompanionBookingsKind);
    self->setState(idleCommands());
    co_return true;
}

void CompanionCommands::dismissError()
{
    if (!isRunning())
        setState(idleCommands());
}

bool companionCommandOutcomeUnknown(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        if (failure.type() == ApiExceptionType::unauthorized)
            return false;
        const std::optional<qint64> &code = failure.code();
        if (code && *code == 40902)
            return true;
        return !(failure.type() == ApiExceptionType::business && code && *code >= 40000 && *code <= 49999);
    } catch (...) {
    }
    return true;
}

const NotifierProvider<CompanionCommands> companionCommandsProvider(
    "companionCommandsProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        auto commands = std::make_shared<CompanionCommands>(ref.read(entityChangeBusProvider));
        const std::weak_ptr<CompanionCommands> weak = commands;
        ref.onDispose([weak] {
            if (const auto built = weak.lock())
                built->dispose();
        });
        return commands;
    });
