#pragma once

#include <QString>

namespace tessaro {

// Model files may ship with a scrambled header, so that a plain GGUF tool does not pick them up.
// Whoever packages a model file must use this same key: XOR each of the first kScrambledHeaderBytes
// (64) bytes of the GGUF file with kModelHeaderXorKey (0x5A), leave every later byte as it is, and
// ship the result as "tessaro.dat". The step is its own inverse: applied again it restores the file.
constexpr unsigned char kModelHeaderXorKey = 0x5A;
constexpr int kScrambledHeaderBytes = 64;

// Finds the models folder and the translation model file in it. Nothing is cached: every call
// looks at the file system again.
class ModelLocator {
public:
    // The "models" folder beside the executable when it holds the OCR detector, "tessaro.dat" or any
    // "*.gguf"; otherwise the first existing folder of "../../../models", "../../models" (relative to
    // the executable's folder, by canonical path) and "models"; the default "models" folder when
    // none exists.
    static QString modelsDirectory();
    // The same, for an executable in `applicationDirectory`.
    static QString modelsDirectory(const QString &applicationDirectory);

    // The model file to load from modelsDirectory(): a preferred name, else a Q4_K_M, Q6_K or Q8_0
    // GGUF in listing order, else any GGUF, else the path of "tessaro.dat", which then does not exist.
    static QString modelFilePath();
    // The same, for the given models folder.
    static QString modelFilePath(const QString &modelsDirectory);
};

// Writes a loadable copy of a header-scrambled model into the temporary folder and returns its path
// ("tessaro_model_<uuid>.gguf"); the caller owns the copy and deletes it. Empty when the file is
// already plain GGUF, cannot be read, is shorter than the header, is not scrambled with our key, or
// the copy cannot be written (a partly written copy is then removed). A read error during the copy
// ends it early; the shortened copy then fails in the loader.
QString unscrambleModelHeader(const QString &path);

} // namespace tessaro
