#pragma once

#include "translation_types.h"

#include <QObject>

namespace tessaro {

// What the window talks to. `translate` is called on the main thread and answers with exactly one
// `translateFinished`, emitted on the thread that owns the engine: before it returns when the
// request is refused (empty text, a request already running, no model), later otherwise.
// `loadModel` works on the calling thread and may take many seconds; `isReady` and `statusText`
// may be called from any thread. Failures arrive as results with `ok` false, never as exceptions.
class ITranslationEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ITranslationEngine() override = default;

    virtual bool isReady() const = 0;
    virtual QString statusText() const = 0;
    // `shownName` is the file name the status texts give; empty means the file name of `path`. A
    // model loaded from a restored copy of the user's file is shown under the user's file name.
    virtual bool loadModel(const QString &path, const QString &shownName = QString()) = 0;
    virtual void unloadModel() = 0;

public slots:
    virtual void translate(const tessaro::TranslateRequest &request) = 0;

signals:
    void readyChanged(bool ready);
    void statusChanged(QString status);
    void translateFinished(tessaro::TranslateResult result);
};

}  // namespace tessaro
