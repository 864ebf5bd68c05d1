#pragma once

#include <onnxruntime_c_api.h>

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaro {

// The one exception of the OCR code: every failing ONNX Runtime call becomes an OnnxError carrying
// the runtime's message (UTF-8). PaddleOcrPipeline catches it at its entry points.
class OnnxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ONNX Runtime's function table at API version 17, requested from the library once. Throws
// OnnxError when the loaded library cannot provide that version.
const OrtApi &ortApi();

struct OrtValueDeleter {
    void operator()(OrtValue *value) const;
};
using OnnxValue = std::unique_ptr<OrtValue, OrtValueDeleter>;

// A float tensor read in place from an output value: valid as long as the value lives.
struct FloatTensorView {
    std::vector<int64_t> shape;
    const float *data = nullptr;
    size_t count = 0;  // product of the dimensions (0 when any dimension is not positive)
};

// One ONNX Runtime session with its environment, options and the input and output names it needs to
// be run. Several threads may call run() on one loaded model at the same time.
class OnnxModel {
public:
    // Creates the environment (errors only, log id "TessaroPaddleOCR") and the session options.
    // Throws OnnxError.
    static std::unique_ptr<OnnxModel> create();
    ~OnnxModel();
    OnnxModel(const OnnxModel &) = delete;
    OnnxModel &operator=(const OnnxModel &) = delete;

    // n intra-op threads, full graph optimisation and idle workers that sleep instead of spinning
    // between runs, for the next load(); CPU only. A spinning pool keeps its cores busy after every
    // run and slows the next session's run (the pipeline alternates three sessions).
    void setThreads(int n);
    // Whether the session plans one block of memory for all intermediate tensors of an input size
    // (ONNX Runtime's default, on) for the next load(). Off, tensors come from the arena as each
    // operator needs them: a smaller peak for a large model input that changes size between runs.
    void setMemoryPattern(bool on);
    // Whether every run ends by giving the arena's wholly free blocks back to the system allocator
    // (off by default). For a session that runs once per image while others run many times after
    // it: its memory for the image's size does not stay beside theirs. Throws OnnxError.
    void setReleaseArenaAfterRun(bool on);
    // Opens the model file, replacing an earlier session, and reads its input and output names.
    // Throws OnnxError (missing file, not a model).
    void load(const QString &path);
    bool isLoaded() const { return m_session != nullptr; }

    const std::vector<const char *> &inputNames() const { return m_inputNamePointers; }
    const std::vector<const char *> &outputNames() const { return m_outputNamePointers; }

    // Runs the session on one float tensor of shape [batch, 3, height, width] that wraps `data`
    // without a copy (`data` must hold batch * 3 * height * width floats and outlive the call);
    // returns every output in session order. Throws OnnxError.
    std::vector<OnnxValue> run(float *data, int64_t height, int64_t width, int64_t batch = 1) const;

    // The shape and data of a float output tensor. Throws OnnxError.
    static FloatTensorView floatTensor(const OnnxValue &value);
    // Throws OnnxError naming `what` unless the tensor's shape is exactly `expected`; keeps callers
    // from reading past a tensor of another shape than they were built for.
    static void requireShape(const FloatTensorView &tensor, const std::vector<int64_t> &expected, const char *what);

private:
    OnnxModel() = default;

    struct EnvDeleter {
        void operator()(OrtEnv *env) const;
    };
    struct SessionOptionsDeleter {
        void operator()(OrtSessionOptions *options) const;
    };
    struct SessionDeleter {
        void operator()(OrtSession *session) const;
    };
    struct RunOptionsDeleter {
        void operator()(OrtRunOptions *options) const;
    };
    struct NameDeleter {
        void operator()(char *name) const;
    };
    using OwnedName = std::unique_ptr<char, NameDeleter>;

    std::unique_ptr<OrtEnv, EnvDeleter> m_env;
    std::unique_ptr<OrtSessionOptions, SessionOptionsDeleter> m_options;
    std::unique_ptr<OrtSession, SessionDeleter> m_session;
    std::unique_ptr<OrtRunOptions, RunOptionsDeleter> m_runOptions; // null: the library's defaults
    std::vector<OwnedName> m_inputNames;
    std::vector<OwnedName> m_outputNames;
    std::vector<const char *> m_inputNamePointers;
    std::vector<const char *> m_outputNamePointers;
};

}  // namespace tessaro
