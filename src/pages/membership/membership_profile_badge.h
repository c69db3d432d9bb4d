#pragma once

#include <QWidget>

class ProviderContainer;
class QLabel;

// The "会员" mark under a user's name, shown while that user's public decoration asks for it; takes no space
// otherwise and inside an appearance preview. Follows the decoration for as long as it lives.
class MembershipProfileBadge final : public QWidget {
    Q_OBJECT

public:
    MembershipProfileBadge(ProviderContainer &container, qint64 userId, QWidget *parent = nullptr);

    [[nodiscard]] bool isShown() const { return m_shown; }

private:
    void update();

    ProviderContainer &m_container;
    qint64 m_userId;
    QLabel *m_label = nullptr;
    bool m_shown = false;
};
