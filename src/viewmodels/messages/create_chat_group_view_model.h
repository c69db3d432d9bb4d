#pragma once

#include "models/chat/chat_group_create_authorization.h"
#include "models/chat/chat_group_creation_policy.h"
#include "models/chat/chat_group_summary.h"
#include "models/chat/created_group_conversation_receipt.h"
#include "platform/media/picked_image_file.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/common/toast_kind.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ChatGroupCreationDraftController;
class ChatGroupRepository;
class Clock;
class ProviderContainer;
class ImChatClient;
struct ChatGroupCreationDraft;
struct ChatGroupInvitee;
struct UploadedImage;

struct CreateChatGroupState final {
    bool creating = false;
    bool uploadingAvatar = false;

    friend bool operator==(const CreateChatGroupState &, const CreateChatGroupState &) = default;
};

// The create-group screen's completion: creates the group on the server, then in the chat service exactly once,
// and opens its conversation. What must survive a restart is kept in the draft: the request key, the server's
// group id, and the marker, saved before the chat service is asked, that it may already have created the group.
// An outcome that is not known for certain is never tried again; a retry reads the server's record instead.
class CreateChatGroupViewModel final : public ScreenStateHolder<CreateChatGroupState> {
    Q_OBJECT

public:
    struct Dependencies {
        // The generation of the signed-in session while it is authenticated, else none.
        std::function<std::optional<qint64>()> sessionGeneration;
        std::function<QString()> sessionUserId;
        std::function<ChatGroupCreationDraftController *()> draft;
        std::function<std::shared_ptr<ChatGroupRepository>()> repository;
        std::function<std::shared_ptr<ImChatClient>()> chat;
        std::function<QCoro::Task<void>()> ensureConnected;
        // The people the new conversation can show at once: the current user first, then members of managed
        // groups; and the friends the screen has loaded, who come after the current user.
        std::function<QList<ChatGroupAvatarMember>()> knownPeople;
        std::function<QList<ChatGroupAvatarMember>()> knownFriends;
        std::function<void(const ChatGroupSummary &)> cacheConversationProfile;
        std::function<void()> invalidateConversationProfiles;
        std::function<void()> invalidateBootstrap;
        // Opens the conversation in place of the screen; false when there is no router to do it with.
        std::function<bool(const QString &location, const std::optional<CreatedGroupConversationReceipt> &)> enter;
        std::function<void()> backToMessages;
        ToastSink toast;
        // Lets the user choose one picture for the group; none when cancelled.
        std::function<QCoro::Task<std::optional<PickedImageFile>>()> pickAvatar;
        // Uploads the group's picture: bytes, file name, type.
        std::function<QCoro::Task<UploadedImage>(QByteArray, QString, QString)> uploadAvatar;
        Clock *clock = nullptr;
    };

    // The dependencies the container gives; the caller adds its navigation and the avatar picker.
    static Dependencies dependenciesFrom(ProviderContainer &container);

    explicit CreateChatGroupViewModel(Dependencies dependencies, QObject *parent = nullptr);
    ~CreateChatGroupViewModel() override;

    // The complete button: one completion at a time; later taps are dropped.
    [[nodiscard]] QCoro::Task<void> complete(ChatGroupCreationPolicy policy);
    void setToastSink(ToastSink toast) { m_deps.toast = std::move(toast); }
    // Adds or removes one friend and tells why nothing changed; ignored while creating.
    // Lets the user choose the group's picture, uploads it and keeps it in the draft.
    [[nodiscard]] QCoro::Task<void> pickAndUploadAvatar();
    [[nodiscard]] QCoro::Task<void> removeAvatar();
    [[nodiscard]] QCoro::Task<void> toggleFriend(qint64 userId, ChatGroupCreationPolicy policy);
    // The whole new selection a member picker handed back; ignored while creating, and above the limit.
    [[nodiscard]] QCoro::Task<void> replaceInvitees(QList<ChatGroupInvitee> invitees, ChatGroupCreationPolicy policy);
    [[nodiscard]] bool hasKeptAuthorization() const { return m_kept.has_value(); }
    void dropKeptAuthorization() { m_kept.reset(); }

    // "群聊创建失败，请稍后重试" and the other texts, for the page's tests.
    static inline const QString kCreateFailedText = QStringLiteral("群聊创建失败，请稍后重试");
    static inline const QString kConfirmingText = QStringLiteral("群聊创建结果正在确认，请稍后在消息列表刷新查看");
    static inline const QString kNoRepeatText = QStringLiteral("群聊创建结果正在确认，本次不会重复创建");

protected:
    void showActionError(const QString &message) override;

private:
    [[nodiscard]] bool isCurrent(qint64 generation) const;
    void requireCurrent(qint64 generation) const;
    void toast(const QString &message, ToastKind kind = ToastKind::guessed) const;
    void leave(const QString &message);
    void logFailure(std::exception_ptr failure, const QString &stage) const;

    QCoro::Task<void> run(ChatGroupCreationPolicy policy, qint64 generation);
    QCoro::Task<ChatGroupCreateAuthorization> prepareAuthorization(ChatGroupCreationDraft draft, qint64 generation);
    QCoro::Task<void> handleAuthorization(ChatGroupCreateAuthorization authorization, qint64 generation);
    QCoro::Task<void> createAuthorized(ChatGroupCreateAuthorization authorization, qint64 generation);
    QCoro::Task<void> recoverAndCreate(qint64 groupId, qint64 generation);
    QCoro::Task<void> continueCreated(qint64 groupId, qint64 generation, bool certainlyNotCalled);
    QCoro::Task<void> enterCreated(
        qint64 groupId, QString chatGroupId, qint64 generation, QString title, bool withReceipt);
    void confirmWithoutBlocking(qint64 groupId, QString chatGroupId);
    void cacheConversationProfile(const ChatGroupCreateAuthorization &authorization);
    [[nodiscard]] Instant now() const;

    Dependencies m_deps;
    std::optional<ChatGroupCreateAuthorization> m_kept;
};
