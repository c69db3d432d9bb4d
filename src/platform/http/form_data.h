#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A "multipart/form-data" body: text fields and files, encoded in the order they were added.
// The body is built in memory so its length is known and upload progress can be reported.
class FormData final {
public:
    struct Field {
        QString name;
        QString value;
    };
    struct File {
        QString name;
        QByteArray bytes;
        QString filename;
        QString contentType;
    };

    // A fresh random boundary per instance.
    FormData();

    void addField(const QString &name, const QString &value);
    // An empty content type is sent as "application/octet-stream".
    void addFile(
        const QString &name, const QByteArray &bytes, const QString &filename, const QString &contentType = QString());

    [[nodiscard]] const QList<Field> &fields() const { return m_fields; }
    [[nodiscard]] const QList<File> &files() const { return m_files; }
    [[nodiscard]] const QByteArray &boundary() const { return m_boundary; }
    // "multipart/form-data; boundary=..."
    [[nodiscard]] QString contentType() const;
    // Fields first, then files; names and file names are escaped so they cannot break the section headers.
    [[nodiscard]] QByteArray encode() const;

private:
    QList<Field> m_fields;
    QList<File> m_files;
    QByteArray m_boundary;
};
