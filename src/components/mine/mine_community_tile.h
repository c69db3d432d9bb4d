#pragma once

#include <QWidget>

struct CommunitySummary;

// A community's card in the collection lists: its cover, the name, the member and post counts over the
// creator's name, a pill with the given badge text and a chevron; a tap anywhere signals tapped().
class MineCommunityTile final : public QWidget {
    Q_OBJECT

public:
    // creatorName: the creator's name as the viewer sees it (a remark wins).
    MineCommunityTile(const CommunitySummary &community, const QString &badge, const QString &creatorName,
        QWidget *parent = nullptr);

    // "12 成员  ·  3 条动态\n阿青"
    [[nodiscard]] static QString subtitle(const CommunitySummary &community, const QString &creatorName);

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
