#pragma once
#include "fakes.h"
#include <cerrno>
#include <cstring>
#include <memory>

// Documents saved through the disk's own document file, with one step failing the way a full or
// broken disk fails it: writes taken until the room is used up, then refused; or a flush, a sync
// or the final rename refused. Installed for the life of the object.
class FailingDocuments : public testsupport::DocumentStorageWrapper
{
public:
    enum Step { Write, Flush, Sync, Commit };

    FailingDocuments(Step step, int error, qint64 room = 0) : m_step(step), m_error(error), m_room(room) {}

    std::unique_ptr<terral::DocumentFile> create(const QString &fileName) override
    {
        return std::make_unique<File>(*this, diskFile(fileName));
    }

    // How many times each step was asked for, over every file.
    int flushes = 0, syncs = 0, commits = 0;

private:
    class File : public testsupport::ForwardingDocumentFile
    {
    public:
        File(FailingDocuments &owner, std::unique_ptr<terral::DocumentFile> disk)
            : ForwardingDocumentFile(std::move(disk)), m_owner(owner)
        {
        }
        bool write(const char *data, qint64 size) override
        {
            if (m_owner.m_step == Write && m_taken + size > m_owner.m_room)
                return refuse();
            m_taken += size;
            return ForwardingDocumentFile::write(data, size);
        }
        bool flush() override
        {
            ++m_owner.flushes;
            return m_owner.m_step == Flush ? refuse() : ForwardingDocumentFile::flush();
        }
        bool sync() override
        {
            ++m_owner.syncs;
            return m_owner.m_step == Sync ? refuse() : ForwardingDocumentFile::sync();
        }
        bool commit() override
        {
            ++m_owner.commits;
            return m_owner.m_step == Commit ? refuse() : ForwardingDocumentFile::commit();
        }
        QString errorString() const override
        {
            return m_reason.isEmpty() ? ForwardingDocumentFile::errorString() : m_reason;
        }

    private:
        bool refuse()
        {
            m_reason = QString::fromLocal8Bit(std::strerror(m_owner.m_error));
            return false;
        }
        FailingDocuments &m_owner;
        qint64 m_taken = 0;
        QString m_reason;
    };

    Step m_step;
    int m_error;
    qint64 m_room;
};
