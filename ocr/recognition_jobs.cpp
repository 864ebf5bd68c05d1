/*
 * Gives each piece of work its own QThread and hands the result to the engine by a queued call.
 * The list of weak thread pointers is what start() fills and waitForAll() blocks on.
 */
#include "recognition_jobs.h"

#include "ocr_engine.h"

#include <QMetaObject>

namespace tessaro {

QPointer<QThread> startOneShotThread(std::function<void()> task)
{
    auto *thread = new QThread;
    auto *context = new QObject;
    // Slots run in their receiver's thread, so moving the context makes the lambda below run in
    // the new thread, not the caller's.
    context->moveToThread(thread);
    QObject::connect(thread, &QThread::started, context, [thread, context, task = std::move(task)]() {
        task();
        thread->quit();
        context->deleteLater();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
    return thread;
}

RecognitionJobs::RecognitionJobs(IOcrEngine *engine)
    : m_engine(engine)
{
}

RecognitionJobs::~RecognitionJobs()
{
    waitForAll();
}

void RecognitionJobs::start(std::function<OcrResult()> work)
{
    // Threads that have deleted themselves left null pointers; removing them keeps the list from
    // growing with each request.
    m_threads.removeAll(QPointer<QThread>());
    IOcrEngine *engine = m_engine;
    m_threads.append(startOneShotThread([engine, work = std::move(work)]() {
        const OcrResult result = work();
        // Queued to the engine: if the engine is gone by then, Qt drops the call with it.
        QMetaObject::invokeMethod(
            engine, [engine, result]() { emit engine->recognizeFinished(result); }, Qt::QueuedConnection);
    }));
}

void RecognitionJobs::waitForAll()
{
    for (const QPointer<QThread> &thread : std::as_const(m_threads)) {
        if (thread)
            thread->wait();
    }
    m_threads.clear();
}

}  // namespace tessaro
