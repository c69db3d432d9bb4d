#pragma once

#include <QList>
#include <QString>

// The texts of the community card, apart from the widget so lists and tests share them.
namespace CommunityCardText {

// One run of the name: highlighted runs are the keyword as it occurs in the name.
struct TitleRun final {
    QString text;
    bool highlighted = false;

    friend bool operator==(const TitleRun &, const TitleRun &) = default;
};

// The plain number below 1000; "1.2k" up to 9999; "1.2万" above.
[[nodiscard]] QString compactCount(qint64 count);
// "<members> 成员 · <posts> 条动态".
[[nodiscard]] QString counts(qint64 memberCount, qint64 postCount);
// The name cut around the first case-insensitive occurrence of the trimmed highlight; the plain name as one run
// when the highlight is blank or absent, or when lower-casing changes the name's length.
[[nodiscard]] QList<TitleRun> titleRuns(const QString &name, const QString &highlight);

} // namespace CommunityCardText
