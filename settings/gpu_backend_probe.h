#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tessaro {

// What the application folder offers for GPU offload, judged by file names alone: nothing is
// loaded and no setting is changed. Runs synchronously; a missing or unreadable folder simply
// finds nothing.
struct GpuProbeResult {
    bool cudaHint = false;    // a CUDA backend or CUDA runtime library was seen
    bool vulkanHint = false;  // the Vulkan backend or the Vulkan loader was seen
    bool hipHint = false;     // the HIP backend or the HIP runtime was seen
    bool backendFound = false;
    uint32_t suggestedLayers = 0;  // 99 with a backend, else 0
    QStringList foundFiles;        // in the order found, each name once
    QString summary;               // one line for the status panel
    QString details;               // several lines for the settings dialog
};

class GpuBackendProbe {
public:
    // `folder` empty means the program's library folder (libraryFolder of the executable's folder).
    static GpuProbeResult probe(const QString &folder = QString());
    // Where the program's llama.cpp and ggml libraries lie, and so where a GPU backend belongs:
    // "../lib/tessaro" from `applicationFolder` for an installed program (bin/tessaro under a
    // prefix), else `applicationFolder` itself (a build tree, or a program unpacked as one folder).
    static QString libraryFolder(const QString &applicationFolder);
};

}  // namespace tessaro
