// quill --init: a ready workspace in the current directory.
#pragma once

#include <string>
#include <string_view>

namespace quill {

// The shipped database and help file, compiled into the program so that
// --init works wherever the binary is, installed or not.
extern const std::string_view kShippedDatabase;
extern const std::string_view kShippedHelp;

// What the tool sections of a new quill.cfg name.
struct ToolChoice {
  bool tasm = false;  // the wrappers, which take the file names the editor adds
  std::string asmTool, linkTool, debugTool;
};

// The wrappers when they can be found (bare names when on PATH, so that the
// configuration survives a reinstall elsewhere; else beside the running
// program or in extraDir), otherwise nasm, ld and gdb taking typed arguments.
ToolChoice ChooseTools(const std::string& path, const std::string& selfDir,
                       const std::string& extraDir);

// The text of quill.cfg for a workspace in workDir.
std::string InitConfigText(const std::string& workDir, const ToolChoice& tools);

// Writes quill.cfg, x86.ins and quidoc.hlp into dir (ending in "/") unless
// any of them exists. Lines for the user go to out, failures to err; the
// result is the exit code.
int InitWorkspace(const std::string& dir, const ToolChoice& tools, std::string& out,
                  std::string& err);

}  // namespace quill
