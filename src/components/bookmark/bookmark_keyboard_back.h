#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// What every bookmark screen gets: Escape alone (repeats included) runs its back action, and every return of the
// application to the foreground runs its resume action. Lives as long as the widget it serves.
class BookmarkKeyboardBack final : public QObject {
    Q_OBJECT

public:
    BookmarkKeyboardBack(QWidget *target, std::function<void()> back, std::function<void()> resume);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_target;
    std::function<void()> m_back;
    std::function<void()> m_resume;
};
