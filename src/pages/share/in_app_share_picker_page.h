#pragma once

#include "components/common/nuvo_alert_dialog.h"
#include "models/share/chat_share_recipient.h"
#include "models/share/share_link.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class InAppSharePickerViewModel;
class NuvoSecondaryAppBar;
class NuvoSecondaryTabView;
class ProviderContainer;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class RouteNavigator;
class ShareRecipientList;

// "发送给好友／聊天": draws InAppSharePickerViewModel (the chats and friends as recipients of one share link, the
// confirmation and the send) and asks the confirmation. After the session it was opened in it shows only
// "登录状态已变化，请返回重试". It has no route: the share sheet pushes it with present().
class InAppSharePickerPage final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kNotCurrentText = QStringLiteral("登录状态已变化，请返回重试");

    explicit InAppSharePickerPage(std::unique_ptr<InAppSharePickerViewModel> viewModel, QWidget *parent = nullptr);
    ~InAppSharePickerPage() override;

    // Shows the page over the context's window (or on the page stack the context sits in); completes once it
    // closed. The navigator opens the chat after an unknown outcome.
    static QCoro::Task<void> present(
        QWidget *context, ProviderContainer &container, ShareLink link, RouteNavigator *navigator = nullptr);

    void setNavigator(RouteNavigator *navigator);

    [[nodiscard]] InAppSharePickerViewModel *viewModel() const { return m_viewModel.get(); }
    // Mounted, the same session identity, signed in and no sign-out running.
    [[nodiscard]] bool isCurrent() const;
    [[nodiscard]] bool sending() const;
    [[nodiscard]] bool confirming() const;

    // What a click on a recipient does: the confirmation, then the send.
    QCoro::Task<void> select(ChatShareRecipient recipient);
    // Leaves the page unless a send runs.
    void back();

    [[nodiscard]] NuvoSecondaryAppBar *appBar() const { return m_appBar; }
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QLabel *sendingLine() const { return m_sendingLine; }
    [[nodiscard]] NuvoSecondaryTabView *tabs() const { return m_tabs; }
    [[nodiscard]] ShareRecipientList *chatList() const { return m_chats; }
    [[nodiscard]] ShareRecipientList *friendList() const { return m_friends; }
    [[nodiscard]] QLabel *notCurrentLabel() const { return m_notCurrent; }
    [[nodiscard]] QWidget *unknownView() const { return m_unknown; }
    [[nodiscard]] QPushButton *openChatButton() const { return m_openChat; }
    [[nodiscard]] NuvoAlertDialog *confirmation() const { return m_dialog; }

private:
    QWidget *buildForm();
    QWidget *buildUnknownView();
    void render();
    void openChat();
    QCoro::Task<bool> confirm(QString name);

    std::unique_ptr<InAppSharePickerViewModel> m_viewModel;
    QPointer<RouteNavigator> m_navigator;
    QPointer<NuvoAlertDialog> m_dialog;

    NuvoSecondaryAppBar *m_appBar = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_form = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_sendingLine = nullptr;
    NuvoSecondaryTabView *m_tabs = nullptr;
    ShareRecipientList *m_chats = nullptr;
    ShareRecipientList *m_friends = nullptr;
    QLabel *m_notCurrent = nullptr;
    QWidget *m_unknown = nullptr;
    QPushButton *m_openChat = nullptr;
};
