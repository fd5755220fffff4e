// What the fuzz targets share: a private StartDir made once per process, an
// editor reset for every input, with the memory console and keys enough for
// any error that waits for one.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/editor_state.h"
#include "platform/console.h"

namespace quill::fuzz {

inline const std::string& FuzzDir() {
  static const std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillfuzz.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    std::string d = tmpl + "/";
    // Gone at a normal exit, so that runs do not pile them up.
    static struct Remover {
      std::string path;
      ~Remover() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
      }
    } remover{d};
    return d;
  }();
  return dir;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A fresh editor for one input. The backend is the caller's, new per input,
// so that its record of screens does not grow.
inline void FreshEditor(ScriptedBackend& keys) {
  ResetEditorState();
  Con().Reset();
  Con().SetBackend(&keys);
  Con().timeOfDay = [] { return std::pair<int, int>{9, 5}; };
  ed.StartDir = FuzzDir();
  ed.WorkDir = FuzzDir();
  ed.WorkFilePath = FuzzDir() + "newasm.as~";
  keys.PushText("kkkk");
}

// A broken property: the input is kept by the fuzzer as a crash.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

}  // namespace quill::fuzz
