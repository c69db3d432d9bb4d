/*
 * Runs the feedback form: question search, description, phone, screenshots, optional diagnostics,
 * a stored text draft and the submission. The account and the draft key are fixed at construction,
 * and work that touches the account's data compares the current session with that one. Edits of
 * what is sent go through markFormChanged(), which renews the idempotency key, so an unchanged
 * retry repeats the old key. Picking and submitting exclude each other through two flags in the
 * state. submitBody() checks the form, uploads the screenshots that have no asset ID yet, sends
 * the ticket and clears the form.
 */
#include "viewmodels/mine/help_feedback_view_model.h"

#include "api/community/community_moderation_providers.h"
#include "api/media/image_upload_providers.h"
#include "api/media/image_upload_repository.h"
#include "api/mine/feedback_repository.h"
#include "api/mine/feedback_repository_providers.h"
#include "async/fire_and_forget.h"
#include "config/app_config.h"
#include "platform/clipboard/app_clipboard.h"
#include "platform/crypto/crypto.h"
#include "platform/media/image_picker.h"
#include "platform/media/image_picker_provider.h"
#include "platform/session/session_providers.h"
#include "platform/storage/preferences_store.h"
#include "providers/provider_container.h"
#include "services/diagnostics/app_diagnostics.h"
#include "services/diagnostics/diagnostic_errors.h"
#include "utils/input_validators.h"
#include "utils/text.h"
#include "viewmodels/mine/help_feedback_providers.h"
#include "viewmodels/mine/help_feedback_rules.h"

#include <QPointer>

#include <chrono>
#include <stdexcept>

namespace {

// Seeded diagnostics are in the state from the start, which makes prepareDiagnostics() return at
// once. The key is made here so that even a first submission without any edit has one.
HelpFeedbackState initialFeedbackState(const HelpFeedbackArgs &args, const QList<HelpFaqItem> &faq)
{
    HelpFeedbackState state;
    state.prefix = args.prefix;
    state.questions = faq;
    state.type = args.initialType;
    state.idempotencyKey = Crypto::uuidV4();
    state.diagnostics = args.seedDiagnostics;
    return state;
}

} // namespace

// The question list is built twice: the base class needs it before any member exists, and m_faq
// later keeps the full list for searching. m_faq reads m_supportEmail, so m_supportEmail must stay
// declared before it in the class, as members are initialized in that order.
HelpFeedbackViewModel::HelpFeedbackViewModel(ProviderContainer &container, HelpFeedbackArgs args, ScopeCheck scopeCheck)
    : ScreenStateHolder(initialFeedbackState(args, HelpFaq::items(AppConfig::current().supportEmail)),
        [providers = &container] { return providers->read(sessionIdentityProvider); },
        // Submitting and picking exclude each other while they run; a finished attempt may be retried at once.
        std::chrono::milliseconds(0))
    , m_container(container)
    , m_scopeCheck(std::move(scopeCheck))
    , m_supportEmail(AppConfig::current().supportEmail)
    , m_faq(HelpFaq::items(m_supportEmail))
{
    // The account this screen works for; it stays fixed while the screen is open.
    m_session = m_container.read(sessionIdentityProvider);
    // Built from the user ID at opening, "guest" when there is none, so a later change of account
    // doesn't point this page at another draft.
    m_draftKey = HelpFeedbackRules::draftKey(
        AppConfig::current().environment, m_container.read(sessionStoreProvider.notifier())->state().userId);

    m_container.listen(
        this, communityModerationEnabledProvider,
        [this](const AsyncValue<bool> &value) {
            HelpFeedbackState next = state();
            // While the answer is loading or has failed without a value, the capability counts as
            // off and the reports entry stays hidden.
            next.moderationEnabled = value.hasValue() && value.value();
            setState(std::move(next));
        },
        true);
    m_container.listen(
        this, sessionStoreProvider,
        [this](const SessionState &session) {
            HelpFeedbackState next = state();
            next.authenticated = session.isAuthenticated();
            setState(std::move(next));
        },
        true);
    // Started detached, since a constructor cannot wait; the text appears in the state when it is
    // ready.
    fireAndForget(prepareDiagnostics());
}

HelpFeedbackViewModel::~HelpFeedbackViewModel() = default;

