/*
 * Covers both directions of media on a conversation page: sending drafts, and saving or opening
 * received files. On the sending side a draft gets a local copy, the client's progress callback
 * changes its label, and the outcome retires it, keeps it for a retry or leaves it unconfirmed.
 * MediaConversation holds each send open until the test completes or fails it. It also counts how
 * often a draft's source is released. On the receiving side, recorded dialogs, saves and opened
 * paths show what the user was asked and what happened.
 */
#include "viewmodels/messages/conversation_page_sending_fixture.h"

#include "models/im/im_media_draft.h"
#include "services/im/chat_file_opener.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace conversationpagetest;
namespace Texts = ConversationPageTexts;

// A sending fixture whose media sends stay open until the test settles them. The release count
// tells whether a draft's source was given up, and that this happened no more than once.
struct MediaConversation : SendingConversation {
    int releases = 0;
    // Called when a send reaches the client, with the draft and the page's progress callback. Left
    // empty, a send reports no progress.
    std::function<void(const ImMediaDraft *, ImMediaSendUpdateCallback)> reporter;
    // Must be filled before a send starts, because the client handler reads it without checking.
    // submit() does that; a test that starts a send directly has to do it itself.
    std::optional<Completer<ImMessage>> service;

    MediaConversation()
    {
        client->onSendMedia = [this](ImConversationKey, const ImMediaDraft *draft,
                                  ImMediaSendUpdateCallback onUpdate) -> QCoro::Task<ImMessage> {
            // Runs before the wait, so progress given here arrives ahead of the outcome.
            if (reporter)
                reporter(draft, onUpdate);
            auto waiting = service->future();
            co_return co_await std::move(waiting);
        };
    }

    // Only voice drafts carry a recording; other kinds get the PDF source alone. The release
    // callback counts instead of deleting, so the paths need not exist.
    [[nodiscard]] ImMediaDraft draft(ImMessageKind kind)
    {
        std::optional<ImVoiceRecording> recording;
        if (kind == ImMessageKind::Voice)
            recording = ImVoiceRecording { QStringLiteral("/tmp/voice.m4a"), std::chrono::milliseconds(3200), 900 };
        return ImMediaDraft(kind, ImBinarySource { QStringLiteral("报告.pdf"), 2048, QStringLiteral("/tmp/报告.pdf") },
            recording, [this]() -> QCoro::Task<void> {
                ++releases;
                co_return;
            });
    }

    // Submits a draft whose send waits on `service`; answers the local id.
    QString submit(ImMessageKind kind)
    {
        // A completer settles once, so each send needs a new one.
        service.emplace();
        EXPECT_TRUE(page->media().submitMedia(draft(kind)));
        // Looked up before events are drained: the local copy must be there as soon as submitMedia
        // returns.
        const ImMessage *local = localCopy(QStringLiteral("local-media:"));
        EXPECT_NE(local, nullptr);
        drainEvents();
        return local ? local->id : QString();
    }

    // Gives null once the page has dropped the draft. The shared pointer lets a test go on
    // inspecting a draft after that.
    [[nodiscard]] std::shared_ptr<ImMediaDraft> drafted(const QString &localId) const
    {
        return page->media().state().mediaDrafts.value(localId);
    }
};

ImMessage sentMedia(const QString &id, ImMessageKind kind)
{
    ImMessage message = pageMessage(id, 20, true);
    message.kind = kind;
    return message;
}

