#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class PageNavigation;
class CompanionProviderOrderTabState;
class CompanionProviderRequestCard;
class NuvoPagedListBase;
class QVBoxLayout;

// One order tab of the workbench: its own scrolling list of order cards (painted), the date filter above the
// cards, the workbench's footer after them. Failure rows are off: a first page that fails shows nothing and a
// failed reload keeps the cards shown. A card's button opens the request, the claim progress or the booking.
class CompanionProviderOrderTab final : public QWidget {
    Q_OBJECT

public:
    using DateChanged = std::function<void(std::optional<QDate> date)>;
    using FooterBuilder = std::function<QWidget *()>;

    // The state must outlive the tab.
    CompanionProviderOrderTab(CompanionProviderOrderTabState &state, QPointer<PageNavigation> navigation, DateChanged onDate,
        FooterBuilder footer, QWidget *parent = nullptr);
    ~CompanionProviderOrderTab() override;

    [[nodiscard]] NuvoPagedListBase *list() const;
    [[nodiscard]] CompanionProviderRequestCard *cards() const;
    // Opens the card's target through the tab's guard (what the card's button does).
    void openCard(const QString &path);
    // Opens the date picker (what the filter button does).
    void pickDate();

private:
    void rebuild();
    QCoro::Task<void> pickDateFlow();
    [[nodiscard]] QWidget *dateFilter();

    CompanionProviderOrderTabState &m_state;
    QPointer<PageNavigation> m_navigation;
    DateChanged m_onDate;
    FooterBuilder m_footer;
    QVBoxLayout *m_column = nullptr;
    QPointer<NuvoPagedListBase> m_list;
    QPointer<CompanionProviderRequestCard> m_cards;
};
