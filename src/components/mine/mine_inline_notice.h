#pragma once

#include "components/common/nuvo_icons.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

struct MineInlineNoticeOptions final {
    QString message;
    NuvoIconShape icon = NuvoIconShape::Info; // pages pass a warning icon when they warn
    QColor color; // of icon, text and tint; invalid means the brand green
    QString key;
};

// A tinted box with an icon and a message that wraps over as many lines as it needs.
class MineInlineNotice final : public QWidget {
    Q_OBJECT

public:
    explicit MineInlineNotice(MineInlineNoticeOptions options, QWidget *parent = nullptr);

    [[nodiscard]] QColor color() const { return m_color; }
    [[nodiscard]] QColor tint() const;
    [[nodiscard]] QLabel *messageLabel() const { return m_message; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QLabel *m_message = nullptr;
};
