#pragma once

#include <QWidget>

#include <memory>

class MembershipDecorationState;
class QLabel;

// The "会员" mark under a user's name, shown while that user's public decoration asks for it; takes no space
// otherwise and inside an appearance preview. Follows the holder of the decoration for as long as it lives.
class MembershipProfileBadge final : public QWidget {
    Q_OBJECT

public:
    explicit MembershipProfileBadge(std::shared_ptr<MembershipDecorationState> decoration, QWidget *parent = nullptr);
    ~MembershipProfileBadge() override;

    [[nodiscard]] bool isShown() const { return m_shown; }

private:
    void update();

    std::shared_ptr<MembershipDecorationState> m_decoration;
    QLabel *m_label = nullptr;
    bool m_shown = false;
};