// Follows one file from preparing through uploading and sending to sent. The service's message
// then takes the place of the local copy, and the source is released once.
TEST(ConversationPageMediaTest, LabelsTheLocalCopyThroughItsPhasesAndRetiresItOnceSent)
{
    MediaConversation f;
    ImMediaSendUpdateCallback report;
    f.reporter = [&report](const ImMediaDraft *, ImMediaSendUpdateCallback onUpdate) { report = onUpdate; };
    const QString localId = f.submit(ImMessageKind::File);
    const ImMessage *local = f.shown(localId);
    ASSERT_NE(local, nullptr);
    ASSERT_TRUE(local->file);
    EXPECT_EQ(local->file->name, QStringLiteral("报告.pdf"));
    EXPECT_EQ(local->deliveryState, ImMessageDeliveryState::Sending);
    const std::shared_ptr<ImMediaDraft> draft = f.drafted(localId);
    ASSERT_TRUE(draft);
    // Waits until the client has handed over the callback. No progress has been reported yet, so
    // the label still says that the file is being prepared.
    runUntil([&report] { return bool(report); });
    EXPECT_EQ(draft->label(), QStringLiteral("准备发送…"));
    EXPECT_TRUE(f.page->sending().state().sending);

    // Connected only now, so that changes caused by submitting are not counted.
    int redraws = 0;
    QObject::connect(f.page.get(), &ConversationPageState::changed, f.page.get(), [&redraws] { ++redraws; });
    // Percentages are shown in steps of five, rounded down: 3 gives 0 and 47 gives 45. The 44
    // alone would give 40, but progress does not go backwards, so 45 stays. At 100 the label turns
    // from uploading to sending.
    const struct {
        int progress;
        QString label;
    } steps[] = { { 3, QStringLiteral("上传中 0%") }, { 47, QStringLiteral("上传中 45%") },
        { 44, QStringLiteral("上传中 45%") }, { 100, QStringLiteral("发送中…") } };
    for (const auto &step : steps) {
        report(ImMediaSendUpdate { QStringLiteral("svc-m"), step.progress });
        EXPECT_EQ(draft->label(), step.label) << step.progress;
    }
    EXPECT_EQ(redraws, 3); // the repeated 45% changes nothing

    f.service->complete(sentMedia(QStringLiteral("svc-m"), ImMessageKind::File));
    runUntil([&f] { return !f.page->sending().state().sending; });
    drainEvents();
    EXPECT_EQ(f.shown(localId), nullptr);
    EXPECT_NE(f.shown(QStringLiteral("svc-m")), nullptr);
    EXPECT_FALSE(f.page->media().state().mediaDrafts.contains(localId));
    // Readable only because the test holds its own pointer; the page's map no longer has the
    // draft.
    EXPECT_EQ(draft->phase(), ImMediaPhase::sent);
    EXPECT_EQ(f.releases, 1);
}

// A voice message's source is still needed after sending, so its release count stays 0, while a
// sent image gives its source up at once.
TEST(ConversationPageMediaTest, ASentVoiceKeepsItsRecordingWhileAnImageReleasesItsSource)
{
    for (const ImMessageKind kind : { ImMessageKind::Voice, ImMessageKind::Image }) {
        SCOPED_TRACE(static_cast<int>(kind));
        MediaConversation f;
        f.submit(kind);
        f.service->complete(sentMedia(QStringLiteral("svc-v"), kind));
        runUntil([&f] { return !f.page->sending().state().sending; });
        drainEvents();
        EXPECT_EQ(f.releases, kind == ImMessageKind::Voice ? 0 : 1);
    }
}

// The same error ends in two ways. Without reported progress the draft has failed and may be
// retried; after progress the service may already have the message, so the result is left
// unconfirmed.
TEST(ConversationPageMediaTest, AFailedDraftSaysWhetherItStartedAndCanBeRetriedOrRemoved)
{
    MediaConversation f;
    // Off for the first attempt and on for the retry; this alone makes the two outcomes differ.
    bool reportFirst = false;
    f.reporter = [&reportFirst](const ImMediaDraft *, ImMediaSendUpdateCallback onUpdate) {
        if (reportFirst)
            onUpdate(ImMediaSendUpdate { QStringLiteral("svc-f"), 20 });
    };
    const QString localId = f.submit(ImMessageKind::Image);
    const std::shared_ptr<ImMediaDraft> draft = f.drafted(localId);
    f.service->fail(ImClientException(QStringLiteral("上传失败"), 7001, ImFailureKind::Transient));
    runUntil([&f] { return !f.page->sending().state().sending; });
    drainEvents();
    EXPECT_EQ(draft->label(), QStringLiteral("发送失败，长按可重试"));
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("上传失败") });
    // The details add the error code after a blank line, while the toast shows only the
    // exception's message.
    EXPECT_EQ(
        f.page->sending().messageFailureText(localId), Texts::kFailureUnknown + QStringLiteral("\n\n错误码：7001"));
    EXPECT_EQ(f.releases, 0); // kept for a retry
    ASSERT_NE(f.shown(localId), nullptr);

    // The retry starts over under the same id and, having reported progress, ends unknown.
    reportFirst = true;
    // The first completer has already failed, so the retry needs a new one to wait on.
    f.service.emplace();
    fireAndForget(f.page->media().runMediaSend(localId, draft));
    // Failing before the progress has arrived would give the plain failure again.
    runUntil([&draft] { return draft->progress() == 20; });
    f.service->fail(ImClientException(QStringLiteral("上传失败"), 7001, ImFailureKind::Transient));
    runUntil([&f] { return !f.page->sending().state().sending; });
    drainEvents();
    EXPECT_EQ(draft->label(), QStringLiteral("发送结果待确认"));
    EXPECT_EQ(f.releases, 0);

    f.page->media().removeMediaDraft(localId);
    drainEvents();
    EXPECT_EQ(f.shown(localId), nullptr);
    EXPECT_FALSE(f.page->media().state().mediaDrafts.contains(localId));
    // Neither failure released the source; removing the draft does, exactly once.
    EXPECT_EQ(f.releases, 1);
}

