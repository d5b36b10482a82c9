#pragma once
#include "core/services.h"
#include <cerrno>
#include <cstring>
#include <memory>

// Documents saved through the disk's own document file, with one step failing the way a full or
// broken disk fails it: writes taken until the room is used up, then refused; or a flush, a sync
// or the final rename refused. Installed for the life of the object.
class FailingDocuments : public terral::DocumentStorage
{
public:
    enum Step { Write, Flush, Sync, Commit };

    FailingDocuments(Step step, int error, qint64 room = 0) : m_step(step), m_error(error), m_room(room)
    {
        m_disk = std::move(terral::services().documents);
        terral::services().documents.reset(this);
    }
    ~FailingDocuments() override
    {
        (void)terral::services().documents.release();
        terral::services().documents = std::move(m_disk);
    }

    std::unique_ptr<terral::DocumentFile> create(const QString &fileName) override
    {
        return std::make_unique<File>(*this, m_disk->create(fileName));
    }

    // How many times each step was asked for, over every file.
    int flushes = 0, syncs = 0, commits = 0;

private:
    class File : public terral::DocumentFile
    {
    public:
        File(FailingDocuments &owner, std::unique_ptr<terral::DocumentFile> disk)
            : m_owner(owner), m_disk(std::move(disk))
        {
        }
        bool open() override { return m_disk->open(); }
        bool write(const char *data, qint64 size) override
        {
            if (m_owner.m_step == Write && m_taken + size > m_owner.m_room)
                return refuse();
            m_taken += size;
            return m_disk->write(data, size);
        }
        bool flush() override
        {
            ++m_owner.flushes;
            return m_owner.m_step == Flush ? refuse() : m_disk->flush();
        }
        bool sync() override
        {
            ++m_owner.syncs;
            return m_owner.m_step == Sync ? refuse() : m_disk->sync();
        }
        bool commit() override
        {
            ++m_owner.commits;
            return m_owner.m_step == Commit ? refuse() : m_disk->commit();
        }
        void cancel() override { m_disk->cancel(); }
        QString errorString() const override { return m_reason.isEmpty() ? m_disk->errorString() : m_reason; }

    private:
        bool refuse()
        {
            m_reason = QString::fromLocal8Bit(std::strerror(m_owner.m_error));
            return false;
        }
        FailingDocuments &m_owner;
        std::unique_ptr<terral::DocumentFile> m_disk;
        qint64 m_taken = 0;
        QString m_reason;
    };

    Step m_step;
    int m_error;
    qint64 m_room;
    std::unique_ptr<terral::DocumentStorage> m_disk;
};