QCoro::Task<void> HelpFeedbackViewModel::prepareDiagnostics()
{
    if (state().diagnostics)
        co_return;
    QPointer<HelpFeedbackViewModel> self(this);
    auto collecting = collectAppDiagnostics(
        QStringLiteral("help-feedback"), AppDiagnosticsSources::over(m_container.read(diagnosticErrorsProvider)));
    const QString text = co_await std::move(collecting);
    if (!self)
        co_return;
    // The state is read after the wait, not before, so whatever the user typed while the
    // diagnostics were collected is kept.
    HelpFeedbackState next = state();
    next.diagnostics = text;
    setState(std::move(next));
}

// Compares with the identity taken at construction. Callers repeat it after a wait, because the
// account can change while they are suspended.
bool HelpFeedbackViewModel::sameSession() const
{
    return m_container.read(sessionIdentityProvider) == m_session;
}

// Edits the caller's copy and publishes nothing, so the new content and its new key reach the
// state in one setState. Call it after changes to what is sent: a retry after a failure repeats
// the key, but a retry after editing the phone number carries a new one.
void HelpFeedbackViewModel::markFormChanged(HelpFeedbackState &next) const
{
    // A running submission keeps the key it sent with; the form is reset after it anyway.
    if (!next.submitting)
        next.idempotencyKey = Crypto::uuidV4();
}

// Starts from the current state, so a caller with its own unpublished copy must publish that
// first; setting the older copy afterwards would wipe out the message.
void HelpFeedbackViewModel::showMessage(const QString &text)
{
    HelpFeedbackState next = state();
    next.message = HelpFeedbackMessage { next.message.serial + 1, text };
    setState(std::move(next));
}

void HelpFeedbackViewModel::showActionError(const QString &message)
{
    showMessage(message);
}

// Writes both flags, so a caller that means to change one passes the other's current value.
void HelpFeedbackViewModel::setBusy(bool submitting, bool picking)
{
    HelpFeedbackState next = state();
    next.submitting = submitting;
    next.picking = picking;
    setState(std::move(next));
}

// Copying, the length check and sending all use this text, so what is measured is what goes out.
QString HelpFeedbackViewModel::submissionText() const
{
    const HelpFeedbackState &current = state();
    return HelpFeedbackRules::submissionText(
        current.prefix, current.description, current.includeDiagnostics, current.diagnostics);
}

void HelpFeedbackViewModel::setFaqQuery(const QString &text)
{
    const QString query = Text::trim(text);
    if (query == state().faqQuery)
        return;
    HelpFeedbackState next = state();
    next.faqQuery = query;
    // Searches the full list, not the questions on show, so shortening the query brings items
    // back.
    next.questions = HelpFaq::matching(m_faq, query);
    setState(std::move(next));
}

void HelpFeedbackViewModel::chooseType(FeedbackType type)
{
    // The type is read from the state only when the ticket is sent, after the uploads, so it must
    // not change during a submission.
    if (state().submitting || type == state().type)
        return;
    HelpFeedbackState next = state();
    next.type = type;
    markFormChanged(next);
    setState(std::move(next));
}

void HelpFeedbackViewModel::setDescription(const QString &text)
{
    QString kept = text;
    // Cut before comparing: when the field is full, a character added at the end is cut off again,
    // the text equals the held one, and the key is not renewed for nothing.
    if (Text::graphemeLength(kept) > HelpFeedbackRules::kDescriptionFieldLimit)
        kept = Text::truncateGraphemes(kept, HelpFeedbackRules::kDescriptionFieldLimit);
    if (kept == state().description)
        return;
    HelpFeedbackState next = state();
    next.description = kept;
    markFormChanged(next);
    setState(std::move(next));
}

// Held as typed; submitBody() trims and checks it, so a half-typed number raises no message here.
void HelpFeedbackViewModel::setPhone(const QString &text)
{
    if (text == state().phone)
        return;
    HelpFeedbackState next = state();
    next.phone = text;
    markFormChanged(next);
    setState(std::move(next));
}

