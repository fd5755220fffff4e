// The key decoder on any bytes in any pieces at any times. Each piece is a
// header byte (its length in the low bits, the time that passes before it
// in the high ones) and that many bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"
#include "support/fuzz_editor.h"

using namespace quill;
using quill::fuzz::Fail;

namespace {

bool Same(const KeyEvent& a, const KeyEvent& b) {
  return a.extended == b.extended && a.code == b.code && a.ctrl == b.ctrl &&
         a.unmappable == b.unmappable;
}

void TakeAll(KeyDecoder& d, std::vector<KeyEvent>& out) {
  while (d.HasKey()) {
    const auto peeked = d.Peek();
    const auto k = d.Next();
    if (!peeked || !k || !Same(*peeked, *k)) Fail("Peek differs from Next");
    out.push_back(*k);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int64_t kSteps[] = {0, 1, KeyDecoder::kEscTimeoutMs, KeyDecoder::kSequenceTimeoutMs};
  KeyDecoder timed, together, whole;
  std::vector<KeyEvent> timedKeys, togetherKeys, wholeKeys;
  std::string all;
  int64_t now = 1000;
  size_t i = 0;
  while (i < size) {
    const uint8_t header = data[i++];
    const size_t len = std::min<size_t>(header & 0x1F, size - i);
    now += kSteps[header >> 6];
    const std::string_view piece(reinterpret_cast<const char*>(data + i), len);
    i += len;
    all.append(piece);
    if (timed.NextDeadline() >= 0 && timed.NextDeadline() <= now) timed.Tick(now);
    timed.Feed(piece, now);
    TakeAll(timed, timedKeys);
    // With no time between them, pieces decode as the bytes would at once.
    together.Feed(piece, 0);
    TakeAll(together, togetherKeys);
    const int64_t deadline = timed.NextDeadline();
    if (deadline >= 0 && (deadline < now || deadline > now + KeyDecoder::kSequenceTimeoutMs))
      Fail("deadline outside the timeouts");
  }
  whole.Feed(all, 0);
  TakeAll(whole, wholeKeys);
  // Once every timeout has run out nothing may stay pending.
  for (KeyDecoder* d : {&timed, &together, &whole}) {
    d->Tick(now + 100000);
    if (d->NextDeadline() != -1) Fail("bytes pending after every timeout");
  }
  TakeAll(timed, timedKeys);
  TakeAll(together, togetherKeys);
  TakeAll(whole, wholeKeys);
  if (togetherKeys.size() != wholeKeys.size()) Fail("pieces and whole give different keys");
  for (size_t k = 0; k < wholeKeys.size(); ++k)
    if (!Same(togetherKeys[k], wholeKeys[k])) Fail("pieces and whole give different keys");
  if (timedKeys.size() > all.size() || wholeKeys.size() > all.size()) Fail("more keys than bytes");
  return 0;
}
