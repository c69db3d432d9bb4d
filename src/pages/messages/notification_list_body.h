#pragma once

#include <QObject>
#include <QString>

class AsyncBody;
class NuvoScreenFrame;
class QStackedLayout;
class QWidget;

// The body of the notification screens by the state of their first page, in the frame's AsyncBody: its spinner,
// its error view with the filled "重新加载", and as its content the notification empty view or the list.
class NotificationListBody final : public QObject {
    Q_OBJECT

public:
    // Takes empty and list; the frame's body becomes its AsyncBody.
    NotificationListBody(NuvoScreenFrame *frame, QString errorText, QWidget *empty, QWidget *list);

    void showLoading();
    void showFailure();
    void showEmpty();
    void showList();

    [[nodiscard]] AsyncBody *asyncBody() const { return m_body; }
    // The view shown now: the spinner, the error view, the empty view or the list.
    [[nodiscard]] QWidget *currentView() const;

Q_SIGNALS:
    void retryRequested();

private:
    void showContent(QWidget *view);

    QString m_errorText;
    AsyncBody *m_body = nullptr;
    QWidget *m_content = nullptr;
    QStackedLayout *m_contentStack = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_list = nullptr;
};
