#include "onnx_model.h"

#include <QFile>

#include <cstdlib>

namespace tessaro {

namespace {

// This ONNX Runtime build carries a telemetry client: on the first environment it writes a device
// identifier and an event database under ~/.cache/Microsoft/DeveloperTools/, a debug log into the
// temporary folder, and would upload events. The program works offline and keeps nothing of the
// user's elsewhere, so the library's own opt-out is set before any environment exists. Static
// initialisation runs before main, while the process has a single thread, and before any session.
[[maybe_unused]] const bool kTelemetryOff = setenv("ORT_DISABLE_TELEMETRY", "1", 1) == 0;

// The function table version the code is written against; later libraries still serve it.
constexpr uint32_t kOrtApiVersion = 17;

const OrtApi *requestApi()
{
    const OrtApiBase *base = OrtGetApiBase();
    return base ? base->GetApi(kOrtApiVersion) : nullptr;
}

// Turns a failing status into an OnnxError and releases the status either way.
void check(OrtStatus *status)
{
    if (!status)
        return;
    const OrtApi &api = ortApi();
    std::string message = api.GetErrorMessage(status);
    api.ReleaseStatus(status);
    throw OnnxError(message);
}

OrtAllocator *defaultAllocator()
{
    OrtAllocator *allocator = nullptr;
    check(ortApi().GetAllocatorWithDefaultOptions(&allocator));
    return allocator;
}

struct MemoryInfoDeleter {
    void operator()(OrtMemoryInfo *info) const { ortApi().ReleaseMemoryInfo(info); }
};

struct ShapeInfoDeleter {
    void operator()(OrtTensorTypeAndShapeInfo *info) const { ortApi().ReleaseTensorTypeAndShapeInfo(info); }
};

std::string shapeText(const std::vector<int64_t> &shape)
{
    std::string text = "[";
    for (size_t i = 0; i < shape.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += std::to_string(shape[i]);
    }
    return text + "]";
}

}  // namespace

const OrtApi &ortApi()
{
    static const OrtApi *api = requestApi();
    if (!api)
        throw OnnxError("ONNX Runtime does not provide API version 17");
    return *api;
}

void OrtValueDeleter::operator()(OrtValue *value) const
{
    ortApi().ReleaseValue(value);
}

void OnnxModel::EnvDeleter::operator()(OrtEnv *env) const
{
    ortApi().ReleaseEnv(env);
}

void OnnxModel::SessionOptionsDeleter::operator()(OrtSessionOptions *options) const
{
    ortApi().ReleaseSessionOptions(options);
}

void OnnxModel::SessionDeleter::operator()(OrtSession *session) const
{
    ortApi().ReleaseSession(session);
}

void OnnxModel::RunOptionsDeleter::operator()(OrtRunOptions *options) const
{
    ortApi().ReleaseRunOptions(options);
}

void OnnxModel::NameDeleter::operator()(char *name) const
{
    // The default allocator is process-wide and never released; freeing cannot fail usefully here.
    OrtAllocator *allocator = nullptr;
    if (OrtStatus *status = ortApi().GetAllocatorWithDefaultOptions(&allocator)) {
        ortApi().ReleaseStatus(status);
        return;
    }
    if (OrtStatus *status = ortApi().AllocatorFree(allocator, name))
        ortApi().ReleaseStatus(status);
}

std::unique_ptr<OnnxModel> OnnxModel::create()
{
    const OrtApi &api = ortApi();
    std::unique_ptr<OnnxModel> model(new OnnxModel);
    OrtEnv *env = nullptr;
    check(api.CreateEnv(ORT_LOGGING_LEVEL_ERROR, "TessaroPaddleOCR", &env));
    model->m_env.reset(env);
    OrtSessionOptions *options = nullptr;
    check(api.CreateSessionOptions(&options));
    model->m_options.reset(options);
    return model;
}

OnnxModel::~OnnxModel() = default;

void OnnxModel::setThreads(int n)
{
    const OrtApi &api = ortApi();
    check(api.SetIntraOpNumThreads(m_options.get(), n));
    // Sequential execution never uses the inter-op pool; one thread keeps it from being made.
    check(api.SetInterOpNumThreads(m_options.get(), 1));
    check(api.SetSessionGraphOptimizationLevel(m_options.get(), ORT_ENABLE_ALL));
    check(api.AddSessionConfigEntry(m_options.get(), "session.intra_op.allow_spinning", "0"));
    check(api.AddSessionConfigEntry(m_options.get(), "session.inter_op.allow_spinning", "0"));
}

void OnnxModel::setMemoryPattern(bool on)
{
    const OrtApi &api = ortApi();
    check(on ? api.EnableMemPattern(m_options.get()) : api.DisableMemPattern(m_options.get()));
}

void OnnxModel::setReleaseArenaAfterRun(bool on)
{
    if (!on) {
        m_runOptions.reset();
        return;
    }
    const OrtApi &api = ortApi();
    OrtRunOptions *options = nullptr;
    check(api.CreateRunOptions(&options));
    m_runOptions.reset(options);
    // Read by the session during Run only; one set of options serves every run and thread.
    check(api.AddRunConfigEntry(options, "memory.enable_memory_arena_shrinkage", "cpu:0"));
}

void OnnxModel::load(const QString &path)
{
    const OrtApi &api = ortApi();
    // ONNX Runtime takes a narrow path in the file system's encoding on this platform.
    const QByteArray nativePath = QFile::encodeName(path);
    OrtSession *session = nullptr;
    m_session.reset();
    check(api.CreateSession(m_env.get(), nativePath.constData(), m_options.get(), &session));
    m_session.reset(session);

    m_inputNames.clear();
    m_outputNames.clear();
    m_inputNamePointers.clear();
    m_outputNamePointers.clear();
    OrtAllocator *allocator = defaultAllocator();
    size_t inputCount = 0;
    check(api.SessionGetInputCount(session, &inputCount));
    for (size_t i = 0; i < inputCount; ++i) {
        char *name = nullptr;
        check(api.SessionGetInputName(session, i, allocator, &name));
        m_inputNames.emplace_back(name);
        m_inputNamePointers.push_back(name);
    }
    size_t outputCount = 0;
    check(api.SessionGetOutputCount(session, &outputCount));
    for (size_t i = 0; i < outputCount; ++i) {
        char *name = nullptr;
        check(api.SessionGetOutputName(session, i, allocator, &name));
        m_outputNames.emplace_back(name);
        m_outputNamePointers.push_back(name);
    }
}

std::vector<OnnxValue> OnnxModel::run(float *data, int64_t height, int64_t width, int64_t batch) const
{
    const OrtApi &api = ortApi();
    if (!m_session)
        throw OnnxError("model not loaded");
    if (m_inputNamePointers.empty() || m_outputNamePointers.empty())
        throw OnnxError("model has no input or no output");

    OrtMemoryInfo *rawInfo = nullptr;
    check(api.CreateCpuMemoryInfo(OrtDeviceAllocator, OrtMemTypeDefault, &rawInfo));
    std::unique_ptr<OrtMemoryInfo, MemoryInfoDeleter> memoryInfo(rawInfo);

    const int64_t shape[4] = {batch, 3, height, width};
    const size_t bytes = size_t(batch * 3 * height * width) * sizeof(float);
    OrtValue *rawInput = nullptr;
    check(api.CreateTensorWithDataAsOrtValue(memoryInfo.get(), data, bytes, shape, 4,
                                             ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &rawInput));
    OnnxValue input(rawInput);

    std::vector<OrtValue *> rawOutputs(m_outputNamePointers.size(), nullptr);
    const OrtValue *inputs[1] = {input.get()};
    check(api.Run(m_session.get(), m_runOptions.get(), m_inputNamePointers.data(), inputs, 1,
                  m_outputNamePointers.data(), m_outputNamePointers.size(), rawOutputs.data()));
    std::vector<OnnxValue> outputs;
    outputs.reserve(rawOutputs.size());
    for (OrtValue *output : rawOutputs)
        outputs.emplace_back(output);
    return outputs;
}

FloatTensorView OnnxModel::floatTensor(const OnnxValue &value)
{
    const OrtApi &api = ortApi();
    if (!value)
        throw OnnxError("missing output tensor");
    OrtTensorTypeAndShapeInfo *rawInfo = nullptr;
    check(api.GetTensorTypeAndShape(value.get(), &rawInfo));
    std::unique_ptr<OrtTensorTypeAndShapeInfo, ShapeInfoDeleter> info(rawInfo);
    // A half-precision or integer output (a re-exported model) would otherwise be read as floats,
    // two to four times past its end.
    ONNXTensorElementDataType elementType = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
    check(api.GetTensorElementType(info.get(), &elementType));
    if (elementType != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
        throw OnnxError("output is not a float tensor");
    size_t dimensionCount = 0;
    check(api.GetDimensionsCount(info.get(), &dimensionCount));
    FloatTensorView view;
    view.shape.resize(dimensionCount);
    check(api.GetDimensions(info.get(), view.shape.data(), dimensionCount));
    void *data = nullptr;
    check(api.GetTensorMutableData(value.get(), &data));
    view.data = static_cast<const float *>(data);
    view.count = 1;
    for (int64_t dimension : view.shape)
        view.count = dimension > 0 ? view.count * size_t(dimension) : 0;
    return view;
}

void OnnxModel::requireShape(const FloatTensorView &tensor, const std::vector<int64_t> &expected, const char *what)
{
    if (tensor.shape != expected)
        throw OnnxError(std::string(what) + " has shape " + shapeText(tensor.shape) + ", expected " +
                        shapeText(expected));
}

}  // namespace tessaro
