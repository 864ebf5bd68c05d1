// The build's wiring against the real third-party libraries: ggml's CPU backend loads from the
// executable's folder, llama.cpp loads a GGUF model written by ggml's own gguf writer and runs a
// decode, and ONNX Runtime (C function table, API version 17) runs the PP-OCRv4 detector.
#include "gguf_model_writer.h"
#include "test_environment.h"

#include <ggml-backend.h>
#include <llama-cpp.h>
#include <onnxruntime_c_api.h>

#include <QtTest>

#include <memory>
#include <vector>

using namespace tessaro::test;

// Qt Test runs initTestCase first and then the other slots in the order they are declared. The
// backends that initTestCase loads are process-wide state which the llama.cpp test depends on,
// while the ONNX Runtime test builds everything it needs by itself.
class TestLibraryWiring : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cpuBackendLoadsBesideTheExecutable();
    void llamaLoadsAndDecodesAWrittenGguf();
    void onnxRuntimeRunsTheTextDetector();

private:
    // Holds the model file written during the run; the folder and its contents go when the test
    // object is destroyed.
    QTemporaryDir m_dir;
};

// A failed check here makes Qt Test skip the remaining slots. The backends have to be registered
// before a model is loaded, since llama.cpp picks its devices from that registry.
void TestLibraryWiring::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ggml_backend_load_all();
    llama_backend_init();
}

// The lookup gives null when no registered device has the CPU type, so this tells a missing
// backend library apart from a later failure to load a model.
void TestLibraryWiring::cpuBackendLoadsBesideTheExecutable()
{
    ggml_backend_dev_t cpu = ggml_backend_dev_by_type(GGML_BACKEND_DEVICE_TYPE_CPU);
    QVERIFY2(cpu != nullptr, "no CPU backend variant was loaded from the executable's folder");
    qInfo() << "CPU backend:" << ggml_backend_dev_name(cpu) << ggml_backend_dev_description(cpu);
}

// Goes through the whole chain in one pass: write a GGUF, load it, check its vocabulary, tokenize
// a short text and decode it. Each step needs the result of the one before, so the first failing
// check names the broken link.
void TestLibraryWiring::llamaLoadsAndDecodesAWrittenGguf()
{
    GgufModelDescription description;
    description.tokens = byteVocabulary();
    description.bosId = kBosId;
    description.eosId = kImEndId;
    description.unknownId = kUnkId;
    description.chatTemplate = chatMlTemplate();
    // Deterministic small weights so that the forward pass computes real numbers.
    description.fill = [](const QByteArray &name, float *data, int64_t ne0, int64_t ne1) {
        // The values cycle through thirteen steps from -0.5 (remainder 0) to about 0.42 (remainder
        // 12). For i = 1, 7919 % 13 is 2, which gives 2/13 - 0.5, about -0.35. Tensors with other
        // names are left as the writer hands them over.
        if (name == "token_embd.weight" || name == "output.weight") {
            for (int64_t i = 0; i < ne0 * ne1; ++i)
                data[i] = float((i * 7919) % 13) / 13.0f - 0.5f;
        }
    };
    const QString path = m_dir.filePath(QStringLiteral("tiny.gguf"));
    QString error;
    QVERIFY2(writeGgufModel(description, path, &error), qPrintable(error));

    llama_model_params modelParams = llama_model_default_params();
    // Keeps every layer on the CPU, so the result does not depend on a graphics card.
    modelParams.n_gpu_layers = 0;
    llama_model_ptr model(llama_model_load_from_file(QFile::encodeName(path).constData(), modelParams));
    QVERIFY2(model, "llama.cpp refused the written model");
    const llama_vocab *vocab = llama_model_get_vocab(model.get());
    // Compares with the list that was written, so a token lost between writer and loader shows up
    // here.
    QCOMPARE(llama_vocab_n_tokens(vocab), int(description.tokens.size()));
    QVERIFY(llama_vocab_is_eog(vocab, kImEndId));

    llama_context_params contextParams = llama_context_default_params();
    contextParams.n_ctx = 256;
    contextParams.n_batch = 256;
    // Declared after the model and therefore freed before it, which is the order llama.cpp needs,
    // as a context refers to its model.
    llama_context_ptr context(llama_init_from_model(model.get(), contextParams));
    QVERIFY(context);

    const QByteArray text = "Hello";
    std::vector<llama_token> tokens(64);
    // No special tokens are added, so the first token is the letter itself and not a BOS. A buffer
    // that is too small yields a negative count, which the comparison with 5 catches as well.
    const int count = llama_tokenize(vocab, text.constData(), int32_t(text.size()), tokens.data(),
                                     int32_t(tokens.size()), false, true);
    QCOMPARE(count, 5);  // byte fallback: one token per byte
    QCOMPARE(tokens[0], byteTokenId('H'));
    // The batch only points into `tokens`, so the vector must stay alive and unresized until the
    // decode is over. It must not be passed to llama_batch_free.
    llama_batch batch = llama_batch_get_one(tokens.data(), count);
    QCOMPARE(llama_decode(context.get(), batch), 0);
    // Index -1 means the last output; a batch made this way yields logits for its final token.
    const float *logits = llama_get_logits_ith(context.get(), -1);
    QVERIFY(logits != nullptr);
    QVERIFY(std::isfinite(logits[0]));
}

