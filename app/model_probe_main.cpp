// tessaro-model-probe MODEL_FILE
//
// Loads a model file the way the program does and runs a short prompt through it (chat template,
// tokenisation, one decode, one sampled token), in a process of its own. Some damaged files make
// llama.cpp abort the process instead of failing; here that costs only this process. Exit code 0:
// the model worked. Anything else, including death by a signal, means it must not be loaded; the
// last lines on standard error say why.
#include <llama-cpp.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Error lines only; a continuation line counts at the level of the line it continues (the
// library continues its info-level progress dots too).
void logErrors(ggml_log_level level, const char *text, void * /*userData*/)
{
    static ggml_log_level last = GGML_LOG_LEVEL_NONE;
    if (level != GGML_LOG_LEVEL_CONT)
        last = level;
    if (last >= GGML_LOG_LEVEL_ERROR && text)
        std::fputs(text, stderr);
}

// The backends lie beside ggml's own library, as the program loads them: beside the executable in
// a build tree, in the program's library folder once installed.
void loadBackends()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ggml_backend_load_all), &info) && info.dli_fname) {
        std::string folder(info.dli_fname);
        folder = folder.substr(0, folder.find_last_of('/') + 1);
        if (!folder.empty() && access((folder + "libggml-base.so").c_str(), F_OK) == 0) {
            ggml_backend_load_all_from_path(folder.c_str());
            return;
        }
    }
    ggml_backend_load_all();
}

int fail(const char *why)
{
    std::fprintf(stderr, "%s\n", why);
    return 1;
}

int probe(const char *path)
{
    llama_log_set(logErrors, nullptr);
    loadBackends();

    llama_model_params modelParams = llama_model_default_params();
    modelParams.n_gpu_layers = 0;
    llama_model_ptr model(llama_model_load_from_file(path, modelParams));
    if (!model)
        return fail("the model could not be loaded");
    const llama_vocab *vocab = llama_model_get_vocab(model.get());

    llama_context_params contextParams = llama_context_default_params();
    contextParams.n_ctx = 256;
    contextParams.n_batch = 256;
    contextParams.n_threads = 1;
    contextParams.n_threads_batch = 1;
    llama_context_ptr context(llama_init_from_model(model.get(), contextParams));
    if (!context)
        return fail("no context could be created for the model");

    const llama_chat_message message{"user", "Translate into English:\nHallo, Welt!"};
    std::vector<char> formatted(4096);
    const char *chatTemplate = llama_model_chat_template(model.get(), nullptr);
    int32_t length =
        llama_chat_apply_template(chatTemplate, &message, 1, true, formatted.data(), int32_t(formatted.size()));
    const std::string text = length < 0 || length > int32_t(formatted.size())
                                 ? std::string(message.content) + "\n"
                                 : std::string(formatted.data(), size_t(length));

    const int32_t counted = llama_tokenize(vocab, text.data(), int32_t(text.size()), nullptr, 0, true, true);
    if (counted >= 0 || -counted > int32_t(contextParams.n_ctx))
        return fail("the prompt could not be tokenised");
    std::vector<llama_token> tokens(size_t(-counted));
    if (llama_tokenize(vocab, text.data(), int32_t(text.size()), tokens.data(), int32_t(tokens.size()), true,
                       true) < 0)
        return fail("the prompt could not be tokenised");

    if (llama_decode(context.get(), llama_batch_get_one(tokens.data(), int32_t(tokens.size()))) != 0)
        return fail("the prompt could not be decoded");
    llama_sampler_ptr greedy(llama_sampler_init_greedy());
    llama_token next = llama_sampler_sample(greedy.get(), context.get(), -1);
    char piece[256];
    if (!llama_vocab_is_eog(vocab, next) &&
        llama_token_to_piece(vocab, next, piece, int32_t(sizeof piece), 0, true) < 0)
        return fail("a generated token could not be rendered");
    if (!llama_vocab_is_eog(vocab, next) && llama_decode(context.get(), llama_batch_get_one(&next, 1)) != 0)
        return fail("a generated token could not be decoded");
    return 0;
}

} // namespace

// The model file as a path the library opens without waiting: the file is opened here without
// waiting (a FIFO under a model's name would block open() for good), checked to be a regular
// file, and handed on as /proc/self/fd/N, which opens that same file. Empty with `why` set when it
// is none.
std::string regularModelPath(const char *path, const char **why)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *why = "the model file cannot be opened";
        return std::string();
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        *why = "the model file is not a regular file";
        return std::string();
    }
    // Kept open to the end of the process, for the name to stay valid.
    return "/proc/self/fd/" + std::to_string(fd);
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return fail("usage: tessaro-model-probe MODEL_FILE");
    const char *why = nullptr;
    const std::string model = regularModelPath(argv[1], &why);
    if (model.empty())
        return fail(why);
    try {
        return probe(model.c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "llama.cpp threw: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "llama.cpp threw an unknown exception\n");
    }
    return 1;
}
