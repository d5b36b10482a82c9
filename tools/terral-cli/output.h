#pragma once
#include "core/services.h"
#include <QCommandLineOption>
#include <QString>
#include <memory>

// --saida ARQUIVO: the document a command writes goes to ARQUIVO instead of its fixed name in the
// working folder, written under a temporary name beside ARQUIVO and renamed as always.
QCommandLineOption outputOption();

// The refusal of an output name (empty, or an existing folder), or empty when it can be used.
QString outputRefusal(const QString &path);

// While it lives, every document created is created at `path`; the storage it replaced stays
// behind it.
class OutputRedirect : public terral::DocumentStorage
{
public:
    explicit OutputRedirect(const QString &path);
    ~OutputRedirect() override;
    OutputRedirect(const OutputRedirect &) = delete;
    OutputRedirect &operator=(const OutputRedirect &) = delete;
    std::unique_ptr<terral::DocumentFile> create(const QString &fileName) override;
    QString target(const QString &) const override { return m_path; }

private:
    QString m_path;
    std::unique_ptr<terral::DocumentStorage> m_disk;
};
