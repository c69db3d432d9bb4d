#pragma once

#include <QPointer>
#include <QWidget>

class AppRouter;
class GroupOwnerSelectionViewModel;
class NuvoRebuiltScrollArea;
class ProviderContainer;
class QLineEdit;
struct ChatGroupMember;

// "选择新群主" ("/chat-groups/:chat_group_id/owner-selection"): closes with the chosen ChatGroupMember as the
// push's result, or with nothing when left by the back button.
class GroupOwnerSelectionPage final : public QWidget {
    Q_OBJECT

public:
    // Takes the holder.
    GroupOwnerSelectionPage(
        GroupOwnerSelectionViewModel *viewModel, QPointer<AppRouter> router, QWidget *parent = nullptr);

    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] GroupOwnerSelectionViewModel *viewModel() const { return m_viewModel; }

private:
    [[nodiscard]] QWidget *buildList();
    [[nodiscard]] QWidget *memberTile(const ChatGroupMember &member);
    void choose(const ChatGroupMember &member);

    GroupOwnerSelectionViewModel *m_viewModel;
    QPointer<AppRouter> m_router;
    QLineEdit *m_search = nullptr;
    NuvoRebuiltScrollArea *m_list = nullptr;
};
