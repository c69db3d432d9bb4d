#pragma once

#include "api/creator/creator_summary.h"
#include "api/mine/creator_homepage_settings.h"
#include "providers/async_value.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct CreatorHomepagePreviewDraft;

// The homepage settings screen: the record as loaded, the draft made from it and its baseline.
struct CreatorHomepageSettingsEditorState final {
    AsyncValue<CreatorHomepageSettings> record;
    // The creator's public summary for the preview card (for the record's creator id).
    AsyncValue<CreatorSummary> summary;

    // The links as typed, and as saved (empty when absent).
    QString xiaohongshu, weibo, bilibili;
    QString savedXiaohongshu, savedWeibo, savedBilibili;
    QList<CreatorFeaturedWork> works;
    QList<qint64> savedIds;
    QString ratio = QStringLiteral("39:19");
    QString savedRatio = QStringLiteral("39:19");
    // A cropped cover not saved yet, and its asset id once uploaded (a retry sends it again without uploading).
    std::optional<QByteArray> pendingCover;
    std::optional<QString> pendingAssetId;
    std::optional<qint64> entryCommunityId;
    std::optional<qint64> savedEntryCommunityId;
    std::optional<qint64> syncedVersion;
    bool picking = false;
    bool saving = false;

    quint64 messageSerial = 0;
    QString message;
    quint64 conflictSerial = 0;

    [[nodiscard]] QList<qint64> workIds() const;
    [[nodiscard]] bool dirty() const;
    [[nodiscard]] bool canSave() const;
    // How many of the three links are not blank.
    [[nodiscard]] int socialCount() const;
    // "已设置 n 个", or "未设置".
    [[nodiscard]] QString socialText() const;
    // "暂无社区"; the chosen community's name; else the first one's.
    [[nodiscard]] QString entryCommunityName() const;
    [[nodiscard]] bool entryCommunityChoosable() const;
    [[nodiscard]] CreatorSocialLinks links() const;
    [[nodiscard]] CreatorHomepagePreviewDraft previewDraft() const;
};
