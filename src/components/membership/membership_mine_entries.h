#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class MembershipCompactCard;
class MembershipMineEntriesState;
class RouteNavigator;

// The mine tab's way into the membership, placed below the community management entry: nothing while the
// membership module is closed for the account, otherwise the compact membership card. Follows its holder for as
// long as it lives; taps open their page on the navigator given (double taps open it once).
class MembershipMineEntries final : public QWidget {
    Q_OBJECT

public:
    explicit MembershipMineEntries(std::shared_ptr<MembershipMineEntriesState> viewModel, QWidget *parent = nullptr);
    ~MembershipMineEntries() override;

    void setNavigator(RouteNavigator *navigator);
    // The card shown, or null while the module is closed.
    [[nodiscard]] MembershipCompactCard *card() const { return m_card; }

Q_SIGNALS:
    // Also emitted when a navigator is set and opens the path.
    void openRequested(const QString &path);

protected:
    bool event(QEvent *event) override;

private:
    void render();
    void open(const QString &path);

    std::shared_ptr<MembershipMineEntriesState> m_viewModel;
    QPointer<RouteNavigator> m_navigator;
    MembershipCompactCard *m_card = nullptr;
};
