// The reader's block and buffer paths against the byte-at-a-time rules, on
// any bytes. The first three bytes choose the parameters, the rest is the
// file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/document.h"
#include "core/line_index.h"
#include "platform/files.h"
#include "platform/plain_reader.h"
#include "support/fuzz_editor.h"

using namespace quill;
using quill::fuzz::Fail;
using quill::testing::PlainReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t maxes[] = {0, 1, 63, 64, 80, 255, 256};
  const size_t max = maxes[data[0] % 7];
  const int64_t n = data[1];
  const std::string b(reinterpret_cast<const char*>(data + 3), size - 3);
  const size_t seekTo = b.empty() ? 0 : (size_t{data[2]} * 131) % (b.size() + 1);
  const std::string in = fuzz::FuzzDir() + "in", out = fuzz::FuzzDir() + "out";
  fuzz::WriteBytes(in, b);
  ResetEditorState();

  {  // every line, then the count
    TextReader r;
    if (!r.Open(in)) Fail("open");
    PlainReader p{b};
    while (!p.Eof()) {
      if (r.Eof()) Fail("Eof early");
      if (r.ReadLine(max) != p.ReadLine(max)) Fail("ReadLine");
      if (r.Tell() != static_cast<int64_t>(p.pos)) Fail("Tell after ReadLine");
    }
    if (!r.Eof()) Fail("Eof late");
    r.Seek(0);
    PlainReader whole{b};
    const int64_t lines = whole.SkipLines(INT64_MAX);
    CountLines(r);
    if (ed.LineCount != (lines == 0 ? 1 : lines)) Fail("CountLines");
    if (r.Tell() != static_cast<int64_t>(whole.pos)) Fail("Tell after CountLines");
  }
  {  // skips and copies from a jump into the middle, a CR LF split included
    TextReader r;
    TextWriter w;
    if (!r.Open(in) || !w.Create(out)) Fail("open");
    PlainReader p{b};
    r.Seek(static_cast<int64_t>(seekTo));
    p.pos = seekTo;
    if (r.SkipLines(n / 4) != p.SkipLines(n / 4)) Fail("SkipLines");
    if (r.GetLineChar() != p.GetLineChar()) Fail("GetLineChar");
    std::string expected;
    r.CopyLines(w, n, 255);
    for (int64_t i = 0; i < n; ++i) expected += p.ReadLine(255) + "\r\n";
    r.CopyRest(w, max < 80 ? 80 : max);
    while (!p.Eof()) expected += p.ReadLine(max < 80 ? 80 : max) + "\r\n";
    if (r.Tell() != static_cast<int64_t>(p.pos)) Fail("Tell after CopyRest");
    w.Close();
    if (fuzz::ReadBytes(out) != expected) Fail("CopyLines/CopyRest");
  }
  {  // a line reached through the line index, after a farther one built it
    TextReader r;
    if (!r.Open(in)) Fail("open");
    for (const LineNo line : {static_cast<LineNo>(n * 3 + 1), static_cast<LineNo>(n + 1)}) {
      SeekLine(r, line);
      PlainReader p{b};
      p.SkipLines(line - 1);
      if (r.Tell() != static_cast<int64_t>(p.pos)) Fail("SeekLine");
    }
  }
  return 0;
}
