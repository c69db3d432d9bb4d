#pragma once

#include "async/serial_queue.h"
#include "models/legal/legal_release_binding.h"
#include "models/legal/remote_legal_update.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class Clock;

// Everything the client knows about remote legal updates for the shipped release: per slot (a consent scope, or
// "notice" for every notice) the update the user has to see, the choices made, the acceptance events still to
// upload and the verified texts of every update it shows. All of it lives in one cached JSON text that is
// restored at start-up and rewritten whole after each change; `changed` is emitted after every change a listener
// has to see. Writes run one at a time on a serial chain, so a choice made while a check is fetching survives.
class RemoteLegalState final : public QObject {
    Q_OBJECT

public:
    using FetchDocument = std::function<QCoro::Task<QString>(QString revision)>;
    using FetchUpdates = std::function<QCoro::Task<QList<Json>>()>;
    using ReadCache = std::function<QCoro::Task<std::optional<QString>>()>;
    // Fails when the store reports failure.
    using WriteCache = std::function<QCoro::Task<void>(QString text)>;

    static constexpr std::chrono::hours kCheckInterval{6};

    RemoteLegalState(LegalReleaseBinding shipped, FetchDocument fetchDocument, FetchUpdates fetchUpdates,
        ReadCache readCache, WriteCache writeCache);
    // `clock` gives every time the state reads and must outlive it.
    RemoteLegalState(LegalReleaseBinding shipped, FetchDocument fetchDocument, FetchUpdates fetchUpdates,
        ReadCache readCache, WriteCache writeCache, Clock &clock);
    ~RemoteLegalState() override;

    // Reads the cache once and rebuilds the active updates; a cache that is not readable as a whole fails (format
    // errors) and leaves the state empty. Sends no notification.
    [[nodiscard]] QCoro::Task<void> restore();
    // Asks the server for updates, at most once per 6 hours (also after a failed check). Never fails: any failure
    // leaves the state as it was.
    [[nodiscard]] QCoro::Task<void> check();
    // Records the user's decision on `update`, the active update of its slot (else ClientError::legalState
    // "协议已更新，请重新查看"). Accepting a consent update draws an event id once and queues one acceptance
    // event; declining an optional scope or any choice on a notice dismisses it; declining "bootstrap" changes
    // nothing. A failed write reaches the caller and changes nothing.
    [[nodiscard]] QCoro::Task<void> choose(RemoteLegalUpdate update, bool accept);
    // The acceptance events of `accountId`; events that no account owns yet become this account's (written).
    [[nodiscard]] QCoro::Task<QList<Json>> claimEvents(QString accountId);

    [[nodiscard]] std::optional<RemoteLegalUpdate> forScope(const QString &slot) const;
    // The update asks for consent and its slot holds an event id.
    [[nodiscard]] bool accepted(const RemoteLegalUpdate &update) const;
    // None without an active update of `scope`; ClientError::legalState("请先查看并同意相关协议更新") when it is not
    // accepted.
    [[nodiscard]] std::optional<Json> proof(const QString &scope) const;
    // The stored text of one document of `update`, checked against its digest again; ClientError::legalState when the
    // slot holds no such text for this update.
    [[nodiscard]] QString document(const RemoteLegalUpdate &update, const QString &assetPath) const;

    // Active updates in the order their slots first became active.
    [[nodiscard]] QList<RemoteLegalUpdate> updates() const;
    // The active "bootstrap" update while it is not accepted.
    [[nodiscard]] std::optional<RemoteLegalUpdate> blocking() const;
    // `blocking`, else the first active update neither accepted nor dismissed.
    [[nodiscard]] std::optional<RemoteLegalUpdate> pending() const;
    [[nodiscard]] QList<Json> events() const;
    // The state as last written to or read from the cache.
    [[nodiscard]] const Json &stored() const { return m_stored; }
    [[nodiscard]] const LegalReleaseBinding &shipped() const { return m_shipped; }

    // The signed-in account, stamped on new acceptance events; set and cleared by the consent retry.
    [[nodiscard]] const std::optional<QString> &accountId() const { return m_accountId; }
    void setAccountId(std::optional<QString> accountId) { m_accountId = std::move(accountId); }

    // No notification afterwards; a check stops before committing.
    void dispose();
    [[nodiscard]] bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    void changed();

private:
    // Slot to update, keeping the position of a slot's first insertion.
    using SlotMap = QList<std::pair<QString, RemoteLegalUpdate>>;
    enum class Comparison { lower, equal, higher };

    static const RemoteLegalUpdate *find(const SlotMap &map, const QString &slot);
    static void put(SlotMap &map, const RemoteLegalUpdate &update);

    [[nodiscard]] Comparison againstBundle(const RemoteLegalUpdate &update) const;
    [[nodiscard]] QCoro::Task<void> commitCheck(QList<RemoteLegalUpdate> found, Json entries, SlotMap verified);
    [[nodiscard]] QCoro::Task<void> runChoose(RemoteLegalUpdate update, bool accept);
    [[nodiscard]] QCoro::Task<QList<Json>> runClaim(QString accountId);
    [[nodiscard]] QCoro::Task<Json> fetchTexts(RemoteLegalUpdate update);
    [[nodiscard]] Json entryOf(const QString &slot) const;
    [[nodiscard]] Instant now() const;

    LegalReleaseBinding m_shipped;
    FetchDocument m_fetchDocument;
    FetchUpdates m_fetchUpdates;
    ReadCache m_readCache;
    WriteCache m_writeCache;
    Clock &m_clock;
    SlotMap m_active;
    SlotMap m_heads;
    Json m_stored = Json::object();
    std::optional<Instant> m_lastCheck;
    bool m_checking = false;
    bool m_disposed = false;
    std::optional<QString> m_accountId;
    SerialQueue m_serial;
};
