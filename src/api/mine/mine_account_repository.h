#pragma once

#include "api/mine/mine_profile.h"
#include "async/cancel_token.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct ChinaRegionCatalog;
struct MineBlockedUsersPage;
struct MineOccupationOption;

// The editable profile values sent by PATCH "/me/profile"; an absent optional value is left out of the body.
struct MineProfileUpdate final {
    QString nickname;
    QString bio;
    // Sent as null when absent.
    std::optional<QString> gender;
    std::optional<QString> avatarAssetId;
    std::optional<QString> avatarUrl;
    // Year-month-day.
    std::optional<QString> birthday;
    std::optional<QString> occupationCode;
    std::optional<QString> regionProvinceCode;
    std::optional<QString> regionCityCode;
    std::optional<QString> regionDistrictCode;
    // Sent in "If-Match", in double quotes.
    qint64 expectedProfileVersion = 0;
};

// The signed-in user's account-level actions: profile editing and blocking other users. Failures are the
// network client's ApiException.
class MineAccountRepository {
public:
    virtual ~MineAccountRepository() = default;

    // PATCH "/me/profile" with "If-Match"; the server's profile after the change. A stale version is the server's
    // business error, neither retried nor re-read here.
    [[nodiscard]] virtual QCoro::Task<MineProfile> updateProfileVersioned(MineProfileUpdate update) = 0;

    // PUT /users/{id}/block with an empty JSON body and the "Idempotency-Key" header; also ends a friendship.
    [[nodiscard]] virtual QCoro::Task<void> blockUser(
        QString userId, QString idempotencyKey, CancelTokenPtr cancelToken = {})
        = 0;

    // The account screens' calls below fail with an unknown-kind ApiException unless a repository offers them
    // (test doubles that only edit the profile).
    // PUT "/me/password" with the current password as proof; nothing else changes on the client.
    [[nodiscard]] virtual QCoro::Task<void> changePassword(QString newPassword, QString oldPassword);
    // POST "/me/account-cancellations"; "reason_note" only when the note is not empty.
    [[nodiscard]] virtual QCoro::Task<void> cancelAccount(QString password, QString reasonCode, QString reasonNote);
    // GET "/me/blocked_users" with "limit" 50 and the cursor when one is given and not empty.
    [[nodiscard]] virtual QCoro::Task<MineBlockedUsersPage> fetchBlockedUsers(
        std::optional<QString> cursor = std::nullopt, CancelTokenPtr cancelToken = {});
    // DELETE /users/{id}/block with the "Idempotency-Key" header; the friendship is not restored.
    [[nodiscard]] virtual QCoro::Task<void> unblockUser(QString userId, QString idempotencyKey);
    // GET "/profile-options/occupations".
    [[nodiscard]] virtual QCoro::Task<QList<MineOccupationOption>> fetchOccupationOptions();
    // GET "/profile-options/china-regions".
    [[nodiscard]] virtual QCoro::Task<ChinaRegionCatalog> fetchChinaRegions();
    // Uploads one picture to "/media/images" for the purpose (trimmed) and answers its asset id. A media type
    // that does not parse fails before anything is sent.
    [[nodiscard]] virtual QCoro::Task<QString> prepareImageAsset(
        QByteArray bytes, QString fileName, QString mediaType, QString purpose);
    // GET "/me/creator-applications/latest"; no application on the server reads as the empty one ("none").
    [[nodiscard]] virtual QCoro::Task<MineCreatorApplication> fetchLatestCreatorApplication();
};