QCoro::Task<bool> HelpFeedbackViewModel::pickEvidence(QWidget *parent)
{
    const HelpFeedbackState &current = state();
    // This method is no coroutine, so these tests run at the call itself, and a refusal is a
    // finished task that yields false.
    if (current.submitting || current.picking || current.evidence.size() >= HelpFeedbackRules::kMaxScreenshots)
        return []() -> QCoro::Task<bool> { co_return false; }();
    return runAction([this, parent](ScreenAction &action) { return pickBody(action, parent); }, QStringLiteral("图片选择失败，请重试"));
}

QCoro::Task<void> HelpFeedbackViewModel::pickBody(ScreenAction &action, QWidget *parent)
{
    QPointer<HelpFeedbackViewModel> self(this);
    setBusy(state().submitting, true);
    try {
        const std::shared_ptr<ImagePicker> picker = m_container.read(imagePickerProvider);
        ImagePickRequest request;
        // Asks for no more than still fits: with one screenshot held the limit is 2.
        request.limit = HelpFeedbackRules::kMaxScreenshots - int(state().evidence.size());
        request.imageQuality = HelpFeedbackRules::kImageQuality;
        request.title = QStringLiteral("选择截图");
        auto picking = picker->pickImages(parent, request);
        const QList<PickedImageFile> picked = co_await action.wait(std::move(picking));
        QList<FeedbackEvidence> accepted;
        for (const PickedImageFile &file : picked) {
            // The path's last segment is preferred, and the name serves when there is no path. The
            // type rests on the extension alone, not on the file's content.
            const QString name = HelpFeedbackRules::fileNameOf(file.path.isEmpty() ? file.name : file.path);
            const std::optional<QString> type = HelpFeedbackRules::mimeTypeFor(name);
            if (!type) {
                showMessage(QStringLiteral("仅支持 JPEG、PNG 或 WebP 图片"));
                // A refused file is skipped, not fatal: of three picks with one GIF, the other two
                // are still taken.
                continue;
            }
            std::optional<QByteArray> bytes = file.readBytesWithin(HelpFeedbackRules::kMaxScreenshotBytes);
            if (!bytes) {
                showMessage(QStringLiteral("单张图片不能超过 5MB"));
                continue;
            }
            accepted.append(FeedbackEvidence { std::move(*bytes), name, *type, std::nullopt });
        }
        // Read after the loop, because showMessage() has published new states for refused files;
        // an earlier copy would undo those messages.
        HelpFeedbackState next = state();
        // Measured again after the wait, and mid() cuts the surplus, so the maximum holds whatever
        // the picker returns: with two held and two accepted, room is 1 and the first is added.
        const qsizetype room = HelpFeedbackRules::kMaxScreenshots - next.evidence.size();
        if (!accepted.isEmpty() && room > 0) {
            next.evidence.append(accepted.mid(0, room));
            markFormChanged(next);
        }
        // Lowered in the same setState that adds the pictures, so they don't appear while the form
        // is still locked.
        next.picking = false;
        setState(std::move(next));
    } catch (...) {
        // The wait may end after the view model has gone, so self is checked before the flag is
        // lowered. The error is passed on for runAction to handle.
        if (self)
            setBusy(state().submitting, false);
        throw;
    }
}

void HelpFeedbackViewModel::removeEvidence(int index)
{
    const HelpFeedbackState &current = state();
    // Removal has to wait for a running submission: its upload loop writes asset IDs back by
    // index, and a removed entry would shift them onto the wrong screenshot or past the end.
    if (!current.editable() || index < 0 || index >= current.evidence.size())
        return;
    HelpFeedbackState next = current;
    next.evidence.removeAt(index);
    markFormChanged(next);
    setState(std::move(next));
}

void HelpFeedbackViewModel::saveDraft()
{
    if (!sameSession())
        return;
    try {
        const std::shared_ptr<PreferencesStore> preferences = m_container.read(feedbackDraftPreferencesProvider)();
        // A missing store and a refused write are turned into a throw, so they end in the same
        // message as an error from opening the store.
        if (!preferences || !preferences->setString(m_draftKey, state().description))
            throw std::runtime_error("draft not stored");
        showMessage(QStringLiteral("文字草稿已保存，手机号和截图不会保存"));
    } catch (...) {
        showMessage(QStringLiteral("草稿保存失败，请复制反馈内容"));
    }
}

