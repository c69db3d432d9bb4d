/*
 * Keeps an editable draft of the creator's homepage beside the loaded record and saves it under
 * the record's version. Changes of the record or of the own profile lead to readRecord, which
 * replaces the draft when the version is new. The editing methods copy the state, change the copy
 * and set it, and dirty() compares the result with the saved baseline. Saving goes through the
 * record's own holder; a success is published on the change bus, and a failure ends as a conflict
 * or a toast.
 */
#include "viewmodels/creator/creator_homepage_editor_view_model.h"

#include "api/client/api_exception.h"
#include "api/feed/feed_post.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/creator/creator_profile_change.h"
#include "utils/text.h"
#include "viewmodels/creator/creator_homepage_providers.h"
#include "viewmodels/mine/mine_view_model.h"

#include <QDateTime>
#include <QPointer>

// Keeps the display order, because both the dirty check and the save depend on it.
QList<qint64> CreatorHomepageEditorState::workIds() const
{
    QList<qint64> ids;
    ids.reserve(works.size());
    for (const CreatorFeaturedWork &work : works)
        ids << work.postId;
    return ids;
}

bool CreatorHomepageEditorState::dirty() const
{
    // Lists compare element by element, so moving works 1, 2 to 2, 1 is a change although the same
    // posts are featured.
    return intro != savedIntro || workIds() != savedIds;
}

// Both listeners ignore the values they are given and read the two providers again, so the record
// and the publish permission are taken together. The last call fills the first state.
CreatorHomepageEditorViewModel::CreatorHomepageEditorViewModel(ProviderContainer &container, ActionGuard::TimeSource now)
    : ScreenStateHolder({}, [providers = &container] { return providers->read(sessionIdentityProvider); },
          ActionGuard::kDefaultInterval, std::move(now))
    , m_container(container)
{
    m_container.listen(this, creatorHomepageViewModelProvider, [this](const auto &...) { readRecord(); });
    m_container.listen(this, mineViewModelProvider, [this](const auto &...) { readRecord(); });
    readRecord();
}

CreatorHomepageEditorViewModel::~CreatorHomepageEditorViewModel() = default;

void CreatorHomepageEditorViewModel::readRecord()
{
    CreatorHomepageEditorState next = state();
    next.record = m_container.read(creatorHomepageViewModelProvider);
    const AsyncValue<MineProfile> profile = m_container.read(mineViewModelProvider);
    // A missing profile, or a creator id that is absent or empty, turns publishing off; the checks
    // before each access keep an absent value from being read.
    next.canPublish = profile.hasValue() && profile.maybeValue()->status == QLatin1String("normal")
        && profile.maybeValue()->creatorStatus == QStringLiteral("active") && profile.maybeValue()->creatorId
        && !profile.maybeValue()->creatorId->isEmpty();
    // A record of a new version replaces the draft; the same version leaves local edits alone.
    if (const std::optional<CreatorHomepage> &record = next.record.maybeValue();
        record && next.syncedVersion != record->version) {
        // Version, draft and baseline move together, so the draft is not dirty right after a new
        // record. The works must be set before savedIds, which is computed from them.
        next.syncedVersion = record->version;
        next.intro = record->intro;
        next.works = record->featuredWorks;
        next.savedIntro = record->intro;
        next.savedIds = next.workIds();
    }
    setState(std::move(next));
}

void CreatorHomepageEditorViewModel::setIntro(const QString &text)
{
    if (text == state().intro)
        return;
    CreatorHomepageEditorState next = state();
    next.intro = text;
    setState(std::move(next));
}

bool CreatorHomepageEditorViewModel::canAddWork()
{
    // Tells the user about the limit before a post is picked; addWork applies the same limit
    // silently.
    if (state().works.size() >= CreatorHomepageEditorState::kMaxFeaturedWorks) {
        showMessage(QStringLiteral("置顶作品最多3篇"));
        return false;
    }
    return true;
}

CreatorFeaturedWork CreatorHomepageEditorViewModel::workOf(const FeedPost &post, const QString &title)
{
    CreatorFeaturedWork work;
    work.postId = post.id;
    work.title = title;
    work.coverUrl = post.coverUrl;
    work.viewCount = post.viewCount;
    work.likeCount = post.likeCount;
    return work;
}

void CreatorHomepageEditorViewModel::addWork(const FeedPost &post)
{
    // Checked again at the moment of adding, since this method does not rely on canAddWork having
    // been called first.
    if (state().works.size() >= CreatorHomepageEditorState::kMaxFeaturedWorks)
        return;
    CreatorHomepageEditorState next = state();
    next.works << workOf(post, postTitle(post));
    setState(std::move(next));
}

void CreatorHomepageEditorViewModel::removeWork(qint64 postId)
{
    CreatorHomepageEditorState next = state();
    next.works.removeIf([postId](const CreatorFeaturedWork &work) { return work.postId == postId; });
    setState(std::move(next));
}

