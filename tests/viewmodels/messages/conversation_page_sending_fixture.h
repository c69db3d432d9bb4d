/*
 * Gives the sending tests a loaded page whose send check, dialogs and saves the test controls. The
 * fields hold both the answers to give and the record of what was asked; the handlers read them on
 * each call, so a test may change them between two sends. startSend returns while the send may
 * still be waiting, and waitSendSettled runs on until the page's sending flag has dropped.
 * Pointers returned by the lookups hold only until the page's message list changes.
 */
#pragma once

#include "viewmodels/messages/conversation_page_state_fixture.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "platform/desktop/desktop_opener.h"
#include "support/recording_desktop_opener.h"
#include "viewmodels/messages/conversation_mention_controller.h"
#include "viewmodels/messages/conversation_sending_hooks.h"

namespace conversationpagetest {

using testsupport::runTask;

inline const QString kSendAuthorizationPath = QStringLiteral("/api/v1/me/c2c_send_authorizations/peer-7");

// A loaded one-to-one page with an input, the C2C send check answering `canSend`, and hooks that record the
// dialogs and saves the page asks for.
struct SendingConversation : ConversationPageFixture {
    ConversationMentionController input;
    std::shared_ptr<testsupport::RecordingDesktopOpener> opener
        = std::make_shared<testsupport::RecordingDesktopOpener>();
    bool canSend = true;
    // Any value other than 200 answers with that status and an empty object; canSend counts only
    // at 200.
    int authorizationStatus = 200;
    QStringList failureDialogs;
    QList<ReceivedFileDetails> fileDialogs;
    ReceivedFileChoice fileChoice = ReceivedFileChoice::close;
    QStringList programQuestions;
    bool openProgram = false;
    QList<ChatAttachmentSaveRequest> saves;
    // Empty: a save answers true at once. When set beforehand, the save waits until the test
    // completes it and returns that value.
    std::optional<Completer<bool>> heldSave;

    // The state goes first, then the server stops calling back into this fixture's members, before they are gone.
    ~SendingConversation()
    {
        page.reset();
        net.server.clearHandlers();
    }

    explicit SendingConversation(ConversationPageArgs args = { .conversation = ImConversationKey::c2c(kPeer) })
    {
        // Captures this, which is why the destructor clears the server's handlers before the
        // members go.
        net.server.on(QStringLiteral("GET"), kSendAuthorizationPath, [this](const testsupport::RecordedRequest &) {
            if (authorizationStatus != 200)
                return testsupport::FakeResponse::json(authorizationStatus, Json::object());
            return testsupport::FakeResponse::envelope(Json { { "can_send", canSend } });
        });
        // The provider holds the base type, so the recording opener is converted to it here; the
        // fixture keeps its own pointer to read the record.
        start(imconnectiontest::signedInAs(QStringLiteral("1")),
            { desktopOpenerProvider.overrideWithValue(std::shared_ptr<DesktopOpener>(opener)) });
        guardReady(true);
        // Set before open() so that the opening load finds the messages m-0 and m-1.
        client->onLoadMessages = [](ImConversationKey, qint64) -> QCoro::Task<QList<ImMessage>> {
            co_return pageMessages(2);
        };
        open(std::move(args));
        page->sending().setInputController(&input);
        page->setSendingHooks(hooks());
        waitLoaded();
        // The guard sync is waited for on one-to-one pages; a group page goes on without it.
        runUntil([this] { return page->context().c2cGuardSynced() || isGroupPage(); });
    }

    [[nodiscard]] bool isGroupPage() const { return page->isGroup(); }

    // The hooks write into this fixture's members, so the page that holds them must be gone before
    // the fixture is.
    ConversationSendingHooks hooks()
    {
        ConversationSendingHooks hooks;
        hooks.showFailure = [this](QString body) -> QCoro::Task<void> {
            failureDialogs << body;
            co_return;
        };
        hooks.showFileDetails = [this](ReceivedFileDetails details) -> QCoro::Task<ReceivedFileChoice> {
            fileDialogs << details;
            co_return fileChoice;
        };
        hooks.confirmOpenProgram = [this](QString name) -> QCoro::Task<bool> {
            programQuestions << name;
            co_return openProgram;
        };
        hooks.saveAttachment = [this](ChatAttachmentSaveRequest request) -> QCoro::Task<bool> {
            saves << request;
            if (!heldSave)
                co_return true;
            auto waiting = heldSave->future();
            co_return co_await std::move(waiting);
        };
        return hooks;
    }

    // Returns null for an id that is not on the page, so tests can also check that a message is
    // gone.
    [[nodiscard]] const ImMessage *shown(const QString &id) const
    {
        for (const ImMessage &message : page->history().state().messages) {
            if (message.id == id)
                return &message;
        }
        return nullptr;
    }

    // The one local copy of a send (its id starts with the prefix), or null.
    [[nodiscard]] const ImMessage *localCopy(const QString &prefix = QStringLiteral("local-text:")) const
    {
        for (const ImMessage &message : page->history().state().messages) {
            if (message.id.startsWith(prefix))
                return &message;
        }
        return nullptr;
    }

    void type(const QString &text) { input.setText(text); }

    // Starts a send and lets it run until it waits on something.
    void startSend(std::optional<ImMessage> retry = std::nullopt)
    {
        // The retried message is taken by value, so it stays valid even when it was read from the
        // list that the send then changes.
        fireAndForget(page->sending().send(std::move(retry)));
        drainEvents();
    }

    void waitSendSettled()
    {
        // The flag drops before everything that follows the send has run; draining lets the queued
        // rest finish.
        runUntil([this] { return !page->sending().state().sending; });
        drainEvents();
    }
};

inline ImMessage sentCopy(const QString &id, const QString &text, int second = 10)
{
    ImMessage message = pageMessage(id, second, true);
    message.text = text;
    return message;
}

} // namespace conversationpagetest
