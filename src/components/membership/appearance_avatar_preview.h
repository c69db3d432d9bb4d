#pragma once

#include "api/membership/appearance_records.h"

#include <QString>
#include <QWidget>

#include <optional>

class MembershipFramedAvatar;
class NuvoLabel;

// The own avatar as it would look with the draft: a large (80) and a small (40) preview side by side, each framed
// with the draft's frame and, while the badge is on and the membership active, "会员" below it.
class AppearanceAvatarPreview final : public QWidget {
    Q_OBJECT

public:
    explicit AppearanceAvatarPreview(QWidget *parent = nullptr);

    void setAppearance(const AppearanceValues &values, const std::optional<AppearanceSnapshot> &snapshot,
        const std::optional<QString> &avatarUrl);
    [[nodiscard]] MembershipFramedAvatar *largeAvatar() const { return m_large; }
    [[nodiscard]] MembershipFramedAvatar *smallAvatar() const { return m_small; }
    [[nodiscard]] bool showsMemberMark() const;

private:
    MembershipFramedAvatar *m_large = nullptr;
    MembershipFramedAvatar *m_small = nullptr;
    NuvoLabel *m_largeMark = nullptr;
    NuvoLabel *m_smallMark = nullptr;
    QWidget *m_largeImage = nullptr;
    QWidget *m_smallImage = nullptr;
    std::optional<QString> m_avatarUrl;
};

// The avatar page's preview card: the title and preview over the preview card's backdrop cell, a divider, then the
// settings row.
class AvatarAppearancePreviewCard final : public QWidget {
    Q_OBJECT

public:
    AvatarAppearancePreviewCard(QWidget *preview, QWidget *settingsRow, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NuvoLabel *m_title = nullptr;
    QWidget *m_upper = nullptr;
};
