#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class OfflineStatusSource;

// Draws nothing; tells the page cache which view of its section a primary page shows (the groups tab's
// joined or managed list, say), each time it is built or its view changes.
class PrimaryOfflineNotice final : public QWidget {
    Q_OBJECT

public:
    // view: the section itself when empty.
    PrimaryOfflineNotice(std::shared_ptr<OfflineStatusSource> source, QString section, QString view = QString(),
        QWidget *parent = nullptr);

    void setView(const QString &view);
    [[nodiscard]] const QString &section() const { return m_section; }
    [[nodiscard]] const QString &view() const { return m_view; }
    [[nodiscard]] QSize sizeHint() const override { return QSize(0, 0); }

private:
    void announce();

    std::shared_ptr<OfflineStatusSource> m_source;
    QString m_section;
    QString m_view;
};
