#pragma once

#include "api/creator/creator_summary.h"

#include <QWidget>

class NuvoNetworkImage;
class NuvoThumbnailImage;
class PostFollowButton;
class QLabel;

// The large card of this week's new star: the creator's cover under a diagonal orange-to-green wash, the labels
// "✦ 本周新星" and "新人发光" at the top, and at the bottom the round avatar, the name above two lines of
// introduction, and the follow button. A click anywhere but the button emits tapped(); the button emits
// followRequested(). It holds no state of its own.
class TreasureWeeklyStarCard final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kStarLabel = QStringLiteral("✦ 本周新星");
    static inline const QString kGlowLabel = QStringLiteral("新人发光");

    explicit TreasureWeeklyStarCard(QWidget *parent = nullptr);

    // displayName: the name as the viewer sees it (a remark wins over the creator's own name).
    void setCreator(const CreatorSummary &creator, const QString &displayName);
    [[nodiscard]] qint64 creatorId() const { return m_creatorId; }
    // 1 on the desktop; the card grows by 96 px for every unit above 1 (kept between 1 and 3).
    void setTextScale(qreal scale);
    [[nodiscard]] PostFollowButton *followButton() const { return m_follow; }
    [[nodiscard]] QString nameText() const;
    [[nodiscard]] QString introText() const;
    [[nodiscard]] int cardHeight() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped();
    void followRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void relayout();

    qint64 m_creatorId = 0;
    qreal m_textScale = 1;
    NuvoThumbnailImage *m_cover = nullptr;
    QWidget *m_wash = nullptr;
    QLabel *m_starLabel = nullptr;
    QLabel *m_glowLabel = nullptr;
    QWidget *m_ring = nullptr;
    NuvoNetworkImage *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_intro = nullptr;
    PostFollowButton *m_follow = nullptr;
};
