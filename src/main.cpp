/*
 * Answers the command line, or opens the terminal and hands it to the console, the signal handlers
 * and the plain output before StartUp and MainLoop run. StartUp needs that order: it writes lines
 * and may wait for a key at once.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <system_error>

#include "core/main_loop.h"
#include "external/startup.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace {

// The start-up lines go to the terminal itself, whatever stdout is.
void WriteToFd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      // A write may take only part: of 10 bytes with 4 taken, 6 go round again.
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      // Only an interrupted write is retried; after any other failure the rest is dropped
      // silently.
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    // Exactly one word counts, so "--help x" ends in the usage line and code 2.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("Codequill %s\n", QUILL_VERSION);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::printf(
          "Usage: quill\n"
          "Starts the Codequill assembler editor in the current directory, which must hold\n"
          "quill.cfg. F1 in the editor lists the help file; Alt+X exits.\n");
      return 0;
    }
    std::fprintf(stderr, "usage: quill [--help | --version]\n");
    return 2;
  }

  // Outside the try block, because the console is given its address and uses it afterwards.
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

  try {
    quill::StartUp();
    quill::MainLoop();
  } catch (const std::exception& e) {
    // The terminal back first, so that the line can be read; WorkFile stays.
    term->Suspend();
    std::fprintf(stderr, "quill: %s\n", e.what());
    return 1;
  }
}
