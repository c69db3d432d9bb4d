#pragma once

#include <QWidget>

class NuvoSpinner;
class QPushButton;
class QToolButton;
struct DesktopAttachmentDraft;

// The staged attachment above the reply bar: thumbnail, name, size, "发送" (a spinner while the page
// sends) and a remove button.
class DesktopAttachmentPreview final : public QWidget {
    Q_OBJECT

public:
    DesktopAttachmentPreview(const DesktopAttachmentDraft &draft, QWidget *parent = nullptr);

    void setSending(bool sending);
    [[nodiscard]] QPushButton *sendButton() const { return m_sendButton; }
    [[nodiscard]] QToolButton *removeButton() const { return m_removeButton; }

Q_SIGNALS:
    void sendRequested();
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *m_sendButton = nullptr;
    NuvoSpinner *m_spinner = nullptr;
    QToolButton *m_removeButton = nullptr;
    QString m_sendLabel;
};