void TestLibraryWiring::onnxRuntimeRunsTheTextDetector()
{
    // GetApi returns null when the library is older than the requested version.
    const OrtApi *api = OrtGetApiBase()->GetApi(17);
    QVERIFY2(api, "ONNX Runtime does not offer API version 17");
    // Turns a status into text: null means success and becomes an empty string. The message
    // belongs to the status, so it is copied before the release. An empty message is replaced by
    // "error", because it would otherwise compare equal to success.
    auto check = [api](OrtStatus *status) {
        if (!status)
            return QString();
        const QString message = QString::fromUtf8(api->GetErrorMessage(status));
        api->ReleaseStatus(status);
        return message.isEmpty() ? QStringLiteral("error") : message;
    };

    OrtEnv *envRaw = nullptr;
    QCOMPARE(check(api->CreateEnv(ORT_LOGGING_LEVEL_WARNING, "smoke", &envRaw)), QString());
    // Each raw handle gets its owner right after its creation has been checked, since a failing
    // QCOMPARE returns from the function. Destruction runs in reverse order, so the session goes
    // before its options and environment.
    std::unique_ptr<OrtEnv, void (*)(OrtEnv *)> env(envRaw, api->ReleaseEnv);
    OrtSessionOptions *optionsRaw = nullptr;
    QCOMPARE(check(api->CreateSessionOptions(&optionsRaw)), QString());
    std::unique_ptr<OrtSessionOptions, void (*)(OrtSessionOptions *)> options(optionsRaw, api->ReleaseSessionOptions);
    QCOMPARE(check(api->SetIntraOpNumThreads(options.get(), 1)), QString());

    const QString modelPath = repositoryModelsDirectory() + QStringLiteral("/ocr/ch_PP-OCRv4_det_infer.onnx");
    // Checked separately so that a missing model is reported by its path.
    QVERIFY2(QFile::exists(modelPath), qPrintable(modelPath));
    OrtSession *sessionRaw = nullptr;
    QCOMPARE(check(api->CreateSession(env.get(), QFile::encodeName(modelPath).constData(), options.get(), &sessionRaw)),
             QString());
    std::unique_ptr<OrtSession, void (*)(OrtSession *)> session(sessionRaw, api->ReleaseSession);

    OrtMemoryInfo *memoryRaw = nullptr;
    QCOMPARE(check(api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &memoryRaw)), QString());
    std::unique_ptr<OrtMemoryInfo, void (*)(OrtMemoryInfo *)> memory(memoryRaw, api->ReleaseMemoryInfo);

    // Batch, channels, height, width: 3 * 64 * 96 makes 18432 floats.
    const int64_t shape[] = {1, 3, 64, 96};
    std::vector<float> pixels(size_t(3 * 64 * 96), 0.5f);
    OrtValue *inputRaw = nullptr;
    // The tensor uses the vector's memory without copying it, so `pixels` has to outlive `input`.
    // The size is given in bytes, the 4 is the number of dimensions.
    QCOMPARE(check(api->CreateTensorWithDataAsOrtValue(memory.get(), pixels.data(), pixels.size() * sizeof(float),
                                                       shape, 4, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &inputRaw)),
             QString());
    std::unique_ptr<OrtValue, void (*)(OrtValue *)> input(inputRaw, api->ReleaseValue);

    // The default allocator belongs to the runtime and is not released here.
    OrtAllocator *allocator = nullptr;
    QCOMPARE(check(api->GetAllocatorWithDefaultOptions(&allocator)), QString());
    char *inputName = nullptr;
    char *outputName = nullptr;
    QCOMPARE(check(api->SessionGetInputName(session.get(), 0, allocator, &inputName)), QString());
    QCOMPARE(check(api->SessionGetOutputName(session.get(), 0, allocator, &outputName)), QString());
    // Left null so that Run allocates the output itself; the caller then owns it.
    OrtValue *outputRaw = nullptr;
    const OrtValue *inputs[] = {input.get()};
    // The outcome is kept as text and compared only after both names are freed, because a failing
    // QCOMPARE would return before the two Free calls.
    const QString runError = check(api->Run(session.get(), nullptr, &inputName, inputs, 1, &outputName, 1, &outputRaw));
    allocator->Free(allocator, inputName);
    allocator->Free(allocator, outputName);
    QCOMPARE(runError, QString());
    std::unique_ptr<OrtValue, void (*)(OrtValue *)> output(outputRaw, api->ReleaseValue);

    OrtTensorTypeAndShapeInfo *info = nullptr;
    QCOMPARE(check(api->GetTensorTypeAndShape(output.get(), &info)), QString());
    size_t dims = 0;
    QCOMPARE(check(api->GetDimensionsCount(info, &dims)), QString());
    // The dimension count is asked for first, as GetDimensions fills a buffer that the caller has
    // sized.
    std::vector<int64_t> outShape(dims);
    QCOMPARE(check(api->GetDimensions(info, outShape.data(), dims)), QString());
    api->ReleaseTensorTypeAndShapeInfo(info);
    // The detector answers one probability map of the input's size.
    QCOMPARE(outShape, (std::vector<int64_t>{1, 1, 64, 96}));
}

TESSARO_TEST_GUILESS_MAIN(TestLibraryWiring)
#include "tst_library_wiring.moc"
