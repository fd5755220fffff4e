/*
 * Prepares a workspace in two stages: choosing the tools its configuration will name, then writing
 * that configuration beside copies of the shipped database and help. ToolChoice links the two,
 * since its tasm flag sets the dialect and decides whether the text explains typed arguments. The
 * writing stage checks every name for a clash before it creates the first file, and takes back the
 * files already made when a later one fails, so that a failed run does not block the next.
 */
#include "external/init.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace quill {

namespace {

constexpr size_t kValueMax = 255;  // a configuration line is read cut to this

// A value that the configuration reader would take back unchanged.
bool FitsOneLine(std::string_view v) {
  // A line break inside the value would end it early and leave the rest as commentary. An empty
  // value passes, so callers that need one test for it themselves.
  return v.size() <= kValueMax && v.find_first_of("\r\n\x1a") == std::string_view::npos;
}

// stat follows links, so a link to a program counts. The regular file test is needed because a
// directory can also grant X_OK.
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool OnPath(const std::string& name, const std::string& path) {
  size_t start = 0;
  for (;;) {
    size_t end = path.find(':', start);
    // With "/usr/bin:/bin" the first pass takes 8 characters from 0, the second everything from 9
    // on. The last entry has no colon after it and is still tried before the search gives up.
    std::string dir = path.substr(start, end == std::string::npos ? end : end - start);
    // An empty entry is the current directory; a workspace must not depend
    // on where it happens to be run from, so it does not count.
    if (!dir.empty() && IsExecutableFile(dir + (dir.back() == '/' ? "" : "/") + name)) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

// write may take only part of the bytes, so the loop goes on with what is left and retries after a
// signal. On failure errno holds the reason, which is why a write of 0 bytes sets one.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      if (n == 0) errno = EIO;
      return false;
    }
  }
  return true;
}

// Created exclusively: an entry that appeared since the check, a link
// included, is left alone.
bool WriteNewFile(const std::string& path, std::string_view bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
  // Saved here because close and unlink may overwrite errno, and the caller prints it.
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    // Reached only after the exclusive open succeeded, so the partial file removed is the one
    // created here.
    unlink(path.c_str());
    errno = err;
  }
  return ok;
}

}  // namespace

ToolChoice ChooseTools(const std::string& path, const std::string& selfDir,
                       const std::string& extraDir) {
  const char* const wrappers[] = {"quill-asm", "quill-link", "quill-debug"};
  // All three wrappers must come from the same lookup: one that is missing, or whose path would
  // not fit a value line, yields an empty choice with tasm false.
  auto pick = [&](auto found) -> ToolChoice {
    std::string v[3];
    for (int i = 0; i < 3; ++i) {
      v[i] = found(std::string(wrappers[i]));
      if (v[i].empty() || !FitsOneLine(v[i])) return {};
    }
    return {true, v[0], v[1], v[2]};
  };
  ToolChoice c = pick([&](const std::string& n) { return OnPath(n, path) ? n : std::string(); });
  // The first complete set wins, with selfDir tried before extraDir; an empty directory name is
  // skipped.
  for (const std::string& dir : {selfDir, extraDir}) {
    if (c.tasm || dir.empty()) continue;
    c = pick([&](const std::string& n) {
      std::string p = dir + (dir.back() == '/' ? "" : "/") + n;
      return IsExecutableFile(p) ? p : std::string();
    });
  }
  if (!c.tasm) c = {false, "nasm", "ld", "gdb"};
  return c;
}