// Checks the two refusals apart from each other: first a second draft while an image is being
// sent, then a draft while the page shows local records.
TEST(ConversationPageMediaTest, RefusesMediaWhileOfflineOrWhileASendRuns)
{
    MediaConversation f;
    f.submit(ImMessageKind::Image);
    EXPECT_FALSE(f.page->media().submitMedia(f.draft(ImMessageKind::File)));
    f.service->complete(sentMedia(QStringLiteral("svc-i"), ImMessageKind::Image));
    // The first send has to be over, or it would be the reason for the refusal below instead of
    // the missing connection.
    runUntil([&f] { return !f.page->sending().state().sending; });
    f.page->load().update([](ConversationLoadState &fields) { fields.showingLocalRecords = true; });
    EXPECT_FALSE(f.page->media().submitMedia(f.draft(ImMessageKind::File)));
    EXPECT_EQ(f.toasts.last(), QStringLiteral("聊天尚未连接，请联网后发送"));
}

// The default size of 12800 bytes is shown as 12.5 KB, 12800 divided by 1024.
ImMessage receivedFile(const std::optional<QString> &localPath, const QString &name = QStringLiteral("方案.docx"),
    qint64 size = 12800)
{
    ImMessage message = pageMessage(QStringLiteral("file-1"), 1);
    message.kind = ImMessageKind::File;
    message.file = ImFileContent { name, size, QStringLiteral("https://files.example.com/f"), localPath };
    return message;
}

TEST(ConversationPageMediaTest, TheFileDialogShowsNameAndSizeAndSavesOnceAtATime)
{
    MediaConversation f;
    // An empty name falls back to a general word for an attachment, and a size of zero still gets
    // a text.
    runTask(f.page->media().showFileDetails(receivedFile(std::nullopt, QString(), 0)));
    ASSERT_EQ(f.fileDialogs.size(), 1);
    EXPECT_EQ(f.fileDialogs[0].name, QStringLiteral("附件"));
    EXPECT_EQ(f.fileDialogs[0].sizeText, QStringLiteral("0.0 KB"));

    f.fileChoice = ReceivedFileChoice::save;
    // Keeps the save unfinished, so that the second request meets one that is running.
    f.heldSave.emplace();
    fireAndForget(f.page->media().showFileDetails(receivedFile(std::nullopt)));
    drainEvents();
    EXPECT_EQ(f.fileDialogs.last().sizeText, QStringLiteral("12.5 KB"));
    // A second save while the first runs is ignored.
    fireAndForget(f.page->media().saveReceivedFile(receivedFile(std::nullopt)));
    drainEvents();
    ASSERT_EQ(f.saves.size(), 1);
    EXPECT_EQ(f.saves[0].fileName, QStringLiteral("方案.docx"));
    EXPECT_EQ(f.saves[0].url, QUrl(QStringLiteral("https://files.example.com/f")));
    EXPECT_FALSE(f.saves[0].isImage);
    f.heldSave->complete(true);
    runUntil([&f] { return !f.page->media().state().savingAttachment; });
    // One pair of toasts for two requests confirms that the ignored save said nothing either.
    EXPECT_EQ(f.toasts, (QStringList { Texts::kSavePreparing, Texts::kSaved }));

    // A cancelled save says nothing more; a failed one says why.
    f.heldSave.reset();
    f.toasts.clear();
    // Starts from the fixture's usual hooks and replaces only the save, so the others keep
    // recording.
    f.page->setSendingHooks([&f] {
        ConversationSendingHooks hooks = f.hooks();
        hooks.saveAttachment = [](ChatAttachmentSaveRequest) -> QCoro::Task<bool> {
            throw std::runtime_error("disk full");
            co_return false;
        };
        return hooks;
    }());
    runTask(f.page->media().saveAttachment(receivedFile(std::nullopt), false));
    EXPECT_EQ(f.toasts, (QStringList { Texts::kSavePreparing, Texts::kSaveFailed }));
}

