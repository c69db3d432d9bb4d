#pragma once

#include "components/membership/membership_purchase_scaffold.h"
#include "services/legal/membership_legal_link_opener.h"
#include "services/legal/membership_purchase_legal_documents.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class MembershipNavigationRow;
class MembershipPurchaseController;
class MembershipReadLifecycle;
class PageNavigation;
class QPushButton;
class QVBoxLayout;

// A membership screen drawn from the session's purchase controller, on the membership page frame: it redraws its
// sections on every change of the controller and refreshes and observes through one read lifecycle per
// controller (a new controller after an account change gets a fresh one). Pages say what they draw in render(),
// through the add… helpers; what was drawn can be read back by text.
class MembershipControllerPage : public QWidget {
    Q_OBJECT

public:
    struct Setup {
        QString title;
        bool backToCenterWhenRoot = false;
    };

    ~MembershipControllerPage() override;

    // The router's navigation, which the screen leaves and opens others through (guarded pushes), and its own
    // steps: showing a legal document and opening a legal link.
    void setNavigation(PageNavigation *navigation, std::function<void(MembershipPurchaseLegalType document)> openLegal,
        std::function<void(MembershipLegalLink link)> openLink);
    // Follows another controller; none keeps the one followed.
    void setController(std::shared_ptr<MembershipPurchaseController> controller);
    [[nodiscard]] const std::shared_ptr<MembershipPurchaseController> &controller() const { return m_controller; }
    [[nodiscard]] MembershipPurchaseScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] MembershipReadLifecycle *lifecycle() const { return m_lifecycle; }

    // What the screen shows now, in order: a notice as "title\nbody" (its title alone without a body), a text, a
    // button's or a row's label.
    [[nodiscard]] const QStringList &shownTexts() const { return m_shown; }
    [[nodiscard]] bool shows(const QString &text) const { return m_shown.contains(text); }
    // The button or row shown with this label, or null.
    [[nodiscard]] QPushButton *button(const QString &label) const { return m_buttons.value(label); }
    [[nodiscard]] MembershipNavigationRow *row(const QString &title) const { return m_rows.value(title); }

protected:
    MembershipControllerPage(
        std::shared_ptr<MembershipPurchaseController> controller, Setup setup, QWidget *parent = nullptr);

    // Draws the sections from the controller (never null while it runs).
    virtual void render(MembershipPurchaseController &controller) = 0;
    // The refresh the lifecycle runs when the screen becomes visible: the controller's display refresh.
    virtual QCoro::Task<void> refreshOnShow(MembershipPurchaseController &controller);
    // The refresh of the frame's refresh action (the desktop's pull-to-refresh): the controller's refresh.
    virtual QCoro::Task<void> refreshByUser(MembershipPurchaseController &controller);

    void open(const QString &location) const;
    void openLegal(MembershipPurchaseLegalType document) const;
    void openLink(MembershipLegalLink link) const;
    void openCenter() const;

    void addWidget(QWidget *widget, const QStringList &texts = {});
    void addNotice(const QString &title, const std::optional<QString> &body = std::nullopt);
    void addText(const QString &text);
    void addHeading(const QString &text);
    // The read state: nothing while not loading and without a message.
    void addReadFeedback(bool loading, const std::optional<QString> &message, std::function<void()> retry);
    // kind: "filled", "outlined" or "text".
    QPushButton *addButton(const QString &label, const char *kind, bool enabled, std::function<void()> action);
    void addRow(const QString &title, const std::optional<QString> &subtitle, std::function<void()> action);
    // A plain or highlighted card of lines: each line is (text, emphasised) or a fact (label, value).
    struct CardLine {
        QString text;
        std::optional<QString> factValue; // a fact: text is its label
        bool headline = false;
    };
    void addCard(const QList<CardLine> &lines, bool highlighted);
    // A plain card headed by header, holding navigation rows.
    struct CardRow {
        QString title;
        std::optional<QString> subtitle;
        std::function<void()> action;
    };
    void addRowsCard(const QString &header, const QList<CardRow> &rows);
    // Runs the controller's step without waiting, while the controller lives.
    void run(std::function<QCoro::Task<void>(MembershipPurchaseController &)> step) const;

    // Starts following the controller; the page's constructor calls it once it can render.
    void followController();
    // Draws the sections anew.
    void redraw();

private:

    std::shared_ptr<MembershipPurchaseController> m_controller;
    QMetaObject::Connection m_controllerChanged;
    QPointer<PageNavigation> m_navigation;
    std::function<void(MembershipPurchaseLegalType document)> m_openLegal;
    std::function<void(MembershipLegalLink link)> m_openLink;
    MembershipPurchaseScaffold *m_scaffold = nullptr;
    MembershipReadLifecycle *m_lifecycle = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QStringList m_shown;
    QHash<QString, QPushButton *> m_buttons;
    QHash<QString, MembershipNavigationRow *> m_rows;
};
