/*
 * Runs the creation of a chat group from the saved draft to the opened conversation. complete()
 * checks the selection and hands over to run(), which has three ways in: a kept authorization, a
 * group the draft already records, or a fresh submission to the server. The authorization leads to
 * the chat service call, after which the server is told in the background and the conversation
 * opens. The draft's created group id and call marker decide what a later attempt may repeat.
 * After a wait, the object may be gone or the session changed, so both are checked before going
 * on.
 */
#include "viewmodels/messages/create_chat_group_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/client/api_exception.h"
#include "api/media/uploaded_image.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "models/chat/chat_group_creation_draft.h"
#include "models/chat/chat_group_detail.h"
#include "models/im/im_group_creation.h"
#include "platform/logging/named_log.h"
#include "services/im/im_chat_client.h"
#include "stores/groups/chat_group_creation_draft_controller.h"
#include "utils/client_error.h"
#include "utils/clock.h"
#include "utils/text.h"

#include <QHash>
#include <QPointer>

#include <typeinfo>

namespace {

constexpr QStringView kSessionChangedText = u"登录状态已变化，请重新进入发起群聊";
constexpr QStringView kNoAuthorizationText = u"服务端未返回有效的腾讯建群授权";

// A failure of the flow's own checks: never shown as it is.
ClientError creationStateError(const QString &message)
{
    return ClientError::chat(ClientError::Kind::State, message);
}

QString creationFailureKindName(ImGroupCreationFailureKind kind)
{
    switch (kind) {
    case ImGroupCreationFailureKind::NotStarted:
        return QStringLiteral("notStarted");
    case ImGroupCreationFailureKind::Rejected:
        return QStringLiteral("rejected");
    case ImGroupCreationFailureKind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace

CreateChatGroupViewModel::CreateChatGroupViewModel(Dependencies dependencies, QObject *parent)
    : ScreenStateHolder<CreateChatGroupState>(CreateChatGroupState {}, {}, std::chrono::milliseconds(0), {}, parent)
    , m_deps(std::move(dependencies))
{
}

CreateChatGroupViewModel::~CreateChatGroupViewModel() = default;

void CreateChatGroupViewModel::showActionError(const QString &message)
{
    toast(message);
}

void CreateChatGroupViewModel::toast(const QString &message, ToastKind kind) const
{
    if (m_deps.toast)
        m_deps.toast(message, kind);
}

void CreateChatGroupViewModel::leave(const QString &message)
{
    toast(message);
    if (m_deps.backToMessages)
        m_deps.backToMessages();
}

Instant CreateChatGroupViewModel::now() const
{
    return (m_deps.clock ? m_deps.clock : &Clock::system())->now();
}

bool CreateChatGroupViewModel::isCurrent(qint64 generation) const
{
    // The session generation is optional. An empty one never equals a number, so having no session
    // counts as not current.
    return m_deps.sessionGeneration() == generation;
}

void CreateChatGroupViewModel::requireCurrent(qint64 generation) const
{
    if (!isCurrent(generation))
        throw ImClientException(kSessionChangedText.toString(), std::nullopt, ImFailureKind::Unknown);
}

// Rethrows the stored exception only to sort it by type. The log line gets the stage, kind and
// code, but not the message text.
void CreateChatGroupViewModel::logFailure(std::exception_ptr failure, const QString &stage) const
{
    QString kind;
    QString code = QStringLiteral("-");
    try {
        std::rethrow_exception(failure);
    } catch (const ImGroupCreationException &error) {
        kind = creationFailureKindName(error.failureKind());
        if (error.code())
            code = QString::number(*error.code());
    } catch (const ApiException &error) {
        kind = apiExceptionTypeName(error.type());
        if (error.code())
            code = QString::number(*error.code());
        else if (error.statusCode())
            code = QString::number(*error.statusCode());
    } catch (const ImClientException &) {
        kind = QStringLiteral("client");
    } catch (const std::exception &error) {
        kind = QString::fromLatin1(typeid(error).name());
    } catch (...) {
        kind = QStringLiteral("unknown");
    }
    NamedLog::im().line(QStringLiteral("group_create_failed stage=%1 kind=%2 code=%3").arg(stage, kind, code));
}

namespace {

// The picture's type: its own when it is one the group takes, else from the name's ending; none otherwise.
std::optional<QString> avatarMimeType(const PickedImageFile &file)
{
    static const QStringList accepted { QStringLiteral("image/jpeg"), QStringLiteral("image/png"),
        QStringLiteral("image/webp") };
    const QString own = file.mimeType.trimmed().toLower();
    if (accepted.contains(own))
        return own;
    // The name decides when the reported type is not accepted: "application/octet-stream" with
    // "Photo.PNG" gives image/png.
    const QString name = file.name.trimmed().toLower();
    if (name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".jpeg")))
        return QStringLiteral("image/jpeg");
    if (name.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (name.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return std::nullopt;
}

QString avatarFileName(const PickedImageFile &file, const QString &mimeType)
{
    // A name with a dot is kept as it is. One without is replaced as a whole: "photo" of type
    // image/webp becomes "chat-group-avatar.webp".
    const QString name = file.name.trimmed();
    if (name.contains(QLatin1Char('.')))
        return name;
    const QString ending = mimeType == QLatin1String("image/png") ? QStringLiteral("png")
        : mimeType == QLatin1String("image/webp")                 ? QStringLiteral("webp")
                                                                  : QStringLiteral("jpg");
    return QStringLiteral("chat-group-avatar.") + ending;
}

} // namespace

QCoro::Task<void> CreateChatGroupViewModel::pickAndUploadAvatar()
{
    if (state().creating || state().uploadingAvatar || !m_deps.pickAvatar || !m_deps.uploadAvatar)
        co_return;
    // The object can be destroyed while the coroutine waits. This pointer then turns null, and the
    // code must return before it touches a member.
    const QPointer<CreateChatGroupViewModel> self(this);
    std::optional<PickedImageFile> picked;
    try {
        // The local copy lives in the coroutine frame, so the callable and what it captured last
        // through the wait even if m_deps is destroyed with the view model.
        const auto pickAvatar = m_deps.pickAvatar;
        picked = co_await pickAvatar();
    } catch (...) {
        if (self)
            toast(QStringLiteral("无法读取所选图片，请检查相册权限"));
        co_return;
    }
    if (!self || !picked)
        co_return;
    const std::optional<QString> mimeType = avatarMimeType(*picked);
    if (!mimeType) {
        toast(QStringLiteral("群头像仅支持 JPG、PNG 或 WebP"));
        co_return;
    }
    CreateChatGroupState uploading = state();
    uploading.uploadingAvatar = true;
    setState(uploading);
    QString message;
    try {
        const auto uploadAvatar = m_deps.uploadAvatar;
        const UploadedImage uploaded
            = co_await uploadAvatar(picked->readBytes(), avatarFileName(*picked, *mimeType), *mimeType);
        // Both values are read before the draft is touched, so if either call throws, the draft
        // keeps the picture it had.
        const QString assetId = uploaded.requireAssetId();
        const QString url = uploaded.requireUrl();
        if (!self)
            co_return;
        if (ChatGroupCreationDraftController *draftController = m_deps.draft())
            co_await draftController->updateAvatar(assetId, url);
    } catch (const ApiException &error) {
        message = error.message();
    } catch (...) {
        message = QStringLiteral("群头像上传失败，请稍后重试");
    }
    if (!self)
        co_return;
    // Starts from the current state instead of the copy made before the upload, so changes made to
    // other fields in the meantime survive.
    CreateChatGroupState done = state();
    done.uploadingAvatar = false;
    setState(done);
    if (!message.isEmpty())
        toast(message);
}

QCoro::Task<void> CreateChatGroupViewModel::removeAvatar()
{
    // Refused during an upload, whose own draft update would come later and put a picture back.
    if (state().creating || state().uploadingAvatar)
        co_return;
    if (ChatGroupCreationDraftController *draftController = m_deps.draft())
        co_await draftController->updateAvatar();
}

// The draft controller decides whether the pick is accepted, and its answer is turned into a
// toast; a successful change is silent. The policy is taken by value so that it stays valid across
// the wait.
QCoro::Task<void> CreateChatGroupViewModel::toggleFriend(qint64 userId, ChatGroupCreationPolicy policy)
{
    ChatGroupCreationDraftController *draftController = m_deps.draft();
    if (state().creating || !draftController)
        co_return;
    const QPointer<CreateChatGroupViewModel> self(this);
    const ChatGroupSelectionResult result
        = co_await draftController->toggleInviteeWithResult(ChatGroupInvitee::friendOf(userId), policy);
    if (!self)
        co_return;
    switch (result) {
    case ChatGroupSelectionResult::changed:
        break;
    case ChatGroupSelectionResult::unavailable:
        toast(QStringLiteral("成员选择尚未就绪，请稍后重试"));
        break;
    case ChatGroupSelectionResult::invalidInvitee:
        toast(QStringLiteral("该用户暂时无法选择，请刷新通讯录后重试"));
        break;
    case ChatGroupSelectionResult::locked:
        toast(QStringLiteral("上次建群尚未完成，请点击“继续进入”处理后再选择成员"));
        break;
    case ChatGroupSelectionResult::limitReached:
        toast(QStringLiteral("最多可邀请 %1 位对象").arg(chatGroupInviteeLimit(policy)));
        break;
    }
}

// Hands the whole list to the draft controller at once. Unlike toggleFriend, it shows no toast
// about the outcome.
QCoro::Task<void> CreateChatGroupViewModel::replaceInvitees(QList<ChatGroupInvitee> invitees, ChatGroupCreationPolicy policy)
{
    ChatGroupCreationDraftController *draftController = m_deps.draft();
    if (state().creating || !draftController)
        co_return;
    co_await draftController->replaceInvitees(std::move(invitees), policy);
}

QCoro::Task<void> CreateChatGroupViewModel::complete(ChatGroupCreationPolicy policy)
{
    ChatGroupCreationDraftController *draftController = m_deps.draft();
    const std::optional<ChatGroupCreationDraft> draft
        = draftController ? draftController->state().maybeValue() : std::nullopt;
    const qint64 count = draft ? draft->selectedInvitees.size() : 0;
    const bool resuming = draft && draft->createdGroupId;
    // A draft that records a group skips the count check, because its members were already
    // submitted. Otherwise at least 2 friends are needed even if the policy would take fewer: a
    // minimum of 2 members still asks for 2 friends.
    if (!resuming && (count < 2 || !policy.acceptsInviteeCount(count))) {
        toast(QStringLiteral("请选择 %1～%2 位好友")
                  .arg(std::max<qint64>(2, policy.minMemberCount - 1))
                  .arg(chatGroupInviteeLimit(policy)));
        co_return;
    }
    if (state().creating || state().uploadingAvatar)
        co_return;
    // Read once and passed through the whole flow. If it was 7 at the tap and is 8 after a wait,
    // the steps that follow stop instead of acting for another session.
    const std::optional<qint64> generation = m_deps.sessionGeneration();
    if (!generation) {
        toast(QStringLiteral("登录状态已失效，请重新登录"));
        co_return;
    }
    // Set before the first wait, so a second tap meets the check above and cannot start a parallel
    // creation.
    setState({ true });
    const QPointer<CreateChatGroupViewModel> self(this);
    std::exception_ptr failure;
    try {
        co_await run(policy, *generation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        bool isApi = false;
        // The text for failures that neither of the two typed handlers below catches; their own
        // messages are the ones meant for the user.
        QString message = kCreateFailedText;
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &error) {
            isApi = true;
            message = error.message();
        } catch (const ImClientException &error) {
            message = error.message();
        } catch (...) {
        }
        logFailure(failure, isApi ? QStringLiteral("authorization") : QStringLiteral("create_flow"));
        toast(message);
    }
    // Reached after success and failure alike as long as the object exists. Without it the page
    // would stay busy and refuse further taps.
    setState({ false });
}

// Tries the cheapest way first. A kept authorization goes straight to the chat service, a recorded
// group is looked up on the server, and only a draft with neither is submitted as new.
QCoro::Task<void> CreateChatGroupViewModel::run(ChatGroupCreationPolicy, qint64 generation)
{
    ChatGroupCreationDraftController *draftController = m_deps.draft();
    if (m_kept) {
        co_await createAuthorized(*m_kept, generation);
        co_return;
    }
    const std::optional<ChatGroupCreationDraft> present = draftController->state().maybeValue();
    if (present && present->createdGroupId) {
        // Only a marker that reads false proves that the chat service was not called. Anything
        // else is passed on as uncertain, which rules out a repeated call.
        co_await continueCreated(*present->createdGroupId, generation, present->clientCreateSdkInvoked == false);
        co_return;
    }
    const QPointer<CreateChatGroupViewModel> self(this);
    const std::optional<ChatGroupCreationDraft> prepared = co_await draftController->prepareSubmission();
    // prepareAuthorization dereferences the key without a check of its own, so a draft without one
    // must stop here.
    if (!prepared || !prepared->idempotencyKey)
        throw creationStateError(QStringLiteral("建群幂等键准备失败"));
    const ChatGroupCreateAuthorization authorization = co_await prepareAuthorization(*prepared, generation);
    if (!self)
        co_return;
    requireCurrent(generation);
    if (authorization.id < 1)
        throw creationStateError(QStringLiteral("服务端未返回有效群 ID"));
    // Recorded before anything else is done with the authorization. If the app stops after this
    // point, the next tap finds the group id and resumes that group instead of submitting a second
    // one.
    co_await m_deps.draft()->markCreated(authorization.id);
    if (!self)
        co_return;
    if (m_deps.invalidateBootstrap)
        m_deps.invalidateBootstrap();
    co_await handleAuthorization(authorization, generation);
}

// Asks the server to create the group and returns its authorization. It checks the session on both
// sides of the request and throws if the answer can't be used, which leaves the draft without a
// recorded group.
QCoro::Task<ChatGroupCreateAuthorization> CreateChatGroupViewModel::prepareAuthorization(
    ChatGroupCreationDraft draft, qint64 generation)
{
    requireCurrent(generation);
    const std::shared_ptr<ChatGroupRepository> repository = m_deps.repository();
    const QPointer<CreateChatGroupViewModel> self(this);
    ChatGroupCreateAuthorization authorization
        = co_await repository->createGroup(draft.avatarAssetId, *draft.idempotencyKey, draft.selectedInvitees);
    // The coroutine must return a value, so it throws when the object is gone; complete() then
    // finds its own pointer null and ends without a message. The pointer is tested first because
    // isCurrent reads a member.
    if (!self || !isCurrent(generation))
        throw ImClientException(kSessionChangedText.toString(), std::nullopt, ImFailureKind::Unknown);
    if (authorization.isAccountProvisioning())
        throw ApiException(ApiExceptionType::server, QStringLiteral("通讯录聊天账号状态异常，请刷新后重试"),
            std::nullopt, std::nullopt, 503);
    co_return authorization;
}

// Sorts the server's answer into what may happen next: call the chat service now, fetch a new
// authorization, open a finished group, or leave while another creation is being confirmed. An
// answer that fits none of these is an error.
QCoro::Task<void> CreateChatGroupViewModel::handleAuthorization(
    ChatGroupCreateAuthorization authorization, qint64 generation)
{
    requireCurrent(generation);
    if (authorization.canCreateWithSdkAt(now())) {
        // Kept until the chat service call is settled, so a tap after a failed connection can go
        // on from there without asking the server again.
        m_kept = authorization;
        co_await createAuthorized(authorization, generation);
    } else if (authorization.needsAuthorizationRecoveryAt(now())) {
        co_await recoverAndCreate(authorization.id, generation);
    } else if (authorization.isClientCreateCompleted()) {
        co_await continueCreated(authorization.id, generation, false);
    } else if (authorization.isClientCreateInProgress()) {
        leave(kConfirmingText);
    } else {
        throw creationStateError(kNoAuthorizationText.toString());
    }
}

// Connects, sets the call marker, then asks the chat service for the group, in that order. The
// authorization is taken by value because m_kept, which it may come from, is reset while this
// still runs.
QCoro::Task<void> CreateChatGroupViewModel::createAuthorized(
    ChatGroupCreateAuthorization authorization, qint64 generation)
{
    // Checked here again because a kept authorization may have run out since the tap that obtained
    // it.
    if (!authorization.canCreateWithSdkAt(now()))
        throw creationStateError(kNoAuthorizationText.toString());
    const QPointer<CreateChatGroupViewModel> self(this);
    bool sdkCallStarted = false;
    std::exception_ptr failure;
    try {
        const auto ensureConnected = m_deps.ensureConnected;
        co_await ensureConnected();
        if (!self)
            co_return;
        requireCurrent(generation);
        const bool marked = co_await m_deps.draft()->markSdkCreateInvoked(authorization.id);
        if (!self)
            co_return;
        requireCurrent(generation);
        // Without a recorded marker, an app that stops during the call would leave a draft that
        // says nothing was asked, and the next attempt could create the group twice.
        if (!marked)
            throw creationStateError(QStringLiteral("腾讯建群调用状态无法可靠落盘"));

        // From here the chat service may create the group: the draft says so before the call.
        sdkCallStarted = true;
        ImGroupCreationRequest request;
        request.groupId = authorization.providerGroupId;
        request.groupType = authorization.providerGroupType;
        request.groupName = authorization.providerGroupName;
        request.initialMemberImUserIds = authorization.initialMemberImUserIds;
        request.creationTicket = authorization.creationGrant;
        if (authorization.group && !Text::isBlank(authorization.group->avatarUrl))
            request.avatarUrl = authorization.group->avatarUrl;
        const std::shared_ptr<ImChatClient> chat = m_deps.chat();
        const ImCreatedGroup created = co_await chat->createGroup(request);
        if (!self)
            co_return;
        // The group exists by now, but the session it was made for has ended. Nothing is cached,
        // confirmed or opened for the session that replaced it.
        if (!isCurrent(generation)) {
            m_kept.reset();
            co_return;
        }
        // Ids are compared without outer spaces. A mismatch is thrown as Unknown, not Rejected,
        // since a group may well exist; the handling below then leaves the marker set and leaves
        // the page.
        if (Text::trim(created.groupId) != Text::trim(authorization.providerGroupId))
            throw ImGroupCreationException(QStringLiteral("群聊创建结果异常，请稍后在消息列表查看"), 0,
                ImGroupCreationFailureKind::Unknown, QStringLiteral("group_id_validation"));
        // Must come before enterCreated, which clears the draft from which the member count and
        // faces are taken.
        cacheConversationProfile(authorization);
        confirmWithoutBlocking(authorization.id, Text::trim(created.groupId));
        m_kept.reset();
        co_await enterCreated(
            authorization.id, Text::trim(created.groupId), generation, authorization.providerGroupName, true);
        co_return;
    } catch (...) {
        // A catch handler can't contain co_await, and the handling needs it to update the draft,
        // so the exception is stored and examined afterwards.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!isCurrent(generation)) {
        m_kept.reset();
        co_return;
    }
    QString message;
    // The step reached gives a first guess at the stage; an ImGroupCreationException replaces it
    // with its own.
    QString stage = sdkCallStarted ? QStringLiteral("sdk_create") : QStringLiteral("im_connect");
    std::optional<ImGroupCreationFailureKind> kind;
    bool chatFailure = false;
    try {
        std::rethrow_exception(failure);
    } catch (const ImGroupCreationException &error) {
        kind = error.failureKind();
        stage = error.stage();
        message = error.message();
        chatFailure = true;
    } catch (const ImClientException &error) {
        message = error.message();
        chatFailure = true;
    } catch (...) {
    }
    logFailure(failure, stage);
    const qint64 groupId = authorization.id;

    // NotStarted can also come from connecting, before the marker was set. Then there is nothing
    // to clear and only the toast is shown.
    if (kind == ImGroupCreationFailureKind::NotStarted) {
        if (sdkCallStarted) {
            // Refused before the request reached the service: nothing was created.
            const bool cleared = co_await m_deps.draft()->markSdkCreateDefinitelyNotCreated(groupId);
            if (!self)
                co_return;
            requireCurrent(generation);
            // With the marker still set, a later attempt could not tell this refusal from a real
            // call. The kept authorization is dropped so that it can't bypass that rule.
            if (!cleared) {
                m_kept.reset();
                leave(kNoRepeatText);
                co_return;
            }
        }
        toast(message); // the kept authorization stays for the next tap
        co_return;
    }
    // The chat service was not asked for a group, so m_kept stays and the next tap starts again
    // from the connection.
    if (!sdkCallStarted) {
        toast(chatFailure ? message : QStringLiteral("连接聊天服务失败，请检查网络后重试"));
        co_return;
    }
    m_kept.reset();
    // A rejection is final, so a retry is allowed once the marker is cleared. As m_kept is empty
    // by then, the next tap goes from run() through continueCreated to recoverAndCreate for a new
    // authorization.
    if (kind == ImGroupCreationFailureKind::Rejected) {
        const bool cleared = co_await m_deps.draft()->markSdkCreateDefinitelyNotCreated(groupId);
        if (!self)
            co_return;
        requireCurrent(generation);
        if (cleared)
            toast(message + QStringLiteral("，请再次点击完成重试"));
        else
            leave(kNoRepeatText);
        co_return;
    }
    // The outcome is open: the marker stays set, so no later attempt asks the chat service again.
    leave(kind ? message : kConfirmingText);
}

// Gets a new authorization for a group the server knows but the chat service was never asked to
// create, then carries on as with a first one.
QCoro::Task<void> CreateChatGroupViewModel::recoverAndCreate(qint64 groupId, qint64 generation)
{
    const std::optional<ChatGroupCreationDraft> draft = m_deps.draft()->state().maybeValue();
    // The draft must name this very group and its marker must read false. A missing draft, another
    // group or a set marker ends the attempt, since a repeated call might create the group twice.
    if (!draft || draft->createdGroupId != groupId || draft->clientCreateSdkInvoked != false) {
        leave(kNoRepeatText);
        co_return;
    }
    const QPointer<CreateChatGroupViewModel> self(this);
    const std::shared_ptr<ChatGroupRepository> repository = m_deps.repository();
    const ChatGroupCreateAuthorization authorization = co_await repository->recoverClientCreationAuthorization(groupId);
    if (!self)
        co_return;
    requireCurrent(generation);
    if (authorization.canCreateWithSdkAt(now())) {
        m_kept = authorization;
        co_await createAuthorized(authorization, generation);
    } else if (authorization.isClientCreateCompleted()) {
        co_await continueCreated(groupId, generation, false);
    } else if (authorization.isClientCreateInProgress()) {
        leave(kConfirmingText);
    } else {
        // An answer that asks for yet another recovery also ends here, so recovery can't loop.
        throw creationStateError(QStringLiteral("群聊创建授权恢复失败"));
    }
}

// Settles a recorded group from the server's view and the marker. Still pending: recover if the
// call surely never happened, else leave. No longer pending: open the group if a call may have
// happened, else drop the draft.
QCoro::Task<void> CreateChatGroupViewModel::continueCreated(qint64 groupId, qint64 generation, bool certainlyNotCalled)
{
    const QPointer<CreateChatGroupViewModel> self(this);
    const std::shared_ptr<ChatGroupRepository> repository = m_deps.repository();
    const ChatGroupDetail detail = co_await repository->fetchDetail(groupId);
    if (!self)
        co_return;
    requireCurrent(generation);
    const QString chatGroupId = Text::trim(detail.providerGroupId.value_or(QString()));
    if (detail.clientCreationPending) {
        if (certainlyNotCalled)
            co_await recoverAndCreate(groupId, generation);
        else
            leave(kNoRepeatText);
        co_return;
    }
    if (!certainlyNotCalled) {
        // Both the permission and a chat id are needed, because the conversation's path is built
        // from that id.
        if (detail.canEnterChat && !chatGroupId.isEmpty())
            co_await enterCreated(detail.id, chatGroupId, generation, detail.name, false);
        else
            leave(QStringLiteral("建群结果正在确认，请稍后在消息列表刷新查看"));
        co_return;
    }
    // The server no longer waits for a creation the chat service never saw: start again.
    co_await m_deps.draft()->clear();
    if (!self)
        co_return;
    requireCurrent(generation);
    if (m_deps.invalidateBootstrap)
        m_deps.invalidateBootstrap();
    toast(QStringLiteral("本次建群授权已失效，请重新选择成员发起群聊"));
}

// Opens the conversation and gives up the draft. The receipt is passed only right after a creation
// in this run, not when an earlier group is resumed.
QCoro::Task<void> CreateChatGroupViewModel::enterCreated(
    qint64 groupId, QString chatGroupId, qint64 generation, QString title, bool withReceipt)
{
    requireCurrent(generation);
    if (Text::isBlank(chatGroupId) || groupId < 1)
        throw ImClientException(
            QStringLiteral("群聊创建结果不完整，请稍后在消息列表查看"), std::nullopt, ImFailureKind::Unknown);
    // With no way to navigate, the draft is kept, so the group can still be resumed from it.
    if (!m_deps.enter) {
        toast(QStringLiteral("群聊已创建，可以进入群聊"), ToastKind::success);
        co_return;
    }
    const QPointer<CreateChatGroupViewModel> self(this);
    // Cleared before navigating, so that returning to the page starts a new selection instead of
    // offering this group again.
    co_await m_deps.draft()->clear();
    if (!self)
        co_return;
    requireCurrent(generation);
    std::optional<CreatedGroupConversationReceipt> receipt;
    if (withReceipt)
        receipt = CreatedGroupConversationReceipt { m_deps.sessionUserId(), groupId, generation, chatGroupId, now() };
    if (!m_deps.enter(AppRoutes::groupConversationPath(chatGroupId, groupId, title), receipt))
        toast(QStringLiteral("群聊已创建，可以进入群聊"), ToastKind::success);
}

void CreateChatGroupViewModel::confirmWithoutBlocking(qint64 groupId, QString chatGroupId)
{
    const QPointer<CreateChatGroupViewModel> self(this);
    const std::shared_ptr<ChatGroupRepository> repository = m_deps.repository();
    const std::function<void()> invalidate = m_deps.invalidateConversationProfiles;
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine frame. Captures would live in the lambda object, which is gone once this method
    // returns.
    auto confirming = [](std::shared_ptr<ChatGroupRepository> repository, qint64 groupId, QString chatGroupId,
                          QPointer<CreateChatGroupViewModel> self, std::function<void()> invalidate) -> QCoro::Task<void> {
        co_await repository->confirmClientCreation(groupId, chatGroupId);
        if (self && invalidate)
            invalidate();
    };
    // A failed confirmation is only logged, since the group already exists and opening it does not
    // wait for the server.
    fireAndForget(confirming(repository, groupId, chatGroupId, self, invalidate), [self](std::exception_ptr failure) {
        if (self)
            self->logFailure(failure, QStringLiteral("client_confirmation"));
    });
}

// Builds a provisional summary of the new group from the authorization and the draft, so the
// conversation has a name and faces without another request. Does nothing without a draft, a chat
// id or a place to store it.
void CreateChatGroupViewModel::cacheConversationProfile(const ChatGroupCreateAuthorization &authorization)
{
    const std::optional<ChatGroupCreationDraft> draft = m_deps.draft()->state().maybeValue();
    if (Text::isBlank(authorization.providerGroupId) || !draft || !m_deps.cacheConversationProfile)
        return;
    const QList<ChatGroupAvatarMember> people = m_deps.knownPeople ? m_deps.knownPeople() : QList<ChatGroupAvatarMember> {};
    QHash<qint64, ChatGroupAvatarMember> known;
    const auto learn = [&known](const QList<ChatGroupAvatarMember> &list) {
        for (const ChatGroupAvatarMember &person : list)
            if (!known.contains(person.userId))
                known.insert(person.userId, person);
    };
    // The first entry learned for an id wins. With people A and B, and B also among the friends, A
    // comes from people and B from the friends list.
    learn(people.mid(0, 1));
    if (m_deps.knownFriends)
        learn(m_deps.knownFriends());
    learn(people);
    QList<ChatGroupAvatarMember> faces;
    if (const auto owner = known.find(draft->ownerUserId); owner != known.end())
        faces.append(*owner);
    // At most 9 faces: the owner and 8 invitees, or 9 invitees if the owner is not known. Unknown
    // invitees get no face but still count as members.
    for (const ChatGroupInvitee &invitee : draft->selectedInvitees)
        if (const auto person = known.find(invitee.userId); person != known.end() && faces.size() < 9)
            faces.append(*person);
    ChatGroupSummary summary;
    summary.id = authorization.id;
    summary.name = authorization.providerGroupName;
    summary.status = QStringLiteral("active");
    // The owner is not among the invitees, so 3 invitees make 4 members.
    summary.memberCount = draft->selectedInvitees.size() + 1;
    summary.myRole = QStringLiteral("owner");
    summary.myStatus = QStringLiteral("active");
    summary.avatarUrl = authorization.group ? authorization.group->avatarUrl : QString();
    summary.providerGroupId = Text::trim(authorization.providerGroupId);
    summary.avatarMembers = faces;
    summary.joinPolicy = QStringLiteral("open");
    summary.memberLimit = 0;
    m_deps.cacheConversationProfile(summary);
    if (m_deps.invalidateConversationProfiles)
        m_deps.invalidateConversationProfiles();
}
