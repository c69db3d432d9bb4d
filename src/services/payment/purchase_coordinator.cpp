#include "services/payment/purchase_coordinator.h"

#include "api/membership/membership_purchase_repository.h"
#include "services/payment/purchase_channel.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"

#include <QPointer>

namespace {

QString purchaseText(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

PurchaseCoordinator::PurchaseCoordinator(Dependencies dependencies, Clock &clock)
    : m_repository(std::move(dependencies.repository))
    , m_journal(std::move(dependencies.journal))
    , m_adapter(std::move(dependencies.adapter))
    , m_scope(std::move(dependencies.scope))
    , m_sessionScope(std::move(dependencies.sessionScope))
    , m_currentSessionScope(std::move(dependencies.currentSessionScope))
    , m_newOperationId(std::move(dependencies.newOperationId))
    , m_clock(&clock)
    , m_purchaseEnabled(std::move(dependencies.purchaseEnabled))
{
    const QPointer<PurchaseCoordinator> self(this);
    m_subscription = m_adapter->observe(
        [self](const PurchaseChannelObservation &observation) {
            if (self)
                self->onChannelObservation(observation);
        },
        {});
}

PurchaseCoordinator::~PurchaseCoordinator()
{
    dispose();
}

bool PurchaseCoordinator::current() const
{
    return !m_disposed && m_currentSessionScope && m_currentSessionScope() == m_sessionScope;
}

bool PurchaseCoordinator::isCurrentEpoch(qint64 epoch) const
{
    return current() && m_s.privateEpoch == epoch;
}

void PurchaseCoordinator::notify()
{
    if (current())
        setState(m_s);
}

bool PurchaseCoordinator::hasUnresolved() const
{
    return m_s.record && m_s.record->unresolved();
}

bool PurchaseCoordinator::windowedOriginal() const
{
    return m_s.record && m_s.record->command.windowed();
}

bool PurchaseCoordinator::recoveryReady() const
{
    return current() && m_journalRead;
}

QCoro::Task<std::optional<PurchaseJournalRecord>> PurchaseCoordinator::persist(PurchaseJournalRecord record)
{
    if (!current())
        co_return std::nullopt;
    const QPointer<PurchaseCoordinator> self(this);
    const qint64 epoch = m_s.privateEpoch;
    auto writing = m_journal->writePreservingCancellation(std::move(record));
    PurchaseJournalRecord stored = co_await std::move(writing);
    if (!self || !isCurrentEpoch(epoch))
        co_return stored;
    if (!m_s.record || m_s.record->command.operationId() != stored.command.operationId())
        m_s.queryError = nullptr;
    m_s.record = stored;
    co_return stored;
}

QCoro::Task<void> PurchaseCoordinator::readJournalOnce()
{
    const qint64 epoch = m_s.privateEpoch;
    if (!isCurrentEpoch(epoch) || m_s.running || m_s.querying || m_journalRead)
        co_return;
    const QPointer<PurchaseCoordinator> self(this);
    m_s.running = true;
    notify();
    try {
        auto reading = m_journal->read(m_scope);
        std::optional<PurchaseJournalRecord> record = co_await std::move(reading);
        if (!self)
            co_return;
        if (m_s.privateEpoch == epoch) {
            m_s.record = std::move(record);
            m_journalRead = true;
            if (!m_s.record) {
                m_s.phase = PurchaseFlowPhase::idle;
                m_s.message.reset();
            }
        }
    } catch (...) {
        if (!self)
            co_return;
        if (isCurrentEpoch(epoch)) {
            m_s.phase = PurchaseFlowPhase::error;
            m_s.message = purchaseText("无法安全读取原购买记录，请稍后重试");
        }
    }
    m_s.running = false;
    notify();
}

QCoro::Task<void> PurchaseCoordinator::recover()
{
    const qint64 epoch = m_s.privateEpoch;
    if (!isCurrentEpoch(epoch) || m_s.running || m_s.querying)
        co_return;
    const QPointer<PurchaseCoordinator> self(this);
    if (!m_journalRead) {
        co_await readJournalOnce();
        if (!self || m_s.privateEpoch != epoch)
            co_return;
    }
    if (isCurrentEpoch(epoch) && m_s.record)
        co_await queryHeldOriginal();
}

QCoro::Task<void> PurchaseCoordinator::purchase(PurchaseCommand command)
{
    const qint64 epoch = m_s.privateEpoch;
    if (!current() || m_s.running || m_s.querying || !m_adapter->supportsPurchase() || !m_purchaseEnabled || !m_purchaseEnabled())
        co_return;
    const QPointer<PurchaseCoordinator> self(this);
    if (!m_journalRead) {
        co_await recover();
        if (!self)
            co_return;
    }
    if (!isCurrentEpoch(epoch) || !m_journalRead || m_s.running || m_s.querying || hasUnresolved())
        co_return;

    m_s.launchAuthorization.reset();
    m_s.running = true;
    m_s.phase = PurchaseFlowPhase::creating;
    m_s.message.reset();
    m_s.pendingOperationId.reset();
    notify();

    try {
        PurchaseJournalRecord creating { m_scope, command, QStringLiteral("intent_creating"), {}, {}, {}, {}, {}, {}, {} };
        auto persisting = persist(std::move(creating));
        co_await std::move(persisting);
    } catch (...) {
        if (!self)
            co_return;
        m_s.running = false;
        if (isCurrentEpoch(epoch)) {
            m_s.phase = PurchaseFlowPhase::error;
            m_s.message = purchaseText("无法安全保存原购买记录，本次未发起购买");
        }
        notify();
        co_return;
    }
    if (!self)
        co_return;
    if (!isCurrentEpoch(epoch)) {
        m_s.running = false;
        notify();
        co_return;
    }

    try {
        auto creating = m_repository->createIntent(command);
        PurchaseOperation reply = co_await std::move(creating);
        if (!self)
            co_return;
        if (isCurrentEpoch(epoch))
            co_await acceptOperation(std::move(reply));
    } catch (...) {
        if (!self)
            co_return;
        if (isCurrentEpoch(epoch)) {
            m_s.phase = PurchaseFlowPhase::unknown;
            m_s.message = purchaseText("创建结果待核验，请查询原操作");
            m_s.pendingOperationId = command.operationId();
        }
    }
    if (!self)
        co_return;
    m_s.running = false;
    notify();
}

QCoro::Task<void> PurchaseCoordinator::acceptOperation(PurchaseOperation operation)
{
    const qint64 epoch = m_s.privateEpoch;
    if (!m_s.record || operation.operationId != m_s.record->command.operationId())
        std::rethrow_exception(purchaseStateError("operation mismatch"));
    const bool undecided = operation.state == QLatin1String("not_found") || operation.state == QLatin1String("unknown");
    if (!undecided && operation.kind != QStringLiteral("create_purchase_intent"))
        std::rethrow_exception(purchaseStateError("operation kind mismatch"));
    m_intentNotFound = operation.state == QLatin1String("not_found");

    if (operation.state == QLatin1String("rejected")) {
        m_s.phase = PurchaseFlowPhase::stopped;
        m_s.message = purchaseText("原购买请求已被拒绝，请查看最新条件");
        PurchaseJournalRecord::Changes terminal;
        terminal.stage = QString::fromLatin1(PurchaseJournalStage::kTerminal);
        co_await persist(m_s.record->copy(terminal));
        co_return;
    }
    if (!operation.orderId) {
        m_s.phase = PurchaseFlowPhase::unknown;
        m_s.message = purchaseText("原操作仍待核验，不会重复创建购买");
        m_s.pendingOperationId = m_s.record->command.operationId();
        co_return;
    }
    const QPointer<PurchaseCoordinator> self(this);
    const QString orderId = *operation.orderId;
    PurchaseJournalRecord::Changes named;
    named.orderId = orderId;
    named.intentId = operation.intentId;
    co_await persist(m_s.record->copy(named));
    if (self && isCurrentEpoch(epoch))
        co_await readOrder(orderId);
}

void PurchaseCoordinator::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    stopObserving();
    m_subscription.reset();
}
