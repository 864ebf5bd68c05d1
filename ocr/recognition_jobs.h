#pragma once

#include "ocr_result.h"

#include <QList>
#include <QPointer>
#include <QThread>

#include <functional>

namespace tessaro {

class IOcrEngine;

// The per-request threads of one engine: each request gets a new QThread that runs the work once,
// posts the result back to the engine's thread, where recognizeFinished is emitted, and then ends and
// deletes itself. The engine waits for its running requests when it is destroyed, so that no worker
// ever reaches into a deleted engine.
class RecognitionJobs {
public:
    explicit RecognitionJobs(IOcrEngine *engine);
    ~RecognitionJobs();
    RecognitionJobs(const RecognitionJobs &) = delete;
    RecognitionJobs &operator=(const RecognitionJobs &) = delete;

    // Runs `work` on a new thread and emits its result from the engine. Call in the engine's thread.
    void start(std::function<OcrResult()> work);
    // Blocks until every started request has left its thread. Call in the engine's thread.
    void waitForAll();

private:
    IOcrEngine *m_engine;
    QList<QPointer<QThread>> m_threads;
};

// Runs `task` once on a new self-deleting QThread with the inherited priority. Returns the thread so
// that its owner can wait for it; the pointer turns null once the thread has been deleted.
QPointer<QThread> startOneShotThread(std::function<void()> task);

}  // namespace tessaro
