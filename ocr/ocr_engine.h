#pragma once

#include "ocr_result.h"

#include <QImage>
#include <QObject>

namespace tessaro {

// One way of turning an image into text. Engines live in the main thread; recognition runs on a
// worker thread per request and its result is emitted back in the engine's thread.
class IOcrEngine : public QObject {
    Q_OBJECT
public:
    explicit IOcrEngine(QObject *parent = nullptr)
        : QObject(parent)
    {
        registerOcrMetaTypes();
    }

    // A short display name, or the line that says why the engine cannot serve.
    virtual QString name() const = 0;
    // Whether recognize() can do real work now.
    virtual bool isReady() const = 0;

public slots:
    // Starts recognition of one image; exactly one recognizeFinished follows for each accepted call.
    virtual void recognize(QImage image) = 0;

signals:
    void recognizeFinished(tessaro::OcrResult result);
};

}  // namespace tessaro