void HelpFeedbackViewModel::restoreDraft()
{
    try {
        const std::shared_ptr<PreferencesStore> preferences = m_container.read(feedbackDraftPreferencesProvider)();
        if (!preferences)
            throw std::runtime_error("no preferences");
        if (!sameSession())
            return;
        const std::optional<QString> draft = preferences->getString(m_draftKey);
        if (!draft) {
            showMessage(QStringLiteral("没有已保存的草稿"));
            return;
        }
        // Blanks count: restoring never overwrites anything typed.
        if (!state().description.isEmpty()) {
            showMessage(QStringLiteral("请先清空当前内容再恢复草稿"));
            return;
        }
        // Goes through the normal setter, so a restored draft meets the field limit and renews the
        // key like typed text.
        setDescription(*draft);
    } catch (...) {
        showMessage(QStringLiteral("草稿读取失败"));
    }
}

// A missing check, a refusal and an error all become false, so callers have one case to stop on;
// none of them shows a message for it.
QCoro::Task<bool> HelpFeedbackViewModel::diagnosticsScopeAccepted()
{
    try {
        if (!m_scopeCheck)
            co_return false;
        // A copy held by the coroutine itself, so the function being run doesn't depend on the
        // member staying alive during the wait.
        const auto scopeCheck = m_scopeCheck;
        auto ensuring = scopeCheck(QString::fromLatin1(kDiagnosticsScope));
        const bool accepted = co_await std::move(ensuring);
        co_return accepted;
    } catch (...) {
    }
    co_return false;
}

QCoro::Task<bool> HelpFeedbackViewModel::copyFeedback()
{
    // Allowed while a submission runs and while signed out.
    return runSideAction(
        [this](ScreenAction &action) -> QCoro::Task<void> {
            if (state().includeDiagnostics) {
                if (!m_scopeCheck)
                    co_return;
                const auto scopeCheck = m_scopeCheck;
                // Asked directly and not through diagnosticsScopeAccepted(), which would swallow
                // an error; here it leaves the action and the copy counts as failed.
                auto ensuring = scopeCheck(QString::fromLatin1(kDiagnosticsScope));
                const bool accepted = co_await action.wait(std::move(ensuring));
                if (!accepted)
                    co_return;
            }
            if (!sameSession())
                co_return;
            // The text is built after the wait, so it is the form as it stands now. The length
            // limits don't apply to copying, and phone and screenshots are not part of it.
            if (!AppClipboard::setText(submissionText()))
                throw std::runtime_error("clipboard refused");
            showMessage(QStringLiteral("已复制，可发送至 ") + m_supportEmail);
        },
        QStringLiteral("复制失败，请重试"));
}

QCoro::Task<bool> HelpFeedbackViewModel::setIncludeDiagnostics(bool include)
{
    return runSideAction([this, include](ScreenAction &action) -> QCoro::Task<void> {
        // Only switching on asks for acceptance; switching off goes straight through.
        if (include) {
            auto asking = diagnosticsScopeAccepted();
            const bool accepted = co_await action.wait(std::move(asking));
            if (!accepted)
                co_return;
        }
        if (!sameSession())
            co_return;
        HelpFeedbackState next = state();
        // Tested after the wait, since another call may have set the same value meanwhile; leaving
        // here keeps the key.
        if (next.includeDiagnostics == include)
            co_return;
        next.includeDiagnostics = include;
        markFormChanged(next);
        setState(std::move(next));
    });
}

QCoro::Task<bool> HelpFeedbackViewModel::submit()
{
    // The refusal returns before runAction, so a second tap during a submission has no effect on
    // the first.
    if (state().submitting || state().picking)
        return []() -> QCoro::Task<bool> { co_return false; }();
    return runAction([this](ScreenAction &action) { return submitBody(action); }, QStringLiteral("提交失败，请稍后重试"));
}

