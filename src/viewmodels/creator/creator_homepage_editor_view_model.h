#pragma once

#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/creator/creator_homepage_editor_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

class ProviderContainer;
struct FeedPost;

// The homepage editor at "/mine/creator-homepage": a draft of the introduction and up to three featured works
// over the kept-alive homepage record, taken over again whenever the record's version changes, and its one
// versioned save. A save refused for a stale version (code 40904) raises the conflict; the draft stays after
// every failure.
class CreatorHomepageEditorViewModel final : public ScreenStateHolder<CreatorHomepageEditorState> {
    Q_OBJECT

public:
    static constexpr qint64 kStaleVersionCode = 40904;
    static constexpr int kTitleLimit = 40;

    // The container must outlive the holder.
    // now: the monotonic milliseconds of the double-tap guard (tests drive it).
    explicit CreatorHomepageEditorViewModel(ProviderContainer &container, ActionGuard::TimeSource now = {});
    ~CreatorHomepageEditorViewModel() override;

    void setIntro(const QString &text);
    // False, with the toast "置顶作品最多3篇", when three works are featured already.
    bool canAddWork();
    void addWork(const FeedPost &post);
    // Removes every entry of that post.
    void removeWork(qint64 postId);
    // Remove at from, insert at to (the final position the reorder reports).
    void moveWork(int from, int to);
    // "放弃修改": the draft becomes the baseline, so the page may close.
    void discardChanges();

    QCoro::Task<bool> save();
    // Loads the record again; the new version replaces the draft.
    QCoro::Task<void> reload();
    // Pull to refresh: refused with a toast while the draft is dirty.
    QCoro::Task<void> refresh();

    // The title trimmed, else the content (else the preview) trimmed, cut after 40 UTF-16 units at a code-point
    // boundary and followed by "…" when longer.
    [[nodiscard]] static QString postTitle(const FeedPost &post);
    // "2024-03-05" in local time; "--" when the text is no date-time.
    [[nodiscard]] static QString dateOnly(const QString &text);
    // The work a picked post becomes.
    [[nodiscard]] static CreatorFeaturedWork workOf(const FeedPost &post, const QString &title);

protected:
    void showActionError(const QString &message) override;

private:
    void readRecord();
    void showMessage(const QString &text);

    ProviderContainer &m_container;
};
