#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>

#include "components/common/nuvo_album_page.h"

class QLabel;
class QToolButton;

// One picture of the album: id names it (for example a post asset id), url is the address shown.
struct NuvoAlbumImage final {
    QString id;
    QString url;
};

// Pages through several pictures on black: "n/total" on top, previous and next buttons, Left and Right,
// Escape to close, Ctrl+S (or Meta+S), a right click to save. The caller places the album and removes it
// in onClose; saving is the caller's callback.
class NuvoImageAlbum final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kCannotSaveText = QStringLiteral("此图片地址暂不支持保存");

    struct Options {
        QList<NuvoAlbumImage> images; // at least one
        QString initialId;
        std::function<void()> onClose;
        std::function<QCoro::Task<void>(QString id)> onSave;
        QString saveLabel;
        std::function<bool(const QString &id)> canSave;
    };

    explicit NuvoImageAlbum(Options options, QWidget *parent = nullptr);

    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] std::uint64_t pageEpoch() const { return m_pageEpoch; }
    [[nodiscard]] bool isSaving() const { return m_saving; }
    [[nodiscard]] QLabel *pageLabel() const { return m_label; }
    [[nodiscard]] QToolButton *previousButton() const { return m_previous; }
    [[nodiscard]] QToolButton *nextButton() const { return m_next; }
    [[nodiscard]] NuvoAlbumPage *page() const { return m_page; }
    void setLoader(ImageLoader *loader);

    void movePage(int step);
    // Saves the shown picture unless a save runs or canSave refuses it (then a toast says so); the
    // callback's failure reaches the caller after the saving state was reset.
    QCoro::Task<void> save();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showPage();

    Options m_options;
    int m_index = 0;
    std::uint64_t m_pageEpoch = 0;
    bool m_saving = false;
    QPointer<ImageLoader> m_loader;
    QLabel *m_label = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QWidget *m_pager = nullptr;
    QPointer<NuvoAlbumPage> m_page;
};
