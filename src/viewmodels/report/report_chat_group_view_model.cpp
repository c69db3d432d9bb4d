/*
 * Collects a reason, a note and image evidence for reporting a chat group, then files them in two
 * stages: each image is uploaded for an asset id, then the report is sent with those ids. The ids
 * and the idempotency key stay in the state after a failure, so pressing again with unchanged
 * input repeats the same report under the same key. Each edit drops what it makes stale: a new
 * reason or note drops the key, changed evidence drops the ids as well. Picking and submitting run
 * as actions of the base holder, with scope guards that reset their busy flags.
 */
#include "viewmodels/report/report_chat_group_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "platform/crypto/crypto.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "utils/text.h"
#include "viewmodels/report/report_rules.h"

#include <QPointer>
#include <QScopeGuard>

// The container is kept by reference and read again at submit, so it must outlive this holder.
ReportChatGroupViewModel::ReportChatGroupViewModel(ProviderContainer &container, qint64 chatGroupId, QObject *parent)
    : ScreenStateHolder<ReportChatGroupState>(ReportChatGroupState {},
        [providers = &container] { return providers->read(sessionIdentityProvider); },
        // Picking and submitting exclude each other while they run; a failed filing may be sent again at once.
        std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
    , m_chatGroupId(chatGroupId)
{
}

const QList<QPair<QString, QString>> &ReportChatGroupViewModel::reasons()
{
    static const QList<QPair<QString, QString>> kReasons {
        { QStringLiteral("illegal_content"), QStringLiteral("发布不当内容") },
        { QStringLiteral("harassment"), QStringLiteral("骚扰行为") },
        { QStringLiteral("spam"), QStringLiteral("广告/垃圾信息") },
        { QStringLiteral("fraud"), QStringLiteral("诈骗行为") },
        { QStringLiteral("other"), QStringLiteral("其他原因") },
    };
    return kReasons;
}

// Judges by the name's ending alone, whatever its case: "A.JPEG" gives image/jpeg, "a.gif" gives
// nothing.
std::optional<QString> ReportChatGroupViewModel::mimeTypeOf(const QString &name)
{
    const QString lower = name.toLower();
    if (lower.endsWith(u".jpg") || lower.endsWith(u".jpeg"))
        return QStringLiteral("image/jpeg");
    if (lower.endsWith(u".png"))
        return QStringLiteral("image/png");
    return std::nullopt;
}

void ReportChatGroupViewModel::update(const std::function<void(ReportChatGroupState &)> &change)
{
    ReportChatGroupState next = state();
    change(next);
    setState(std::move(next));
}

void ReportChatGroupViewModel::showMessage(const QString &text)
{
    update([&text](ReportChatGroupState &s) {
        // The serial makes the state differ even when the same text is shown twice in a row.
        s.messageSerial += 1;
        s.message = text;
    });
}

void ReportChatGroupViewModel::chooseReason(const QString &code)
{
    // submitBody reads the reason again after the uploads, so it must not change while they run.
    if (state().submitting)
        return;
    update([&code](ReportChatGroupState &s) {
        s.reasonCode = code;
        s.idempotencyKey.reset();
    });
}

void ReportChatGroupViewModel::setNote(const QString &text)
{
    // Setting the same text again must not drop the key, or a retry of an unchanged report would
    // go out under a new one.
    if (text == state().note)
        return;
    update([&text](ReportChatGroupState &s) {
        s.note = text;
        s.idempotencyKey.reset();
    });
}

void ReportChatGroupViewModel::removeEvidence(int index)
{
    if (state().submitting || index < 0 || index >= state().evidence.size())
        return;
    update([index](ReportChatGroupState &s) {
        s.evidence.removeAt(index);
        // The ids stand for the evidence list as it was uploaded, so removing one image voids them
        // all and the next submit uploads the rest again.
        s.preparedEvidenceIds.reset();
        s.idempotencyKey.reset();
    });
}

void ReportChatGroupViewModel::showActionError(const QString &message)
{
    showMessage(message);
}

QCoro::Task<void> ReportChatGroupViewModel::pickEvidence(Pick pick)
{
    auto body = [this, pick](ScreenAction &action) { return pickBody(action, pick); };
    // Whatever made the pick fail, the user sees the one fixed text.
    co_await runAction(std::move(body), [this](const ScreenActionFailure &) { showMessage(kUnreadable); });
}

QCoro::Task<void> ReportChatGroupViewModel::pickBody(ScreenAction &action, Pick pick)
{
    if (state().evidence.size() >= kMaxEvidence) {
        showMessage(kTooMany);
        co_return;
    }
    // With one image already held, the picker is offered kMaxEvidence minus 1.
    const int room = kMaxEvidence - int(state().evidence.size());
    update([](ReportChatGroupState &s) { s.picking = true; });
    const QPointer<ReportChatGroupViewModel> self(this);
    // However the pick ends, the page is usable again.
    const auto picked = qScopeGuard([self] {
        if (self)
            self->update([](ReportChatGroupState &s) { s.picking = false; });
    });
    const QList<PickedImageFile> files = co_await action.wait(pick(room));
    QList<ChatGroupReportEvidence> accepted;
    // Clips the answer in case the picker returns more files than it was offered. A refused file
    // is skipped and the others still count; if several are refused, the message of the last one
    // remains.
    for (const PickedImageFile &file : files.mid(0, room)) {
        // The picker's path is a local path: its last segment after "/" or "\" names the upload.
        const QString name = ReportRules::nameOf(file.path.isEmpty() ? file.name : file.path);
        const std::optional<QString> type = mimeTypeOf(name);
        if (!type) {
            showMessage(kWrongType);
            continue;
        }
        std::optional<QByteArray> bytes = file.readBytesWithin(kMaxEvidenceBytes);
        // No bytes and zero bytes are refused alike, with the same message.
        if (!bytes || bytes->isEmpty()) {
            showMessage(kTooLarge);
            continue;
        }
        accepted.append(ChatGroupReportEvidence { std::move(*bytes), name, *type });
    }
    // When nothing was accepted the evidence is unchanged, so the ids and the key stay valid.
    if (!accepted.isEmpty()) {
        update([&accepted](ReportChatGroupState &s) {
            s.evidence.append(accepted);
            s.preparedEvidenceIds.reset();
            s.idempotencyKey.reset();
        });
    }
}

QCoro::Task<void> ReportChatGroupViewModel::submit()
{
    co_await runAction([this](ScreenAction &action) { return submitBody(action); }, kSubmitFailed);
}

QCoro::Task<void> ReportChatGroupViewModel::submitBody(ScreenAction &action)
{
    if (!state().reasonCode)
        co_return;
    // Only this code needs a note, and one made of blanks counts as empty.
    if (state().reasonCode == u"other" && Text::trim(state().note).isEmpty()) {
        showMessage(kNoteRequired);
        co_return;
    }
    update([](ReportChatGroupState &s) { s.submitting = true; });
    const QPointer<ReportChatGroupViewModel> self(this);
    // However the filing ends, the button comes back.
    const auto settled = qScopeGuard([self] {
        if (self)
            self->update([](ReportChatGroupState &s) { s.submitting = false; });
    });
    const std::shared_ptr<ChatGroupRepository> repository = m_container.read(chatGroupRepositoryProvider);
    // Ids left by an earlier attempt skip the uploads. If two images were uploaded and only the
    // filing failed, the next press sends just the report. If the second upload failed, no ids
    // were stored and both are uploaded again.
    if (!state().preparedEvidenceIds) {
        const QList<ChatGroupReportEvidence> evidence = state().evidence;
        QStringList ids;
        for (const ChatGroupReportEvidence &shot : evidence) {
            auto uploading = repository->prepareReportEvidence(shot.bytes, shot.fileName, shot.mimeType);
            ids.append(co_await action.wait(std::move(uploading)));
        }
        // Kept only for the evidence they were uploaded for.
        if (state().evidence == evidence)
            update([&ids](ReportChatGroupState &s) { s.preparedEvidenceIds = ids; });
    }
    // Made once per distinct report and kept through a failed filing. Nothing suspends between
    // here and filling in the report, so the key belongs to exactly the reason and note read
    // below.
    if (!state().idempotencyKey)
        update([](ReportChatGroupState &s) { s.idempotencyKey = Crypto::uuidV4(); });
    const QString note = Text::trim(state().note);
    ChatGroupReport report;
    report.chatGroupId = m_chatGroupId;
    report.evidenceAssetIds = state().preparedEvidenceIds.value_or(QStringList());
    report.idempotencyKey = *state().idempotencyKey;
    report.reasonCode = *state().reasonCode;
    // A blank note is left unset rather than sent as an empty string.
    if (!note.isEmpty())
        report.reasonNote = note;
    co_await action.wait(repository->reportGroup(report));
    // Reached only when the filing did not throw. The guard clears submitting after this, so filed
    // is already true when the button comes back.
    update([](ReportChatGroupState &s) { s.filed = true; });
}
