#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// Wraps a page so that a click on anything that is not a text field takes the keyboard focus away from the
// field being edited. The click itself still reaches what was clicked (a button still presses).
class KeyboardDismissRegion final : public QWidget {
    Q_OBJECT

public:
    explicit KeyboardDismissRegion(QWidget *child = nullptr, QWidget *parent = nullptr);
    ~KeyboardDismissRegion() override;

    // Takes ownership of child; the previous child is deleted.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return m_child; }

    // Text fields keep the focus when clicked; everything else lets the editing end.
    [[nodiscard]] static bool isTextInput(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_child;
};
