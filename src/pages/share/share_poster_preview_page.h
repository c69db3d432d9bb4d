#pragma once

#include "models/share/share_link.h"
#include "viewmodels/share/share_poster_view_model.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class NuvoSecondaryAppBar;
class ProviderContainer;
class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class SharePosterCanvas;

// "分享海报": the poster of one link in a scaled preview, with "另存为文件" and, while WeChat sharing is on,
// "发送给微信好友" and "分享到朋友圈". Belongs to the session it was opened in; after that session it shows only
// "登录状态已变化，请返回后重新分享". It has no route: the share sheet pushes it with present().
class SharePosterPreviewPage final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kNotCurrentText = QStringLiteral("登录状态已变化，请返回后重新分享");

    // Makes the page's holder once the page has filled in what only it has: the poster's rendering and the save
    // location chooser.
    using HolderMaker = std::function<std::unique_ptr<SharePosterViewModel>(SharePosterViewModel::Dependencies ownInputs)>;

    // The container must outlive the page.
    SharePosterPreviewPage(ProviderContainer &container, HolderMaker makeHolder, QWidget *parent = nullptr);
    ~SharePosterPreviewPage() override;

    // Shows the page over the context's window (or on the page stack the context sits in); completes once it
    // closed.
    static QCoro::Task<void> present(QWidget *context, ProviderContainer &container, ShareLink link);
    // The holder of link's poster on the container's share service, capabilities, identity and the system clock.
    [[nodiscard]] static HolderMaker holderMaker(ProviderContainer &container, ShareLink link);

    void back();

    [[nodiscard]] SharePosterViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] SharePosterCanvas *canvas() const { return m_canvas; }
    [[nodiscard]] QWidget *previewBox() const { return m_preview; }
    [[nodiscard]] QLabel *statusLabel() const { return m_status; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *wechatButton() const { return m_wechat; }
    [[nodiscard]] QPushButton *momentsButton() const { return m_moments; }
    [[nodiscard]] QLabel *notCurrentLabel() const { return m_notCurrent; }
    // True when the buttons stand in a column.
    [[nodiscard]] bool buttonsStacked() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<QByteArray> renderPoster();
    void render();
    void layoutPreview();
    void layoutButtons();

    ProviderContainer &m_container;
    std::unique_ptr<SharePosterViewModel> m_viewModel;

    NuvoSecondaryAppBar *m_appBar = nullptr;
    QStackedWidget *m_body = nullptr;
    QScrollArea *m_previewScroll = nullptr;
    QWidget *m_preview = nullptr;
    SharePosterCanvas *m_canvas = nullptr;
    QWidget *m_panel = nullptr;
    QScrollArea *m_panelScroll = nullptr;
    QLabel *m_status = nullptr;
    QBoxLayout *m_buttonRow = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_wechat = nullptr;
    QPushButton *m_moments = nullptr;
    QLabel *m_notCurrent = nullptr;
};