std::string InitConfigText(const std::string& workDir, const ToolChoice& tools) {
  std::string_view given = workDir;
  // "/home/u/" becomes "/home/u", while "/" alone keeps its slash.
  if (given.size() > 1 && given.back() == '/') given.remove_suffix(1);
  // A relative "." means the same here and survives what the reader cannot.
  const std::string dir(given.empty() || !FitsOneLine(given) ? std::string_view(".") : given);
  std::string t =
      "Codequill configuration, written by \"quill --init\". The editor reads it\n"
      "from the directory it starts in.\n"
      "\n"
      "Every setting is a header line in square brackets followed by exactly one\n"
      "value line, taken as it stands: no blanks are trimmed and case counts. The\n"
      "header must be alone on its line, in upper case, with no blanks around it.\n"
      "Every other line, like this one, is commentary and is ignored.\n"
      "\n"
      "Source dialect. \"Tasm\" makes the tool runs add the file names themselves\n"
      "(the document and the object file); any other value passes only what you\n"
      "type at the prompt. The EdType item of the Options menu switches it while\n"
      "the editor runs.\n"
      "[TYPE]\n";
  t += tools.tasm ? "Tasm\n" : "Norm\n";
  t += "\n"
       "Working directory: where Load, Save and the file picker look for sources,\n"
       "and where the object file and the program are built.\n"
       "[WORKDIR]\n" +
       dir +
       "\n"
       "\n"
       "Instruction set database: one name per line (at most 10 characters); the\n"
       "names are painted green in the text. The editor does not start without it.\n"
       "[INSDTB]\n"
       "x86.ins\n"
       "\n"
       "Assembler (Alt+T), linker (Alt+I) and debugger (Alt+D). They are read\n"
       "again at every run, so a change here counts at once. A path holding a \"/\"\n"
       "is used as it stands, a bare name is looked up on PATH. An empty value\n"
       "line runs nothing.\n";
  if (!tools.tasm) {
    // Headers named in this commentary always share their line with other words, so a reader that
    // compares whole lines does not take them for the real ones.
    t += "The Codequill wrappers (quill-asm, quill-link, quill-debug) were not\n"
         "found, so the tools run with what you type at their prompts, e.g.\n"
         "  ASM: -f elf64 -o prog.obj prog.asm    LINK: -o prog.exe prog.obj\n"
         "  DEBUG: prog.exe\n"
         "Install them and set [TYPE] to Tasm to have the file names added.\n";
  }
  t += "[ASM]\n" + tools.asmTool + "\n[LINK]\n" + tools.linkTool + "\n[DEBUG]\n" + tools.debugTool +
       "\n";
  return t;
}

int InitWorkspace(const std::string& dir, const ToolChoice& tools, std::string& out,
                  std::string& err) {
  struct Item {
    const char* name;
    std::string text;
  };
  const Item items[] = {{"quill.cfg", InitConfigText(dir, tools)},
                        {"x86.ins", std::string(kShippedDatabase)},
                        {"quidoc.hlp", std::string(kShippedHelp)}};
  // The loop runs on after a clash, so that one run lists all the files in the way.
  bool clash = false;
  for (const Item& it : items) {
    struct stat st {};
    // lstat: a dangling link is an entry too, and is not followed.
    if (lstat((dir + it.name).c_str(), &st) == 0) {
      err += std::string("quill: ") + it.name + " exists; not overwritten\n";
      clash = true;
    }
  }
  if (clash) {
    err += "quill: nothing written\n";
    return 1;
  }
  std::vector<std::string> made;
  for (const Item& it : items) {
    const std::string path = dir + it.name;
    if (!WriteNewFile(path, it.text)) {
      // The message is built before the unlink calls below, which could change errno.
      err += "quill: cannot write " + path + ": " + std::strerror(errno) + "\n";
      // All or nothing, so that a second --init after the fault is mended
      // does not stop at the files of the first.
      for (const std::string& p : made) unlink(p.c_str());
      return 1;
    }
    // Only finished files are listed; WriteNewFile has already removed one that failed halfway.
    made.push_back(path);
  }
  out += "Wrote quill.cfg, x86.ins and quidoc.hlp in " + dir + "\n";
  out += tools.tasm
             ? "Tools: " + tools.asmTool + ", " + tools.linkTool + ", " + tools.debugTool + "\n"
             : "Tools: nasm, ld and gdb with the arguments you type (no quill-asm found)\n";
  out += "Start the editor here with: quill\n";
  return 0;
}

}  // namespace quill
