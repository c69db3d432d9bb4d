#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class AppearanceEditor;
class QPushButton;

// The status card of the appearance screens: "正在读取当前装扮" while the editor loads, nothing without a message,
// otherwise the message on a highlighted card with the buttons the state allows: "原样重试本次保存" (a save the
// server never saw may be sent again unchanged), "核对保存结果" (read an unsettled save back), or "查看当前状态" /
// "重新加载" (onRetry when given, else a fresh read). Follows the editor by itself.
class AppearanceFeedback final : public QWidget {
    Q_OBJECT

public:
    AppearanceFeedback(std::shared_ptr<AppearanceEditor> editor, std::function<void()> onRetry = {}, QWidget *parent = nullptr);

    void setOnRetry(std::function<void()> onRetry);
    [[nodiscard]] QString text() const;
    [[nodiscard]] QList<QPushButton *> buttons() const;

private:
    void render();

    std::shared_ptr<AppearanceEditor> m_editor;
    std::function<void()> m_onRetry;
    QWidget *m_card = nullptr;
};
