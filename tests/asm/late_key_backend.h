// Scripted keys that stay out of sight for the first polls, so a test can
// make a key arrive part-way through a command that polls for one.
#pragma once

#include "platform/console.h"

namespace quill::testing {

class LateKeyBackend : public ScriptedBackend {
 public:
  // The queued keys show from poll number hiddenPolls + 1 on; -1 hides them
  // for good.
  void Hide(int hiddenPolls) {
    hidden_ = hiddenPolls;
    polls = 0;
  }
  bool KeyWaiting() override {
    ++polls;
    return hidden_ >= 0 && polls > hidden_ && ScriptedBackend::KeyWaiting();
  }
  int polls = 0;

 private:
  int hidden_ = 0;
};

}  // namespace quill::testing
