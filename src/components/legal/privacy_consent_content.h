#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class LegalTextLabel;
class QPushButton;
class QScrollArea;
class MineSettingRow;

// What the consent content shows and what its buttons do. The consent gate and the remote legal update page
// fill it with their own texts.
struct PrivacyConsentContentOptions final {
    bool update = false; // title "协议更新" instead of the welcome
    bool acknowledgeOnly = false; // main button "我知道了", no decline button
    std::optional<QString> bodyText; // none: the default body text
    std::optional<QString> declinedText; // none: the default declined message
    QList<QString> documentTitles;
    bool saving = false; // both buttons disabled, main button "正在保存"
    bool declined = false;
    QString declineLabel = QStringLiteral("暂不同意");
    std::function<void()> onAccept;
    std::function<void()> onDecline;
    std::function<void(const QString &title)> onOpenDocument;
    std::optional<QString> effectiveDate; // shown as "生效日期：" + date
    std::optional<QString> effectiveNotice; // shown instead of the date line
    std::optional<QString> changeSummary; // the "本次更新" box
    std::optional<QString> errorText;
};

// The consent screen's content: one scrolling column at most 480 wide, centred at the top: title, effective
// date or notice, change summary, the fixed explanation, the body, the document card, error and declined
// messages, the main button and the decline button. setOptions() redraws in place, keeping the scroll position.
class PrivacyConsentContent final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *kWelcomeTitle = "欢迎使用 MaroVane";
    static constexpr const char *kUpdateTitle = "协议更新";
    static constexpr const char *kLead
        = "请先阅读用户协议和隐私政策，了解我们处理个人信息的目的、方式、范围，以及您享有的权利。";
    static constexpr const char *kDefaultBody = "同意后，您可使用手机号登录，并按需使用聊天、发布内容等功能。"
                                                "相机、麦克风、相册和通讯录等权限会在相关功能需要时另行申请。";
    static constexpr const char *kDefaultDeclined
        = "您尚未同意隐私政策，暂不进入应用。您可以继续阅读协议，或选择同意后继续。";

    explicit PrivacyConsentContent(PrivacyConsentContentOptions options, QWidget *parent = nullptr);

    void setOptions(PrivacyConsentContentOptions options);
    [[nodiscard]] const PrivacyConsentContentOptions &options() const { return m_options; }

    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    [[nodiscard]] LegalTextLabel *titleLabel() const { return m_title; }
    [[nodiscard]] LegalTextLabel *dateLabel() const { return m_date; }
    [[nodiscard]] QWidget *summaryBox() const { return m_summaryBox; }
    [[nodiscard]] LegalTextLabel *summaryLabel() const { return m_summary; }
    [[nodiscard]] LegalTextLabel *bodyLabel() const { return m_body; }
    [[nodiscard]] LegalTextLabel *errorLabel() const { return m_error; }
    [[nodiscard]] LegalTextLabel *declinedLabel() const { return m_declined; }
    [[nodiscard]] QPushButton *acceptButton() const { return m_accept; }
    [[nodiscard]] QPushButton *declineButton() const { return m_decline; }
    [[nodiscard]] QList<MineSettingRow *> documentRows() const { return m_rows; }

private:
    void build();
    void rebuildDocumentCard();
    void apply(const PrivacyConsentContentOptions &previous);

    PrivacyConsentContentOptions m_options;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    LegalTextLabel *m_title = nullptr;
    LegalTextLabel *m_date = nullptr;
    QWidget *m_summaryBox = nullptr;
    QWidget *m_summaryGap = nullptr;
    LegalTextLabel *m_summaryHeading = nullptr;
    LegalTextLabel *m_summary = nullptr;
    LegalTextLabel *m_lead = nullptr;
    LegalTextLabel *m_body = nullptr;
    QWidget *m_cardSlot = nullptr;
    QWidget *m_card = nullptr;
    QList<MineSettingRow *> m_rows;
    LegalTextLabel *m_error = nullptr;
    LegalTextLabel *m_declined = nullptr;
    QPushButton *m_accept = nullptr;
    QPushButton *m_decline = nullptr;
};
