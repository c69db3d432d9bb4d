#pragma once

#include "api/interests/interest_category.h"
#include "api/mine/mine_profile_fields.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// How far the read of the latest application, or of the interest catalogue, has got.
enum class CreatorApplicationLoad { loading, failed, loaded };

// What the creator application screen shows under its title.
enum class CreatorApplicationContent {
    loading,
    failed,
    // A pending or approved application: only its card (and, while pending, the notice).
    statusOnly,
    // No application, and the profile says the account may not apply.
    ineligible,
    form,
};

// Everything the creator application screen shows.
struct CreatorApplicationState final {
    static constexpr int kMaxInterests = 3;
    static constexpr int kMinIntro = 10;
    static constexpr int kMaxIntro = 500;
    static constexpr int kMaxPortfolio = 6;
    static constexpr qsizetype kMaxImageBytes = 10 * 1024 * 1024;

    CreatorApplicationLoad latestLoad = CreatorApplicationLoad::loading;
    // The latest application, or the empty one ("none") when the server has none.
    MineCreatorApplication application;
    bool formInitialized = false;
    // Whether the own profile is known yet, and what it says of applying.
    bool profileKnown = false;
    bool canApplyCreator = false;

    CreatorApplicationLoad catalogLoad = CreatorApplicationLoad::loading;
    QList<InterestCategory> categories;

    // In the order chosen; sent as they are, also ids the catalogue does not know.
    QStringList selectedInterestIds;
    QString intro;
    // Two lists of the same length and order: the uploaded images' asset ids and their bytes.
    QStringList portfolioAssetIds;
    QList<QByteArray> portfolioBytes;
    bool uploading = false;
    bool submitting = false;

    // A toast to show once; the serial tells a new one from the one already shown.
    quint64 messageSerial = 0;
    QString message;

    [[nodiscard]] CreatorApplicationContent content() const;
    [[nodiscard]] bool busy() const { return uploading || submitting; }
    // The names of the chosen options in catalogue order (ids it does not know are not shown).
    [[nodiscard]] QStringList chipNames() const;
    // "修改标签（n/3）" with chips shown, else "选择标签（1～3个）".
    [[nodiscard]] QString interestButtonText() const;
    // The add tile shows while images held plus a running upload stay under six.
    [[nodiscard]] bool offersAddTile() const;

    friend bool operator==(const CreatorApplicationState &, const CreatorApplicationState &) = default;
};
