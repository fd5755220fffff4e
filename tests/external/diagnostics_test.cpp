// The diagnostic readers against output that nasm, yasm, fasm, GNU as and ld
// really printed (captured here; only the workspace's directory renamed).
#include "external/diagnostics.h"

#include <gtest/gtest.h>

#include <random>

namespace quill::testing {
namespace {

// file|line|kind|text|D (D: the document's)
std::string Show(const Diagnostic& d) {
  // Flattening a diagnostic to one string lets a case list plain literals and a mismatch print
  // whole. A missing file is empty and a missing line is 0, so an error without a place reads
  // "|0|error|text".
  return d.file + "|" + std::to_string(d.line) + "|" + d.kind + "|" + d.text +
         (d.belongsToDocument ? "|D" : "");
}

// Each case gives ReadDiagnostics one output, the document's full path and the directory the tool
// ran in, then compares the whole list in order, so a dropped, extra or misplaced diagnostic
// fails.
TEST(Diagnostics, RealToolOutput) {
  const std::string ws = "/ws/my ws/";  // a blank in the path
  struct Case {
    const char* what;
    // Relative names in the output are resolved against this: "../newasm.as~" printed by a run in
    // ws + "src" is the document.
    std::string runDir;
    std::string output;
    // In Show's form and in output order. Lines that only give context, such as "in function
    // `_start':" or fasm's banner, have no entry here.
    std::vector<std::string> expected;
  };
  // The table fixes these rules: "Error" and "Warning" come back in lower case, macro lines become
  // notes, ld's lines without a kind word count as errors, and a name is returned as printed even
  // when it is marked as the document's. In the fasm macro case the places are [6], [4] and the
  // macro's own [2]; 6 is expected, the line that used the macro. A line number too large for an
  // int, 99999999999, is held at 2147483647.
  const Case cases[] = {
      {"nasm, full name, macro line, warnings",
       ws,
       "/ws/my ws/newasm.as~:6: error: symbol `nxt' not defined\n"
       "/ws/my ws/newasm.as~:7: error: symbol `nosuch' not defined\n"
       "/ws/my ws/newasm.as~:3: ... from macro `twice' defined here\n"
       "/ws/my ws/newasm.as~:8: warning: byte data exceeds bounds [-w+number-overflow]\n",
       {"/ws/my ws/newasm.as~|6|error|symbol `nxt' not defined|D",
        "/ws/my ws/newasm.as~|7|error|symbol `nosuch' not defined|D",
        "/ws/my ws/newasm.as~|3|note|... from macro `twice' defined here|D",
        "/ws/my ws/newasm.as~|8|warning|byte data exceeds bounds [-w+number-overflow]|D"}},
      {"nasm, relative name, and an included file's error",
       ws,
       "src/defs.inc:1: error: parser: instruction expected\n"
       "newasm.as~:6: error: symbol `nxt' not defined\n",
       {"src/defs.inc|1|error|parser: instruction expected",
        "newasm.as~|6|error|symbol `nxt' not defined|D"}},
      {"nasm -Xvc and yasm -X vc, ./ name, CR LF",
       ws,
       "./newasm.as~(6) : error: symbol `nxt' not defined\r\n"
       "./newasm.as~(3) : ... from macro `twice' defined here\r\n"
       "./newasm.as~(8) : warning: byte data exceeds bounds [-w+number-overflow]\r\n",
       {"./newasm.as~|6|error|symbol `nxt' not defined|D",
        "./newasm.as~|3|note|... from macro `twice' defined here|D",
        "./newasm.as~|8|warning|byte data exceeds bounds [-w+number-overflow]|D"}},
      {"nasm fatal without a line",
       ws,
       "nasm: fatal: unable to open input file `./nonexist.asm' No such file or directory\n",
       {"|0|fatal|unable to open input file `./nonexist.asm' No such file or directory"}},
      {"yasm: its reminder line is dropped",
       ws,
       "newasm.as~:6: error: undefined symbol `nxt' (first use)\n"
       "newasm.as~:6: error:  (Each undefined symbol is reported only once.)\n"
       "newasm.as~:9: error: expression or string expected\n",
       {"newasm.as~|6|error|undefined symbol `nxt' (first use)|D",
        "newasm.as~|9|error|expression or string expected|D"}},
      {"fasm, inside a macro: the line that used it",
       ws,
       "flat assembler  version 1.73.30  (16384 kilobytes memory)\n"
       "newasm.as~ [6]:\n"
       "  twice 3\n"
       "newasm.as~ [4] twice [2]:\n"
       "  bogus ebx\n"
       "processed: bogus ebx\n"
       "error: illegal instruction.\n",
       {"newasm.as~|6|error|illegal instruction.|D"}},
      {"fasm, an included file, and no file at all",
       ws,
       "./inc.inc [1]:\n  bogus eax\nprocessed: bogus eax\nerror: illegal instruction.\n"
       "error: source file not found.\n",
       {"./inc.inc|1|error|illegal instruction.", "|0|error|source file not found."}},
      {"GNU as, from another directory",
       ws + "src",
       "../newasm.as~: Assembler messages:\n"
       "../newasm.as~:3: Error: number of operands mismatch for `mov'\n"
       "../newasm.as~:4: Warning: value 0x12345 truncated to 0x2345\n",
       {"../newasm.as~|3|error|number of operands mismatch for `mov'|D",
        "../newasm.as~|4|warning|value 0x12345 truncated to 0x2345|D"}},
      {"ld with line information",
       ws,
       "ld: src/u.o: in function `_start':\n"
       "/ws/my ws/newasm.as~:4: undefined reference to `ext_fn'\n",
       {"/ws/my ws/newasm.as~|4|error|undefined reference to `ext_fn'|D"}},
      {"ld without line information, and ld's own errors",
       ws,
       "ld: src/v.o: in function `_start':\n"
       "newasm.as~:(.text+0x1): undefined reference to `ext_fn'\n"
       "u.asm:(.text+0x0): multiple definition of `_start'; d.o:d.asm:(.text+0x0): first defined "
       "here\n"
       "ld: cannot find nonexist.o: No such file or directory\n"
       "ld: warning: cannot find entry symbol _start; defaulting to 0000000000401000\n",
       {"newasm.as~|0|error|undefined reference to `ext_fn'|D",
        "u.asm|0|error|multiple definition of `_start'; d.o:d.asm:(.text+0x0): first defined here",
        "|0|error|cannot find nonexist.o: No such file or directory",
        "|0|warning|cannot find entry symbol _start; defaulting to 0000000000401000"}},
      {"a name that only looks like the document's",
       ws,
       "src/newasm.as~:2: error: x\n/ws/newasm.as~:3: error: y\n/ws/my ws/../my ws/./newasm.as~:4: "
       "error: z\n",
       {"src/newasm.as~|2|error|x", "/ws/newasm.as~|3|error|y",
        "/ws/my ws/../my ws/./newasm.as~|4|error|z|D"}},
      {"nothing to read",
       ws,
       "usage: quill-asm [nasm options...] SOURCE OBJECT\nHello\n\n:5:\nx:99999999999: error: "
       "big\n",
       {"x|2147483647|error|big"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> got;
    // The full path is needed because the base name proves nothing: "src/newasm.as~" stays
    // unmarked, while "/ws/my ws/../my ws/./newasm.as~" is marked although it is spelt
    // differently.
    for (const auto& d : ReadDiagnostics(c.output, {ws + "newasm.as~", c.runDir}))
      got.push_back(Show(d));
    EXPECT_EQ(got, c.expected);
  }
}

// Cut-off and garbled output: whatever comes back is well formed.
TEST(Diagnostics, AnyBytesGiveWellFormedResults) {
  // Holds lines in several tools' forms, so that the cuts below fall inside names, numbers,
  // brackets and kind words.
  const std::string sample =
      "a b/x.asm:6: error: e\nx.asm(7) : warning: w\nf [3] m [1]:\nerror: f\n"
      "ld: o.o: in function `f':\nx.asm:(.text+0x1): undefined\nnasm: fatal: n\n";
  std::vector<std::string> inputs;
  // The bound is <= so that the whole sample is tried as well as the empty string.
  for (size_t n = 0; n <= sample.size(); ++n) inputs.push_back(sample.substr(0, n));
  // The fixed seed gives the same strings on every run, so a failure can be repeated.
  std::mt19937 rng(13);
  // Brackets, colons, digits and the letters of the kind words make near misses of real lines
  // likely; the escape and 0xff bytes add what plain text does not have.
  const std::string alphabet = ":()[] .\n\r0123456789errorwarningfatalnote/ld\x1b\xff";
  for (int i = 0; i < 3000; ++i) {
    std::string s(rng() % 64, ' ');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    inputs.push_back(s);
  }
  for (const auto& in : inputs) {
    for (const auto& d : ReadDiagnostics(in, {"/w/x.asm", "/w"})) {
      EXPECT_GE(d.line, 0) << in;
      EXPECT_TRUE(d.kind == "error" || d.kind == "fatal" || d.kind == "warning" || d.kind == "note")
          << in;
      EXPECT_EQ(d.file.find('\n'), std::string::npos) << in;
      // An implication: a diagnostic marked as the document's must carry a file name, since an
      // empty name cannot match the document.
      EXPECT_TRUE(!d.belongsToDocument || !d.file.empty()) << in;
    }
  }
}

TEST(Diagnostics, NormalPath) {
  // In "a/../../b" the first ".." cancels a and the second has nothing left to cancel, so it is
  // kept; at the root, as in "/../a", it is dropped. "./" leaves "." and not an empty string.
  const std::pair<const char*, const char*> cases[] = {
      {"/a/./b//c", "/a/b/c"}, {"/a/b/../c", "/a/c"}, {"/../a", "/a"},
      {"a/../../b", "../b"},   {"./", "."},           {"/", "/"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalPath(in), out) << in;
}

}  // namespace
}  // namespace quill::testing
