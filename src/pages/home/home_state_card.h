#pragma once

#include "components/common/nuvo_icons.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

// The home tab's state card (load error, nothing to show): a white card with a soft shadow holding a round
// badge with the icon, the title, the message and a centred row of buttons.
class HomeStateCard final : public QWidget {
    Q_OBJECT

public:
    HomeStateCard(NuvoIconShape icon, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setMessage(const QString &message);
    // Owned by the card from here on.
    void addButton(QPushButton *button);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *messageLabel() const { return m_message; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QHBoxLayout *m_buttons = nullptr;
};
