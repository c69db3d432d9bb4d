/*
 * Turns a reason, a note and screenshots into one filed report. pickEvidence() and submit() check
 * the state first, then run their bodies through runAction(); each step copies the state, changes
 * the copy and hands it back with setState(). A submission uploads the pictures that lack an asset
 * id, settles the idempotency key and then sends either a message report or a report by target.
 * The picking and submitting flags keep the two bodies apart, so each body has to clear its flag
 * on the way out.
 */
#include "viewmodels/report/report_target_view_model.h"

#include "api/community/community_moderation_providers.h"
#include "api/media/image_upload_providers.h"
#include "api/media/image_upload_repository.h"
#include "api/report/report_repository.h"
#include "api/report/report_repository_providers.h"
#include "platform/crypto/crypto.h"
#include "platform/media/image_picker.h"
#include "platform/media/image_picker_provider.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "utils/text.h"
#include "viewmodels/report/report_rules.h"

#include <QPointer>

#include <chrono>

ReportTargetViewModel::ReportTargetViewModel(ProviderContainer &container, ReportTargetArgs args)
    : ScreenStateHolder(ReportTargetState {},
        [providers = &container] { return providers->read(sessionIdentityProvider); },
        // Picking and submitting exclude each other while they run; a failed filing may be sent again at once.
        std::chrono::milliseconds(0))
    , m_container(container)
    , m_args(std::move(args))
{
    m_container.listen(
        this, communityModerationEnabledProvider,
        [this](const AsyncValue<bool> &value) {
            ReportTargetState next = state();
            // A value that is still loading or has failed counts as off.
            next.moderationEnabled = value.hasValue() && value.value();
            setState(std::move(next));
        },
        true);
}

ReportTargetViewModel::~ReportTargetViewModel() = default;

void ReportTargetViewModel::showActionError(const QString &message)
{
    showMessage(message);
}

void ReportTargetViewModel::showMessage(const QString &text)
{
    ReportTargetState next = state();
    // Two refused pictures in one pick give the same text twice; the serial going from 4 to 5 to 6
    // still makes each a new state.
    next.messageSerial += 1;
    next.message = text;
    setState(std::move(next));
}

void ReportTargetViewModel::chooseReason(const QString &code)
{
    // The reason is read again after the uploads, so it must not change while a filing runs.
    if (state().submitting)
        return;
    ReportTargetState next = state();
    next.reasonCode = code;
    next.idempotencyKey.reset();
    setState(std::move(next));
}

void ReportTargetViewModel::setNote(const QString &text)
{
    QString kept = text;
    if (Text::graphemeLength(kept) > ReportRules::kNoteLimit)
        kept = Text::truncateGraphemes(kept, ReportRules::kNoteLimit);
    // Compared after the cut: adding a character to the end of a note of 500 graphemes yields the
    // same note, so the state and the key stay as they are.
    if (kept == state().note)
        return;
    ReportTargetState next = state();
    next.note = kept;
    // A running filing keeps the key it was sent with; the next one gets a new one anyway.
    next.idempotencyKey.reset();
    setState(std::move(next));
}

void ReportTargetViewModel::removeEvidence(int index)
{
    const ReportTargetState &current = state();
    // Blocking removal while submitting keeps the indexes of the upload loop valid across its
    // waits.
    if (current.submitting || index < 0 || index >= current.evidence.size())
        return;
    ReportTargetState next = current;
    next.evidence.removeAt(index);
    next.idempotencyKey.reset();
    setState(std::move(next));
}

QCoro::Task<bool> ReportTargetViewModel::pickEvidence(QWidget *parent)
{
    const ReportTargetState &current = state();
    // These checks come before runAction(), so a refused call changes no state and shows no toast.
    if (current.submitting || current.picking || current.evidence.size() >= ReportRules::kMaxEvidence)
        return []() -> QCoro::Task<bool> { co_return false; }();
    return runAction([this, parent](ScreenAction &action) { return pickBody(action, parent); }, kUnreadableText);
}

