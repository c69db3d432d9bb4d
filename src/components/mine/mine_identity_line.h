#pragma once

#include <QString>
#include <QWidget>

class NuvoElidedLabel;

// The "CoBo_ID: <id>" line with its copy mark; a tap asks for the ID to be copied.
class MineIdentityLine final : public QWidget {
    Q_OBJECT

public:
    MineIdentityLine(const QString &coboId, const QString &key, QWidget *parent = nullptr);

    [[nodiscard]] NuvoElidedLabel *label() const { return m_label; }

Q_SIGNALS:
    void copyRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    NuvoElidedLabel *m_label = nullptr;
};
