#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AddFriendViewModel;
class AppRouter;
class FriendCandidateTile;
class ImageLoader;
class NuvoPagedListBase;
class PageNavigation;
class ProviderContainer;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
struct AddFriendState;
struct FriendCandidate;

// "添加好友" at "/friends/add" (query "keyword"): the search field over one section, the recommended people while no
// search is in force, else the results of the search. Both are paged lists of painted candidate tiles; a tile's
// button asks to add (through the request dialog) or accepts a request received. F5 reloads the section.
class AddFriendPage final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kLocation = QStringLiteral("/friends/add");

    // Takes the holder.
    AddFriendPage(AddFriendViewModel *viewModel, std::shared_ptr<ImageLoader> images, PageNavigation *navigation,
        QWidget *parent = nullptr);
    ~AddFriendPage() override;

    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] AddFriendViewModel *viewModel() const { return m_viewModel; }
    [[nodiscard]] QLineEdit *input() const { return m_input; }
    // The list of the section shown.
    [[nodiscard]] NuvoPagedListBase *currentList() const;

    // The request dialog: the trimmed message, or none when cancelled or refused by the modal guard.
    QCoro::Task<std::optional<QString>> askRequestMessage(FriendCandidate candidate);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSearchBand(QWidget *band);
    QWidget *buildSection(const QString &title, const QString &objectName, QLabel **error, QPushButton **reload);
    NuvoPagedListBase *makeList(bool search);
    void replaceSearchList();
    void submit();
    void render(const AddFriendState &state);
    void renderSection();
    void onListClicked(NuvoPagedListBase *list, const QPoint &at);

    AddFriendViewModel *m_viewModel;
    std::shared_ptr<ImageLoader> m_images;
    QPointer<PageNavigation> m_navigation;
    // One painter per list: each repaints the view it was bound to when an avatar arrives.
    std::unique_ptr<FriendCandidateTile> m_recommendationTile;
    std::unique_ptr<FriendCandidateTile> m_searchTile;
    QLineEdit *m_input = nullptr;
    QToolButton *m_clear = nullptr;
    QLabel *m_fieldError = nullptr;
    QStackedWidget *m_sections = nullptr;
    QWidget *m_recommendationSection = nullptr;
    QWidget *m_searchSection = nullptr;
    NuvoPagedListBase *m_recommendationList = nullptr;
    NuvoPagedListBase *m_searchList = nullptr;
    QLabel *m_recommendationError = nullptr;
    QPushButton *m_recommendationReload = nullptr;
    QLabel *m_searchError = nullptr;
    QPushButton *m_searchReload = nullptr;
    quint64 m_shownToast = 0;
};
