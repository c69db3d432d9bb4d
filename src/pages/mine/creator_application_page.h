/*
 * Declares a page that keeps the application data in its view model and holds only widgets plus a
 * record of what it last drew. The two build methods run once from the constructor and fill the
 * widget pointers; the render methods then run for each state the view model reports. Pointers
 * returned by the accessors stay owned by the page.
 */
#pragma once

#include "viewmodels/mine/creator_application_state.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class AsyncBody;
class CreatorApplicationViewModel;
class CreatorPortfolioAddTile;
class MineDetailScaffold;
class MineInlineNotice;
class NuvoFlowRow;
class PageNavigation;
class ProfileLoadingState;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// "申请成为UP主": draws the state of its CreatorApplicationViewModel (the latest application, or the form) and
// forwards every input to it; the interest sheet, the rules sheet, the image picker's parent and the toasts are
// the page's own.
class CreatorApplicationPage final : public QWidget {
    Q_OBJECT

public:
    CreatorApplicationPage(std::unique_ptr<CreatorApplicationViewModel> viewModel, QPointer<PageNavigation> navigation,
        QWidget *parent = nullptr);
    ~CreatorApplicationPage() override;

    [[nodiscard]] CreatorApplicationViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] const CreatorApplicationState &state() const;

    // Does nothing until the interest catalog is loaded, and leaves the selection unchanged if the
    // sheet gives no answer.
    QCoro::Task<void> chooseInterests();
    QCoro::Task<void> showRules();

    [[nodiscard]] MineDetailScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] ProfileLoadingState *loadingState() const { return m_loading; }
    [[nodiscard]] QWidget *form() const { return m_form; }
    [[nodiscard]] QPushButton *interestButton() const { return m_interestButton; }
    [[nodiscard]] QPlainTextEdit *introField() const { return m_intro; }
    [[nodiscard]] CreatorPortfolioAddTile *addTile() const { return m_addTile; }
    [[nodiscard]] NuvoFlowRow *thumbnails() const { return m_thumbnails; }
    [[nodiscard]] QPushButton *submitButton() const { return m_submit; }

private:
    QWidget *buildContent();
    QWidget *buildForm();
    void render(const CreatorApplicationState &state);
    // Called from render(), as are the two below; each returns early when its part of the state
    // matches what is already drawn.
    void renderStatus(const CreatorApplicationState &state);
    void renderInterests(const CreatorApplicationState &state);
    void renderPortfolio(const CreatorApplicationState &state);

    QPointer<PageNavigation> m_navigation;
    // Destroyed before the QWidget base deletes the child widgets, so a child must not reach for
    // the view model in its own destructor.
    std::unique_ptr<CreatorApplicationViewModel> m_viewModel;
    MineDetailScaffold *m_scaffold = nullptr;
    AsyncBody *m_body = nullptr;
    ProfileLoadingState *m_loading = nullptr;
    ProfileLoadingState *m_failed = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_top = nullptr;
    // An empty place in the layout for the status card; m_formCardSlot is its counterpart inside
    // the form.
    QVBoxLayout *m_topCardSlot = nullptr;
    MineInlineNotice *m_pendingNotice = nullptr;
    MineInlineNotice *m_ineligibleNotice = nullptr;
    QWidget *m_form = nullptr;
    QVBoxLayout *m_formCardSlot = nullptr;
    NuvoFlowRow *m_chips = nullptr;
    QPushButton *m_interestButton = nullptr;
    QPushButton *m_catalogRetry = nullptr;
    QWidget *m_catalogLoading = nullptr;
    QPlainTextEdit *m_intro = nullptr;
    QLabel *m_counter = nullptr;
    NuvoFlowRow *m_thumbnails = nullptr;
    CreatorPortfolioAddTile *m_addTile = nullptr;
    QPushButton *m_submit = nullptr;
    // What was drawn last, so a state change rebuilds only what changed.
    std::optional<MineCreatorApplication> m_drawnApplication;
    QStringList m_drawnChips;
    // Holds asset ids rather than image bytes, which keeps the comparison cheap.
    QStringList m_drawnPortfolio;
    bool m_drawnUploading = false;
    // Serial of the last toast shown, so that one message isn't shown again on every redraw.
    quint64 m_shownMessage = 0;
};
