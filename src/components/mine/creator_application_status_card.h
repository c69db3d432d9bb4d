#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class MineStatusBadge;

// What the card of an application shows.
struct CreatorApplicationStatusCardContent final {
    QString status;
    QStringList interestNames;
    QString reviewNote;
};

// The state of the latest creator application: its icon, "UP 主认证申请" and the status badge ("已通过",
// "未通过", else "审核中"), then the main tags and the review note when there are any.
class CreatorApplicationStatusCard final : public QWidget {
    Q_OBJECT

public:
    explicit CreatorApplicationStatusCard(CreatorApplicationStatusCardContent content, QWidget *parent = nullptr);

    [[nodiscard]] MineStatusBadge *badge() const { return m_badge; }
    [[nodiscard]] QColor statusColor() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    MineStatusBadge *m_badge = nullptr;
};
