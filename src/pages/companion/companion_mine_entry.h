#pragma once

#include <QWidget>

#include <memory>

class CompanionMineEntryState;
struct CompanionMineEntryView;

// The companion card of the mine tab: nothing while the service is fully off; "服务入口暂不可用" with "重试" when the
// first status read failed; otherwise the orders card (recent order and the four order groups), the workbench link
// while the service is on, the benefits grid ("companion-benefits-grid") and the service links. Its links leave
// through openRequested(location); the page pushes them through the guarded navigation.
class CompanionMineEntry final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionMineEntry(std::unique_ptr<CompanionMineEntryState> state, QWidget *parent = nullptr);
    ~CompanionMineEntry() override;

    [[nodiscard]] CompanionMineEntryState *entryState() const { return m_state.get(); }

Q_SIGNALS:
    void openRequested(const QString &location);

private:
    void render(const CompanionMineEntryView &view);
    [[nodiscard]] QWidget *buildUnavailable();
    [[nodiscard]] QWidget *buildOrders(const CompanionMineEntryView &view);
    [[nodiscard]] QWidget *buildRecent(const CompanionMineEntryView &view);
    [[nodiscard]] QWidget *buildBenefits(const CompanionMineEntryView &view);
    [[nodiscard]] QWidget *buildLinks(const CompanionMineEntryView &view);

    std::unique_ptr<CompanionMineEntryState> m_state;
    QWidget *m_body = nullptr;
};