// Whether a file may run is judged by its name, its executable bit or its first bytes. Such a file
// is opened only after the user agrees; a document opens without a question.
TEST(ConversationPageMediaTest, OpensPlainFilesAndAsksBeforeAnythingThatMayRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const QString &name, const QByteArray &bytes, bool executable = false) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Permissions are set explicitly, so that the executable bit depends on the row and not on
        // the defaults of the machine running the test.
        QFile::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (executable)
            permissions |= QFileDevice::ExeOwner;
        QFile::setPermissions(path, permissions);
        return path;
    };
    struct Case {
        const char *name;
        QString path;
        bool asks;
    };
    const Case cases[] = {
        { "document", write(QStringLiteral("方案.docx"), "PK"), false },
        { "windows program", write(QStringLiteral("setup.EXE"), "MZ"), true },
        { "hidden behind a trailing dot", write(QStringLiteral("run.bat."), "echo"), true },
        { "desktop entry", write(QStringLiteral("game.desktop"), "[Desktop Entry]"), true },
        { "executable bit", write(QStringLiteral("tool"), "\x7f" "ELF", true), true },
        { "shebang", write(QStringLiteral("notes.txt"), "#!/bin/sh\nrm -rf ~\n"), true },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(chatFileMayRunCode(row.path), row.asks);
        // Both answers are tried for every file. For a document the answer must make no
        // difference, because the question is never asked.
        for (const bool confirm : { false, true }) {
            MediaConversation f;
            f.openProgram = confirm;
            const QFile::Permissions before = QFile::permissions(row.path);
            runTask(f.page->media().openReceivedFile(receivedFile(row.path)));
            EXPECT_EQ(f.programQuestions.size(), row.asks ? 1 : 0);
            // For setup.EXE, refusing leaves the opened list empty and agreeing opens it; the
            // document opens in both rounds.
            const bool opens = !row.asks || confirm;
            EXPECT_EQ(f.opener->opened, opens ? QStringList { QFileInfo(row.path).absoluteFilePath() } : QStringList());
            // Opening must leave the file's permissions as they were, whatever the user answered.
            EXPECT_EQ(QFile::permissions(row.path), before);
            EXPECT_TRUE(f.toasts.isEmpty());
        }
    }
}

// A missing path, a file gone from disk and an opener that declines all end in the same toast.
TEST(ConversationPageMediaTest, AFileThatCannotBeOpenedSaysSo)
{
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("a.pdf"));
    QFile file(present);
    // The file has to exist, so that the last row fails through the declining opener and not
    // through a missing file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        const char *name;
        std::optional<QString> path;
        bool accepts;
    };
    const Case cases[] = {
        { "never downloaded", std::nullopt, true },
        { "gone from disk", dir.filePath(QStringLiteral("missing.pdf")), true },
        { "no application", present, false },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        MediaConversation f;
        f.opener->accepts = row.accepts;
        runTask(f.page->media().openReceivedFile(receivedFile(row.path)));
        EXPECT_EQ(f.toasts, QStringList { Texts::kOpenFailed });
    }
}

} // namespace
