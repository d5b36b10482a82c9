#pragma once
#include "core/error.h"
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QProgressDialog;
class QThread;
class QWidget;

namespace terral {

// Long work off the window's thread, under a progress dialog with "Cancelar". The dialog comes up
// only when the work lasts longer than about half a second. The work opens whatever connection it
// needs itself; it is told how it gets on and whether to stop, and it answers by returning false or
// throwing WorkStopped when it stopped, leaving what it was writing uncommitted.
class BackgroundWork : public QObject
{
    Q_OBJECT
public:
    // What the work holds on its thread.
    class Progress
    {
    public:
        // `done` of `total` steps (total 0: not known yet, the bar is busy) and what the dialog
        // says. One showing is posted at a time, so the window's queue never floods; it shows the
        // latest report, so work that goes quiet (held on a slow disk) shows how far it got.
        void report(int done, int total, const QString &label);
        bool stopped() const { return m_stop; }

    private:
        friend class BackgroundWork;
        struct Shown {
            int done = 0;
            int total = 0;
            QString label;
        };
        Shown latest();
        QPointer<BackgroundWork> m_owner;
        std::atomic<bool> m_stop{false};
        std::atomic<bool> m_pending{false};
        std::mutex m_latestLock;
        Shown m_latest;
    };
    using Job = std::function<bool(Progress &)>; // false: stopped
    enum class Outcome { Done, Stopped, Failed };
    using Finished = std::function<void(Outcome, const std::optional<terral::Error> &)>;

    static constexpr int quietMilliseconds = 500;

    // The dialog is a child of `owner`, named `dialogName`.
    BackgroundWork(QWidget *owner, const QString &dialogName);
    // Stops the work and waits for it.
    ~BackgroundWork() override;

    // Runs `job` on a thread of its own; `finished` runs on the window's thread when it is over,
    // after the dialog is gone. Nothing happens while a job is running.
    void start(const QString &label, Job job, Finished finished);
    bool running() const { return m_thread != nullptr; }
    QProgressDialog *dialog() const { return m_dialog; }

private:
    // Called by name from the worker: the call then crosses threads inside Qt alone, whose locks
    // ThreadSanitizer cannot see, with nothing of ours made on one thread and read on the other.
    Q_INVOKABLE void show();
    Q_INVOKABLE void end();

    QWidget *m_owner;
    QString m_dialogName;
    QThread *m_thread = nullptr;
    QProgressDialog *m_dialog = nullptr;
    std::shared_ptr<Progress> m_progress;
    Finished m_finished;
    std::mutex m_outcomeLock; // the worker's outcome, handed to end()
    Outcome m_outcome = Outcome::Failed;
    std::optional<terral::Error> m_error;
};

} // namespace terral
