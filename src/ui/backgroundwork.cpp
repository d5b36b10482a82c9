/*
 * Runs a job on a QThread of its own under a window-modal progress dialog. start() builds the
 * dialog and a shared Progress; the worker runs the job, stores its outcome or error under
 * m_outcomeLock and posts end() to the owner's thread. Progress::report keeps the latest numbers
 * under a mutex and posts show() only while no showing is pending; show() reads them back through
 * latest(). Cancel or destruction sets m_stop, which the job reads through stopped().
 */
#include "ui/backgroundwork.h"
#include "core/messages.h"
#include "core/outputdocument.h"
#include "core/services.h"
#include <QProgressDialog>
#include <QThread>

namespace terral {

void BackgroundWork::Progress::report(int done, int total, const QString &label)
{
    {
        const std::lock_guard<std::mutex> hold(m_latestLock);
        m_latest = {done, total, label};
    }
    // exchange returns the earlier flag: only the first report after latest() posts a showing;
    // later ones just overwrite m_latest until show() runs.
    if (m_pending.exchange(true))
        return; // the showing already posted takes this report
    // The owner waits for the work before it goes.
    QMetaObject::invokeMethod(m_owner.data(), "show", Qt::QueuedConnection);
}

BackgroundWork::Progress::Shown BackgroundWork::Progress::latest()
{
    // Cleared first: a report made after this posts a showing of its own.
    m_pending = false;
    const std::lock_guard<std::mutex> hold(m_latestLock);
    return m_latest;
}

BackgroundWork::BackgroundWork(QWidget *owner, const QString &dialogName)
    : QObject(owner), m_owner(owner), m_dialogName(dialogName)
{
}

BackgroundWork::~BackgroundWork()
{
    if (m_thread) {
        m_progress->m_stop = true;
        // The worker's lambda uses this (m_outcomeLock, m_outcome), so it must finish before the
        // object goes.
        m_thread->wait();
        delete m_thread;
    }
}

void BackgroundWork::start(const QString &label, Job job, Finished finished)
{
    // A start while a job runs is ignored, and its finished is never called.
    if (m_thread)
        return;
    m_finished = std::move(finished);
    m_progress = std::make_shared<Progress>();
    m_progress->m_owner = this;

    m_dialog = new QProgressDialog(m_owner);
    m_dialog->setObjectName(m_dialogName);
    m_dialog->setWindowTitle(QString::fromLatin1(applicationTitle));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setLabelText(label);
    m_dialog->setCancelButtonText(QStringLiteral("Cancelar"));
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setRange(0, 0); // busy until the work knows how much there is
    m_dialog->setMinimumWidth(360);
    // Shows itself once the work has lasted this long; quick work never shows it.
    m_dialog->setMinimumDuration(quietMilliseconds);
    // Holds the shared Progress rather than this, so a cancel sets the stop flag of the work it
    // was made for.
    connect(m_dialog, &QProgressDialog::canceled, this, [progress = m_progress] { progress->m_stop = true; });

    m_thread = QThread::create([this, job = std::move(job), progress = m_progress] {
        Outcome outcome = Outcome::Failed;
        std::optional<terral::Error> error;
        try {
            // A job that returns true still counts as Stopped when it was canceled meanwhile.
            outcome = job(*progress) && !progress->stopped() ? Outcome::Done : Outcome::Stopped;
        } catch (const WorkStopped &) {
            outcome = Outcome::Stopped;
        } catch (const terral::Error &e) {
            error = e;
        } catch (const std::exception &) {
            error = terral::Error(messages::unexpectedFailure());
        }
        {
            const std::lock_guard<std::mutex> hold(m_outcomeLock);
            m_outcome = outcome;
            m_error = error;
        }
        QMetaObject::invokeMethod(this, "end", Qt::QueuedConnection);
    });
    m_thread->start();
}

void BackgroundWork::show()
{
    const Progress::Shown shown = m_progress->latest();
    // latest() runs first so m_pending clears even when the dialog is gone or canceled; otherwise
    // no later report would post a showing.
    if (!m_dialog || m_dialog->wasCanceled())
        return;
    m_dialog->setLabelText(shown.label);
    m_dialog->setRange(0, shown.total);
    m_dialog->setValue(shown.done);
}

void BackgroundWork::end()
{
    // The worker posts end() as its last step, so this wait is short and the thread can then be
    // deleted.
    m_thread->wait();
    Outcome outcome;
    std::optional<terral::Error> error;
    {
        const std::lock_guard<std::mutex> hold(m_outcomeLock);
        outcome = m_outcome;
        error = std::move(m_error);
        m_error.reset();
    }
    delete m_thread;
    m_thread = nullptr;
    delete m_dialog;
    m_dialog = nullptr;
    // Moved out and cleared before the call, so finished may call start() again.
    const Finished finished = std::move(m_finished);
    m_finished = nullptr;
    if (finished)
        finished(outcome, error);
}

} // namespace terral
