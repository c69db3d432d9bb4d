/*
 * Passes user-status requests to the SDK and turns its answers and pushes into ImUserPresence
 * values. The three requests wait for an answer and throw when it is not ok; pushes come
 * separately through the listener callback and leave through a Broadcast. Disposal ends only the
 * push side: the requests do not check the closed flag, so an unsubscription can still be sent
 * after dispose().
 */
#include "services/im/im_presence_transport.h"

#include "async/fire_and_forget.h"
#include "platform/im/im_sdk.h"
#include "platform/im/im_sdk_listeners.h"

#include <QStringList>

// The code goes into the text and, through withCode, into the error itself, where ImPresenceWatch
// reads it to decide on a retry.
ClientError imPresenceError(qint64 code)
{
    return ClientError(ClientError::Domain::Presence, ClientError::Kind::State,
        QStringLiteral("IM presence failed (code=%1)").arg(code), false)
        .withCode(code);
}

namespace {

// The transport over the SDK: one status listener per transport, registered on creation.
class NativeImPresenceTransport final : public ImPresenceTransport, private ImSdkUserStatusListener {
public:
    explicit NativeImPresenceTransport(ImSdk &sdk)
        : m_sdk(sdk)
    {
        // Registration is not awaited and its failure is swallowed, so creating a transport does
        // not report it.
        fireAndForget(m_sdk.addUserStatusListener(this), [](std::exception_ptr) { });
    }

    ~NativeImPresenceTransport() override { dispose(); }

    QCoro::Task<ImUserPresence> query(QString peerId) override
    {
        auto request = m_sdk.getUserStatus(QStringList { peerId });
        const auto answer = co_await std::move(request);
        if (!answer.ok())
            throw imPresenceError(answer.code);
        // The answer is searched for the peer's id instead of trusting its first entry. An ok
        // answer without that id gives Unknown, not an error.
        for (const ImSdkUserStatus &status : answer.data) {
            if (status.userId == peerId)
                co_return imUserPresenceFromStatusType(status.statusType);
        }
        co_return ImUserPresence::Unknown;
    }

    QCoro::Task<void> subscribe(QString peerId) override
    {
        auto request = m_sdk.subscribeUserStatus(QStringList { peerId });
        const auto answer = co_await std::move(request);
        if (!answer.ok())
            throw imPresenceError(answer.code);
    }

    QCoro::Task<void> unsubscribe(QString peerId) override
    {
        auto request = m_sdk.unsubscribeUserStatus(QStringList { peerId });
        const auto answer = co_await std::move(request);
        if (!answer.ok())
            throw imPresenceError(answer.code);
    }

    Broadcast<QHash<QString, ImUserPresence>> &changes() override { return m_changes; }

    void dispose() override
    {
        if (m_closed)
            return;
        // Set before the removal, which is not awaited: a push that still arrives meanwhile is
        // discarded by the callback. It also makes the destructor's call harmless after an
        // explicit dispose().
        m_closed = true;
        fireAndForget(m_sdk.removeUserStatusListener(this), [](std::exception_ptr) { });
    }

private:
    void onUserStatusChanged(const QList<ImSdkUserStatus> &statuses) override
    {
        if (m_closed)
            return;
        // If an id occurs twice in one push, its last status wins because insert() overwrites.
        // Entries without an id are skipped, and a push with nothing else still emits an empty
        // map.
        QHash<QString, ImUserPresence> presences;
        for (const ImSdkUserStatus &status : statuses) {
            if (!status.userId.isEmpty())
                presences.insert(status.userId, imUserPresenceFromStatusType(status.statusType));
        }
        m_changes.emit(presences);
    }

    ImSdk &m_sdk;
    Broadcast<QHash<QString, ImUserPresence>> m_changes;
    bool m_closed = false;
};

} // namespace

std::unique_ptr<ImPresenceTransport> createImPresenceTransport(ImSdk &sdk)
{
    return std::make_unique<NativeImPresenceTransport>(sdk);
}
