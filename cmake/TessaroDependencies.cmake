# llama.cpp (llama + ggml) and ONNX Runtime.
# System packages win when present (find_package(llama CONFIG), pkg-config libonnxruntime); otherwise
# the third_party/ folder that scripts/setup.sh fills is used. Either way the shared objects are
# copied beside the executables (tessaro_copy_runtime_libraries) so that RPATH $ORIGIN finds them.

set(TESSARO_THIRD_PARTY_DIR ${CMAKE_SOURCE_DIR}/third_party CACHE PATH "Folder filled by scripts/setup.sh")
set(_tessaro_setup_hint "Run scripts/setup.sh from the repository root to fetch them.")
set(TESSARO_RUNTIME_LIBRARIES "")

# --- llama.cpp -------------------------------------------------------------------------------
find_package(llama CONFIG QUIET)
if(llama_FOUND AND TARGET llama)
    add_library(tessaro_llama INTERFACE)
    target_link_libraries(tessaro_llama INTERFACE llama)
    message(STATUS "llama.cpp: system package")
else()
    set(_llama_dir ${TESSARO_THIRD_PARTY_DIR}/llama)
    find_path(TESSARO_LLAMA_INCLUDE_DIR llama.h PATHS ${_llama_dir}/include NO_DEFAULT_PATH)
    find_library(TESSARO_LLAMA_LIBRARY NAMES llama.v0.4.0 llama PATHS ${_llama_dir}/lib NO_DEFAULT_PATH)
    find_library(TESSARO_GGML_LIBRARY NAMES ggml.v0.4.0 ggml PATHS ${_llama_dir}/lib NO_DEFAULT_PATH)
    find_library(TESSARO_GGML_BASE_LIBRARY NAMES ggml-base PATHS ${_llama_dir}/lib NO_DEFAULT_PATH)
    if(NOT TESSARO_LLAMA_INCLUDE_DIR OR NOT TESSARO_LLAMA_LIBRARY OR NOT TESSARO_GGML_LIBRARY
       OR NOT TESSARO_GGML_BASE_LIBRARY)
        message(FATAL_ERROR "llama.cpp was not found, neither as a system package nor in "
                            "${_llama_dir}. ${_tessaro_setup_hint}")
    endif()
    add_library(tessaro_llama INTERFACE)
    target_include_directories(tessaro_llama SYSTEM INTERFACE ${TESSARO_LLAMA_INCLUDE_DIR})
    target_link_libraries(tessaro_llama INTERFACE ${TESSARO_LLAMA_LIBRARY} ${TESSARO_GGML_LIBRARY}
                                                  ${TESSARO_GGML_BASE_LIBRARY})
    # The CPU backends are loaded at run time by ggml_backend_load_all, from the executable's folder.
    file(GLOB _llama_shared ${_llama_dir}/lib/*.so*)
    list(APPEND TESSARO_RUNTIME_LIBRARIES ${_llama_shared})
    message(STATUS "llama.cpp: ${_llama_dir}")
endif()

# --- ONNX Runtime ----------------------------------------------------------------------------
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
    pkg_check_modules(ONNXRUNTIME QUIET IMPORTED_TARGET libonnxruntime)
endif()
if(ONNXRUNTIME_FOUND)
    add_library(tessaro_onnxruntime INTERFACE)
    target_link_libraries(tessaro_onnxruntime INTERFACE PkgConfig::ONNXRUNTIME)
    message(STATUS "ONNX Runtime: system package ${ONNXRUNTIME_VERSION}")
else()
    set(_ort_dir ${TESSARO_THIRD_PARTY_DIR}/onnxruntime)
    find_path(TESSARO_ORT_INCLUDE_DIR onnxruntime_c_api.h PATHS ${_ort_dir}/include NO_DEFAULT_PATH)
    find_library(TESSARO_ORT_LIBRARY NAMES onnxruntime PATHS ${_ort_dir}/lib NO_DEFAULT_PATH)
    if(NOT TESSARO_ORT_INCLUDE_DIR OR NOT TESSARO_ORT_LIBRARY)
        message(FATAL_ERROR "ONNX Runtime was not found, neither as a system package (pkg-config "
                            "libonnxruntime) nor in ${_ort_dir}. ${_tessaro_setup_hint}")
    endif()
    add_library(tessaro_onnxruntime INTERFACE)
    target_include_directories(tessaro_onnxruntime SYSTEM INTERFACE ${TESSARO_ORT_INCLUDE_DIR})
    target_link_libraries(tessaro_onnxruntime INTERFACE ${TESSARO_ORT_LIBRARY})
    list(APPEND TESSARO_RUNTIME_LIBRARIES ${_ort_dir}/lib/libonnxruntime.so ${_ort_dir}/lib/libonnxruntime.so.1)
    message(STATUS "ONNX Runtime: ${_ort_dir}")
endif()

# Copies the third-party shared objects into the runtime folder once per configure.
file(MAKE_DIRECTORY ${TESSARO_RUNTIME_DIR})
foreach(_lib IN LISTS TESSARO_RUNTIME_LIBRARIES)
    file(COPY ${_lib} DESTINATION ${TESSARO_RUNTIME_DIR} FOLLOW_SYMLINK_CHAIN)
endforeach()

# --- llama.cpp's Vulkan backend --------------------------------------------------------------
# scripts/setup.sh places it in third_party/llama-vulkan (scripts/build_llama_cuda --vulkan). It goes
# into a runtime folder of its own with the programs that offload to it: ggml_backend_load_all
# loads every backend beside the executable, and a Vulkan device present also takes over large CPU
# batches, so everything in the main runtime folder stays on the CPU alone.
set(TESSARO_VULKAN_BACKEND ${TESSARO_THIRD_PARTY_DIR}/llama-vulkan/lib/libggml-vulkan.so)
set(TESSARO_VULKAN_RUNTIME_DIR ${CMAKE_BINARY_DIR}/vulkan)
set(TESSARO_HAVE_VULKAN_BACKEND OFF)
if(EXISTS ${TESSARO_VULKAN_BACKEND} AND _llama_shared)
    file(MAKE_DIRECTORY ${TESSARO_VULKAN_RUNTIME_DIR})
    foreach(_lib IN LISTS TESSARO_RUNTIME_LIBRARIES ITEMS ${TESSARO_VULKAN_BACKEND})
        file(COPY ${_lib} DESTINATION ${TESSARO_VULKAN_RUNTIME_DIR} FOLLOW_SYMLINK_CHAIN)
    endforeach()
    set(TESSARO_HAVE_VULKAN_BACKEND ON)
    message(STATUS "llama.cpp Vulkan backend: ${TESSARO_VULKAN_BACKEND}")
endif()

# Builds `target` into the Vulkan runtime folder, beside the Vulkan backend.
function(tessaro_beside_vulkan_backend target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TESSARO_VULKAN_RUNTIME_DIR})
endfunction()