// The checks up to the phone number return before setBusy(), so a refused form is left unlocked
// and unchanged.
QCoro::Task<void> HelpFeedbackViewModel::submitBody(ScreenAction &action)
{
    if (!sameSession()) {
        showMessage(QStringLiteral("账号已变化，请重新进入反馈页"));
        co_return;
    }
    if (!state().authenticated) {
        showMessage(QStringLiteral("未登录时请复制反馈内容，发送至 ") + m_supportEmail);
        co_return;
    }
    if (state().includeDiagnostics) {
        // Asked again at every submission, even though ticking the box has asked already. The
        // session is compared once more because this wait can outlast it.
        auto asking = diagnosticsScopeAccepted();
        const bool accepted = co_await action.wait(std::move(asking));
        if (!accepted || !sameSession())
            co_return;
    }
    // Text and phone are fixed here: edits to those fields during the uploads don't reach the
    // ticket.
    const QString text = submissionText();
    const QString phone = Text::trim(state().phone);
    if (!HelpFeedbackRules::withinLength(state().description, text)) {
        showMessage(QStringLiteral("请填写至少10字的说明，含诊断信息总计不超过2000字"));
        co_return;
    }
    // The phone number is optional; one that is blank after trimming passes and is later sent as
    // none.
    if (!phone.isEmpty() && !InputValidators::isMobile(phone)) {
        showMessage(QStringLiteral("请输入有效的 11 位中国大陆手机号"));
        co_return;
    }

    QPointer<HelpFeedbackViewModel> self(this);
    setBusy(true, state().picking);
    try {
        const std::shared_ptr<ImageUploadRepository> uploads = m_container.read(imageUploadRepositoryProvider);
        // Reads the state afresh at every step, since each upload publishes a new one. The list
        // keeps its length and order because picking and removing are refused while submitting is
        // raised.
        for (qsizetype i = 0; i < state().evidence.size(); ++i) {
            if (state().evidence.at(i).assetId)
                continue;
            // A copy, because a reference into the state might not outlast the wait below.
            const FeedbackEvidence shot = state().evidence.at(i);
            auto uploading = uploads->uploadImage(
                shot.bytes, shot.fileName, shot.mimeType, QString::fromLatin1(HelpFeedbackRules::kEvidencePurpose));
            const UploadedImage image = co_await action.wait(std::move(uploading));
            // Kept on the screenshot, so a retry after a later failure does not upload it again.
            HelpFeedbackState next = state();
            next.evidence[i].assetId = image.requireAssetId();
            setState(std::move(next));
        }
        // Follows the order of the screenshots. Each of them has its ID by now, so the empty
        // fallback isn't used.
        QStringList ids;
        for (const FeedbackEvidence &shot : state().evidence)
            ids << shot.assetId.value_or(QString());
        // The same condition submissionText() uses: diagnostics that are ticked but not yet
        // collected are not announced as included.
        const bool withDiagnostics = state().includeDiagnostics && state().diagnostics.has_value();
        const std::shared_ptr<FeedbackRepository> repository = m_container.read(feedbackRepositoryProvider);
        auto sending = repository->submit(phone.isEmpty() ? std::nullopt : std::optional<QString>(phone), text,
            withDiagnostics, ids, state().type, state().idempotencyKey);
        const FeedbackSubmissionResult result = co_await action.wait(std::move(sending));
        // If the account changed while sending, the form, the draft and the message are left
        // alone, and just the flag is lowered at the end.
        if (sameSession()) {
            try {
                const auto preferences = m_container.read(feedbackDraftPreferencesProvider)();
                if (preferences)
                    (void)preferences->remove(m_draftKey);
            } catch (...) {
                // The ticket is in; a draft left behind only costs the user a tap.
            }
            HelpFeedbackState next = state();
            next.description.clear();
            next.phone.clear();
            next.type = FeedbackType::featureSuggestion;
            next.evidence.clear();
            // The next ticket needs its own key, or it would look like a repeat of this one.
            next.idempotencyKey = Crypto::uuidV4();
            next.submitting = false;
            setState(std::move(next));
            // Comes after the reset is published, because showMessage() builds on the current
            // state.
            showMessage(QStringLiteral("反馈已提交，工单编号：") + QString::number(result.id));
        }
    } catch (...) {
        // Submitting must be lowered after a failure, or the form would stay locked; asset IDs
        // already stored remain for the retry.
        if (self)
            setBusy(false, state().picking);
        throw;
    }
    // Needed for the path where the account changed; after a normal reset the flag is already
    // down.
    setBusy(false, state().picking);
}
