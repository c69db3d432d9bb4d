#pragma once

#include "stores/paging/paged_list_status.h"
#include "stores/paging/paged_store.h"

#include <QHash>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class NuvoListView;
class NuvoPagedListDelegate;
class PagedListModel;
class QAbstractItemDelegate;
class QAbstractScrollArea;
class QModelIndex;
class QScrollArea;
class QTimer;
class QVBoxLayout;

// How a paged list draws its rows; fixed for the life of the view.
struct NuvoPagedListLook final {
    bool embedded = false;
    bool showFailures = true;
    QString emptyLabel;
    QMargins padding;
    // Rows painted by this delegate in a NuvoListView (no widget per row) when set; otherwise every row
    // is a widget from buildItem(), for short lists whose rows hold live controls. Not owned.
    QAbstractItemDelegate *itemDelegate = nullptr;
    QWidget *footer = nullptr;
};

// The untyped half of NuvoPagedList: it shows a PagedStore, either as painted rows of a PagedListModel
// in a NuvoListView or as a column of widgets, with the header, the status rows, the end row and the
// footer, in its own scrolling or inside a screen's scroll view (embedded). Scrolling near the end
// calls more(). The typed half (items, builders) lives in NuvoPagedList<T>.
class NuvoPagedListBase : public QWidget {
    Q_OBJECT

public:
    static inline const QString &kRefreshFailedText = PagedListStatus::kRefreshFailedText;
    static inline const QString &kLoadFailedText = PagedListStatus::kLoadFailedText;
    static inline const QString &kLoadMoreFailedText = PagedListStatus::kLoadMoreFailedText;
    static inline const QString &kLoadMoreText = PagedListStatus::kLoadMoreText;
    static inline const QString &kNoMoreText = PagedListStatus::kNoMoreText;

    ~NuvoPagedListBase() override;

    // The running refresh when one is in flight, else a new one; never fails.
    [[nodiscard]] QCoro::Task<void> refresh();
    // Opens the next page when the last one has a value with a new cursor.
    void more();
    // Loads the last opened page again (unless it is loading).
    void retryMore();
    // A reload of the first page started elsewhere (after an action that changed the list): once it has
    // a value the list goes back to its first page.
    void invalidateFirstPage();

    [[nodiscard]] PagedListStatus rows() const;
    [[nodiscard]] const QList<PagedStore::Cursor> &cursors() const;
    [[nodiscard]] bool isRefreshing() const;
    [[nodiscard]] bool isEmbedded() const { return m_look.embedded; }
    [[nodiscard]] bool showsFailures() const { return m_look.showFailures; }
    [[nodiscard]] PagedStore &store() const { return *m_store; }
    // The painted rows' model and view; null when rows are widgets.
    [[nodiscard]] PagedListModel *model() const { return m_model; }
    [[nodiscard]] NuvoListView *listView() const { return m_view; }
    // The list's own scroll area when rows are widgets and not embedded; else null.
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    // The column that holds every row when rows are widgets; else null.
    [[nodiscard]] QWidget *column() const { return m_column; }

Q_SIGNALS:
    // After the rows were drawn anew.
    void rendered();
    // An item row was clicked (painted rows); the row of the store.
    void itemClicked(qsizetype row);

protected:
    NuvoPagedListBase(std::shared_ptr<PagedStore> store, NuvoPagedListLook look, QWidget *parent);

    // Builds the rows and loads the first page; the typed half calls it once it is constructed.
    void setUp();
    // Qt::DisplayRole and the screen's roles of painted item rows (PagedListModel::setItemData).
    void setItemData(std::function<QVariant(const QVariant &item, int role)> itemData);
    [[nodiscard]] virtual QWidget *buildItem(qsizetype row) = 0;
    [[nodiscard]] virtual QWidget *buildHeader() = 0;

    bool event(QEvent *event) override;

private:
    void setUpView(QVBoxLayout *outer);
    void setUpColumn(QVBoxLayout *outer);
    void render();
    void renderHeader();
    void forgetItemWidgets();
    void forgetItemWidgets(qsizetype first, qsizetype last);
    void clearRows();
    void onViewClicked(const QModelIndex &index);
    void onStatusChanged();
    void turnSpinners();
    void attachOuterScroll();
    void onOuterScroll(int value);
    void checkOuterPosition();
    QWidget *statusLabel(const QString &text);
    QWidget *textButton(const QString &text, bool enabled, void (NuvoPagedListBase::*action)());
    QWidget *spinnerRow();
    void refreshAction();

    std::shared_ptr<PagedStore> m_store;
    NuvoPagedListLook m_look;
    // Painted rows.
    PagedListModel *m_model = nullptr;
    NuvoListView *m_view = nullptr;
    NuvoPagedListDelegate *m_delegate = nullptr;
    QTimer *m_spinnerTimer = nullptr;
    // Widget rows.
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QHash<QString, QPointer<QWidget>> m_itemWidgets;
    QList<QPointer<QWidget>> m_statusWidgets;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_footer;
    // Embedded: the screen's scroll view.
    QPointer<QAbstractScrollArea> m_outer;
    QMetaObject::Connection m_outerConnection;
    int m_outerLastValue = 0;
    bool m_outerCheckScheduled = false;
};
