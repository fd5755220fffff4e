#include <cstdio>
#include <cstring>

#include "core/main_loop.h"
#include "external/startup.h"

int main(int argc, char** argv) {
  if (argc > 1) {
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
  quill::StartUp();
  quill::MainLoop();
}
