#pragma once

#include "components/common/nuvo_paged_list_rows.h"

#include <QHash>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QAbstractScrollArea;
class QScrollArea;
class QVBoxLayout;

// The drawing half of NuvoPagedList: header, status rows, item rows, end row and footer, either in its own
// scroll area or as a plain column inside a screen's scroll view (embedded). It also turns scrolling near
// the end into more(). The typed half (pages, cursors, merging) lives in NuvoPagedList<T>.
class NuvoPagedListBase : public QWidget {
    Q_OBJECT

public:
    static inline const QString kRefreshFailedText = QStringLiteral("刷新失败，点击重试");
    static inline const QString kLoadFailedText = QStringLiteral("加载失败，点击重试");
    static inline const QString kLoadMoreFailedText = QStringLiteral("加载更多失败，点击重试");
    static inline const QString kLoadMoreText = QStringLiteral("加载更多");
    static inline const QString kNoMoreText = QStringLiteral("没有更多了");

    ~NuvoPagedListBase() override;

    // The running refresh when one is in flight, else a new one; never fails.
    [[nodiscard]] virtual QCoro::Task<void> refresh() = 0;
    // Opens the next page when the last one has a value with a new cursor.
    virtual void more() = 0;
    // Loads the last opened page again (unless it is loading).
    virtual void retryMore() = 0;

    [[nodiscard]] virtual NuvoPagedListRows rows() const = 0;
    [[nodiscard]] bool isEmbedded() const { return m_embedded; }
    [[nodiscard]] bool showsFailures() const { return m_showFailures; }
    // The list's own scroll area; null when embedded.
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    // The column that holds every row.
    [[nodiscard]] QWidget *column() const { return m_column; }

Q_SIGNALS:
    // After the rows were drawn anew.
    void rendered();

protected:
    NuvoPagedListBase(bool embedded, bool showFailures, QString emptyLabel, QMargins padding, QWidget *parent);

    // Keys identify item widgets across renders, so a row that stays is not built again.
    [[nodiscard]] virtual qsizetype shownItemCount() const = 0;
    [[nodiscard]] virtual QString shownItemKey(qsizetype index) const = 0;
    [[nodiscard]] virtual QWidget *buildItem(qsizetype index) = 0;
    [[nodiscard]] virtual QWidget *buildHeader() = 0;

    // Draws the rows anew from rows() and the shown items.
    void render();
    // Item widgets are built again on the next render (their data changed).
    void forgetItemWidgets();
    void setFooter(QWidget *footer);

    bool event(QEvent *event) override;

private:
    void clearRows();
    void attachOuterScroll();
    void onOuterScroll(int value);
    void checkOuterPosition();
    QWidget *statusLabel(const QString &text);
    QWidget *textButton(const QString &text, bool enabled, void (NuvoPagedListBase::*action)());
    QWidget *spinnerRow();
    void refreshAction();

    bool m_embedded;
    bool m_showFailures;
    QString m_emptyLabel;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_footer;
    QHash<QString, QPointer<QWidget>> m_itemWidgets;
    QList<QPointer<QWidget>> m_statusWidgets;
    QPointer<QAbstractScrollArea> m_outer;
    QMetaObject::Connection m_outerConnection;
    int m_outerLastValue = 0;
    bool m_outerCheckScheduled = false;
};