void CreatorHomepageEditorViewModel::moveWork(int from, int to)
{
    const CreatorHomepageEditorState &current = state();
    // Positions outside the list and a move onto itself are ignored, which keeps takeAt and insert
    // within range.
    if (from < 0 || from >= current.works.size() || to < 0 || to >= current.works.size() || from == to)
        return;
    CreatorHomepageEditorState next = current;
    // Taking the work out first shifts the later ones down, so "to" counts in the shortened list.
    // Moving 0 to 2 in A, B, C leaves B, C and then gives B, C, A.
    const CreatorFeaturedWork moved = next.works.takeAt(from);
    next.works.insert(to, moved);
    setState(std::move(next));
}

void CreatorHomepageEditorViewModel::discardChanges()
{
    // The typed text and works stay in the state; just the baseline moves. The synced version is
    // untouched, so reading the same record again does not bring the old draft back.
    CreatorHomepageEditorState next = state();
    next.savedIntro = next.intro;
    next.savedIds = next.workIds();
    setState(std::move(next));
}

QCoro::Task<bool> CreatorHomepageEditorViewModel::save()
{
    const CreatorHomepageEditorState &current = state();
    if (!current.canSave())
        return []() -> QCoro::Task<bool> { co_return false; }();
    // Version, ids and introduction are copied before the action starts, because "current" refers
    // to the live state, which may change while the request runs. The version is there to read
    // because canSave requires a record value.
    const qint64 version = current.record.maybeValue()->version;
    const QList<qint64> ids = current.workIds();
    const QString intro = current.intro;
    QPointer<CreatorHomepageEditorViewModel> self(this);
    return runAction(
        [this, version, ids, intro](ScreenAction &action) -> QCoro::Task<void> {
            const std::shared_ptr<CreatorHomepageViewModel> holder
                = m_container.read(creatorHomepageViewModelProvider.notifier());
            // A failure leaves the body here as an exception, so the bus event and the success
            // toast follow a completed save and nothing else.
            co_await action.wait(holder->save(version, ids, intro));
            m_container.read(entityChangeBusProvider)->publish(CreatorProfileChange::homepageChanged());
            showMessage(QStringLiteral("创作者主页已保存"));
        },
        [self](const ScreenActionFailure &failure) {
            // The failure may arrive after the editor is gone; the guarded pointer is then null
            // and nothing is touched.
            if (!self)
                return;
            try {
                std::rethrow_exception(failure.error);
            } catch (const ApiException &error) {
                // A stale version raises the conflict serial instead of a toast. The draft and its
                // version stay, so the user's edits are still there when the page reacts.
                if (error.code() == kStaleVersionCode) {
                    CreatorHomepageEditorState next = self->state();
                    ++next.conflictSerial;
                    self->setState(std::move(next));
                    return;
                }
                self->showMessage(error.message());
            } catch (...) {
                self->showMessage(QStringLiteral("保存失败，请稍后重试"));
            }
        });
}

QCoro::Task<void> CreatorHomepageEditorViewModel::reload()
{
    // The shared pointer keeps the record's holder alive while the refresh is awaited.
    const std::shared_ptr<CreatorHomepageViewModel> holder = m_container.read(creatorHomepageViewModelProvider.notifier());
    try {
        co_await holder->refreshForCurrentSession();
    } catch (...) {
        // The record shows the failure itself.
    }
}

QCoro::Task<void> CreatorHomepageEditorViewModel::refresh()
{
    // A refresh could bring a new version, and that would overwrite unsaved edits.
    if (state().dirty()) {
        showMessage(QStringLiteral("请先保存或放弃当前修改"));
        co_return;
    }
    co_await reload();
}

QString CreatorHomepageEditorViewModel::postTitle(const FeedPost &post)
{
    QString text = Text::trim(post.title);
    // A title of nothing but spaces counts as missing, because it is trimmed before this test.
    if (text.isEmpty())
        text = Text::trim(post.content.isEmpty() ? post.contentPreview : post.content);
    if (text.size() <= kTitleLimit)
        return text;
    qsizetype cut = kTitleLimit;
    // Never leave half of a surrogate pair at the end.
    if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("…");
}

QString CreatorHomepageEditorViewModel::dateOnly(const QString &text)
{
    const QDateTime parsed = QDateTime::fromString(Text::trim(text), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return QStringLiteral("--");
    // The conversion can change the day: 2024-03-05T20:00:00Z is 2024-03-06 where local time is
    // eight hours ahead.
    const QDate date = parsed.toLocalTime().date();
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

void CreatorHomepageEditorViewModel::showActionError(const QString &message)
{
    showMessage(message);
}

void CreatorHomepageEditorViewModel::showMessage(const QString &text)
{
    CreatorHomepageEditorState next = state();
    next.message = text;
    // Raised even when the text repeats, so the same toast twice in a row still counts as two.
    ++next.messageSerial;
    setState(std::move(next));
}
