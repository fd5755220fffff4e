/*
 * Turns the command line into either a short text job or an editor session. Any argument ends in a
 * return before a terminal is opened: --version and --help print, --init hands the current
 * directory to InitWorkspace, and anything else gives the usage line and status 2. Without
 * arguments the terminal backend comes first, because the console, the signal handlers and the
 * plain output are all given it, and only then StartUp and MainLoop.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "app/main_loop.h"
#include "external/init.h"
#include "external/startup.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "ui/help.h"

namespace {

// The start-up lines go to the terminal itself, whatever stdout is.
void WriteToFd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take only part of the bytes, so the loop goes on with the rest; an interrupted
    // call is tried again, any other failure drops what is left.
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

// The directory of the running program, for the wrappers installed beside it.
std::string SelfDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<size_t>(n));
  // The slash stays on: /usr/bin/quill gives /usr/bin/.
  return path.substr(0, path.rfind('/') + 1);
}

int Init() {
  // With a null buffer getcwd allocates the result with malloc, hence free as the deleter.
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (!cwd) {
    std::fprintf(stderr, "quill: cannot read the current directory: %s\n", std::strerror(errno));
    return 1;
  }
  std::string dir = cwd.get();
  if (dir.back() != '/') dir += '/';
  const char* path = std::getenv("PATH");
  std::string out, err;
  int rc = quill::InitWorkspace(
      dir, quill::ChooseTools(path ? path : "", SelfDir(), QUILL_SOURCE_TOOLS), out, err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("Codequill %s\n", QUILL_VERSION);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::printf(
          "Usage: quill [--init | --help | --version]\n"
          "Starts the Codequill assembler editor in the current directory, which must hold\n"
          "quill.cfg. F1 in the editor lists the help file; Alt+X exits.\n"
          "  --init     write a ready quill.cfg, x86.ins and quidoc.hlp here (never over\n"
          "             existing files), so that quill then starts in this directory\n"
          "  --help     this text\n"
          "  --version  the version\n"
          "See also: man quill\n");
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--init") == 0) return Init();
    std::fprintf(stderr, "usage: quill [--init | --help | --version]\n");
    return 2;
  }

  // The optional lets the constructor throw inside the try while the object lives on to the end of
  // main, as the console is given a pointer to it.
  std::optional<quill::TerminalBackend> term;
  try {
    term.emplace();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "quill: needs a terminal: %s\n", e.what());
    return 1;
  }
  quill::Con().SetBackend(&*term);
  quill::InstallSignalHandlers(*term);
  const int fd = term->fd();
  quill::SetPlainOutput([fd](std::string_view bytes) { WriteToFd(fd, bytes); });
  quill::SetSharedHelpFile(QUILL_DATA_DIR "/quidoc.hlp");

  try {
    // MainLoop never returns, so the try is left only by an exception or by the process ending.
    quill::StartUp();
    quill::MainLoop();
  } catch (const std::exception& e) {
    // The terminal back first, so that the line can be read; WorkFile stays.
    term->Suspend();
    std::fprintf(stderr, "quill: %s\n", e.what());
    return 1;
  }
}
