#include "cli/console_view.h"

#include <cstdio>
#include <string>

#include "base/codepage.h"

namespace kelvrane::cli {

namespace {

void Write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

void Show(const StateChange& change) {
  switch (change.what) {
    case Changed::Text:
      if (change.isAppend &&
          (change.text == TextControl::编辑框3 || change.text == TextControl::编辑框1)) {
        Write(stdout, GbkToUtf8(change.appended));
      } else if (!change.isAppend && change.text == TextControl::透明标签4 &&
                 !change.value.empty()) {
        Write(stderr, GbkToUtf8(change.value) + "\n");
      }
      break;
    case Changed::Progress:
      Write(stderr, "进度：" + std::to_string(change.progress) + "\n");
      break;
    case Changed::Tick:
    case Changed::ButtonEnabled:
      break;
  }
}

}  // namespace

void AttachConsoleView(WindowState& state) {
  state.AddListener(Show);
}

}  // namespace kelvrane::cli
