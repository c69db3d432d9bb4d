#pragma once

#include <QWidget>

#include <memory>

class CompanionCover;
class CompanionEntrySurface;
class CompanionHomeEntryState;
class NuvoElidedLabel;
class QLabel;
class QPushButton;
struct CompanionHomeEntryView;

// The companion entry on the home tab: nothing while the service status is unknown or fully off; otherwise the
// retry notice after a failed status refresh ("companion-home-retry"), the demand card while the service is on
// ("companion-home-entry") and the orders row ("companion-home-recent"). Its links leave through
// openRequested(location); the page pushes them through the guarded navigation.
class CompanionHomeEntry final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionHomeEntry(std::unique_ptr<CompanionHomeEntryState> state, QWidget *parent = nullptr);
    ~CompanionHomeEntry() override;

    [[nodiscard]] CompanionHomeEntryState *entryState() const { return m_state.get(); }

Q_SIGNALS:
    void openRequested(const QString &location);

private:
    void buildNotice();
    void buildDemandCard();
    void buildOrdersRow();
    void render(const CompanionHomeEntryView &view);

    std::unique_ptr<CompanionHomeEntryState> m_state;
    QWidget *m_noticeHolder = nullptr;
    QPushButton *m_retry = nullptr;
    CompanionEntrySurface *m_demand = nullptr;
    QLabel *m_demandSubtitle = nullptr;
    QPushButton *m_demandButton = nullptr;
    CompanionEntrySurface *m_recent = nullptr;
    NuvoElidedLabel *m_recentTitle = nullptr;
};