QCoro::Task<void> ReportTargetViewModel::pickBody(ScreenAction &action, QWidget *parent)
{
    // The wait below can end after this object is gone, so the abandoned path needs a guarded
    // pointer before it touches the state.
    QPointer<ReportTargetViewModel> self(this);
    // With one picture already chosen this is 3 - 1 = 2; it limits the request and, through mid(),
    // also what is taken from the answer.
    const int remaining = ReportRules::kMaxEvidence - int(state().evidence.size());
    {
        ReportTargetState next = state();
        next.picking = true;
        setState(std::move(next));
    }
    try {
        const std::shared_ptr<ImagePicker> picker = m_container.read(imagePickerProvider);
        ImagePickRequest request;
        request.limit = remaining;
        request.imageQuality = ReportRules::kPickImageQuality;
        request.title = QStringLiteral("选择证据截图");
        auto picking = picker->pickImages(parent, request);
        const QList<PickedImageFile> picked = co_await action.wait(std::move(picking));
        for (const PickedImageFile &file : picked.mid(0, remaining)) {
            // The path is preferred and the reported name serves only when the path is empty.
            const QString name = ReportRules::nameOf(file.path.isEmpty() ? file.name : file.path);
            const std::optional<QString> type = ReportRules::mimeTypeFor(file.mimeType, name);
            if (!type) {
                showMessage(kWrongTypeText);
                continue;
            }
            std::optional<QByteArray> bytes = file.readBytesWithin(ReportRules::kMaxEvidenceBytes);
            // Only this picture is skipped; the loop goes on with the others.
            if (!bytes || bytes->isEmpty()) {
                showMessage(kTooLargeText);
                continue;
            }
            // Read afresh for each picture, because the previous round or a toast has already
            // replaced the state.
            ReportTargetState next = state();
            if (next.evidence.size() >= ReportRules::kMaxEvidence)
                break;
            next.evidence.append(
                ReportEvidence { std::move(*bytes), ReportRules::uploadFileName(name, *type), *type, {} });
            // A new picture makes this a different filing, so it must not go out under the old
            // key.
            next.idempotencyKey.reset();
            setState(std::move(next));
        }
    } catch (const ScreenActionAbandoned &) {
        if (self) {
            ReportTargetState next = state();
            next.picking = false;
            setState(std::move(next));
        }
        // Rethrown so that runAction() learns of the abandonment; the other failures end in this
        // method with their own toast.
        throw;
    } catch (...) {
        // The pictures added before the failure stay.
        showMessage(kUnreadableText);
    }
    ReportTargetState next = state();
    next.picking = false;
    setState(std::move(next));
}

QCoro::Task<bool> ReportTargetViewModel::submit()
{
    if (!state().canSubmit())
        return []() -> QCoro::Task<bool> { co_return false; }();
    return runAction([this](ScreenAction &action) { return submitBody(action); }, kSubmitFailedText);
}

QCoro::Task<void> ReportTargetViewModel::submitBody(ScreenAction &action)
{
    QPointer<ReportTargetViewModel> self(this);
    {
        ReportTargetState next = state();
        next.submitting = true;
        setState(std::move(next));
    }
    // Runs for a failed as well as an abandoned filing, and in the latter case the object may no
    // longer exist.
    const auto done = [self] {
        if (!self)
            return;
        ReportTargetState next = self->state();
        next.submitting = false;
        self->setState(std::move(next));
    };
    try {
        const std::shared_ptr<ImageUploadRepository> uploads = m_container.read(imageUploadRepositoryProvider);
        for (qsizetype i = 0; i < state().evidence.size(); ++i) {
            // Uploaded by an earlier attempt: if the second of three uploads failed, the retry
            // starts at the second picture.
            if (state().evidence.at(i).assetId)
                continue;
            // A copy, because setNote() stays allowed during the upload and replaces the state
            // this picture lives in.
            const ReportEvidence shot = state().evidence.at(i);
            auto uploading = uploads->uploadImage(
                shot.bytes, shot.fileName, shot.mimeType, QString::fromLatin1(ReportRules::kEvidencePurpose));
            const UploadedImage image = co_await action.wait(std::move(uploading));
            // Throws a format error for an empty id; the pictures before keep theirs.
            const QString assetId = image.requireAssetId();
            // Taken after the wait, so a note typed during the upload is not overwritten by an
            // older state.
            ReportTargetState next = state();
            next.evidence[i].assetId = assetId;
            setState(std::move(next));
        }
        QStringList ids;
        // Each picture has its id by now, since a failed upload leaves the loop by exception; the
        // ids follow the evidence order.
        for (const ReportEvidence &shot : state().evidence)
            ids << shot.assetId.value_or(QString());
        // Stored before sending, so that a failed send leaves the key in the state for the retry
        // to find.
        if (!state().idempotencyKey) {
            ReportTargetState next = state();
            next.idempotencyKey = Crypto::uuidV4();
            setState(std::move(next));
        }
        const QString key = *state().idempotencyKey;
        const std::shared_ptr<ReportRepository> repository = m_container.read(reportRepositoryProvider);
        // A message is reported by its snapshot, anything else by target type and id.
        if (m_args.message) {
            auto sending = repository->submitMessage(
                MessageReportSubmission { ids, key, *m_args.message, *state().reasonCode, state().note });
            co_await action.wait(std::move(sending));
        } else {
            auto sending = repository->submit(ReportSubmission {
                ids, key, *state().reasonCode, state().note, m_args.targetId.value_or(0), m_args.targetType });
            co_await action.wait(std::move(sending));
        }
        // Both flags change in one state, so no observer sees the submission ended but the report
        // not yet filed.
        ReportTargetState next = state();
        next.submitting = false;
        next.filed = true;
        setState(std::move(next));
    } catch (...) {
        // The flag is cleared before the exception goes on to runAction(), which allows another
        // attempt; uploaded asset ids and the key remain.
        done();
        throw;
    }
}
