#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class BookmarkGroupController;
class QPushButton;
class QVBoxLayout;

// The outcome of the last group command or un-favourite, with the check and retry actions; the un-favourite wins
// over the command. Shows nothing while there is nothing to tell. Redraws on every change of the controller.
class BookmarkOperationFeedback final : public QWidget {
    Q_OBJECT

public:
    BookmarkOperationFeedback(std::shared_ptr<BookmarkGroupController> controller,
        std::function<void()> onSuccess = {}, std::function<bool()> retryGate = {}, QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *button(const QString &label) const;

private:
    void render();
    void addButton(QVBoxLayout *column, QWidget *row, const QString &label, const char *kind, bool enabled,
        std::function<void()> action);
    void runCommandCheck(bool retry);
    void runUnfavoriteRetry();

    std::shared_ptr<BookmarkGroupController> m_controller;
    std::function<void()> m_onSuccess;
    std::function<bool()> m_retryGate;
    QPointer<QWidget> m_card;
};
