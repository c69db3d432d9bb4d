#pragma once

#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/creator/cover_crop_view_model.h"
#include "viewmodels/creator/creator_homepage_settings_editor_state.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ProviderContainer;
class QWidget;

// The homepage settings at "/mine/creator-homepage-settings": a draft of the cover (cropped, uploaded on save),
// the crop ratio, pinned works, links and entry community over the kept-alive settings record, taken over again
// whenever the record's version changes, and one versioned save. A save refused for a stale version (a message
// naming "版本", or status 409) raises the conflict; the draft, pending cover included, stays after a failure.
class CreatorHomepageSettingsEditorViewModel final : public ScreenStateHolder<CreatorHomepageSettingsEditorState> {
    Q_OBJECT

public:
    static constexpr int kPickWidth = 4096;
    static constexpr int kPickQuality = 95;
    static constexpr const char *kCoverPurpose = "creator_cover";
    // Opens the crop page for the picked bytes and the current ratio; none when the user left it.
    using CropOpener = std::function<QCoro::Task<std::optional<CroppedCover>>(QByteArray picture, QString ratio)>;

    // The container must outlive the holder.
    // now: the monotonic milliseconds of the double-tap guard (tests drive it).
    explicit CreatorHomepageSettingsEditorViewModel(ProviderContainer &container, ActionGuard::TimeSource now = {});
    ~CreatorHomepageSettingsEditorViewModel() override;

    // The three texts as typed; none stays as it was for that link.
    void setLinks(const CreatorSocialLinks &links);
    void setWorks(QList<CreatorFeaturedWork> works);
    void setEntryCommunity(qint64 id);
    // "放弃修改": the draft becomes the baseline so the page may close.
    void discardChanges();

    // Lets the user pick a picture above parent, crops it through crop and keeps it as the pending cover.
    QCoro::Task<void> pickCover(QWidget *parent, CropOpener crop);
    // Keeps a cover cropped elsewhere (the crop of the current cover) as the pending cover, at its ratio.
    void useCroppedCover(const CroppedCover &cover);
    QCoro::Task<bool> save();
    QCoro::Task<void> reload();
    // Pull to refresh: refused with a toast while dirty; else the record, then the public summary.
    QCoro::Task<void> refresh();
    // Loads the public summary of the preview card again.
    void retrySummary();

protected:
    void showActionError(const QString &message) override;

private:
    void readRecord();
    void readSummary();
    void followSummary(qint64 creatorId);
    void showMessage(const QString &text);
    void setFlags(std::optional<bool> picking, std::optional<bool> saving);
    QCoro::Task<void> saveBody(ScreenAction &action);

    ProviderContainer &m_container;
    qint64 m_summaryCreatorId = 0;
};
