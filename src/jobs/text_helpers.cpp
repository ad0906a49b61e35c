/*
 * Formats a moment as text and strips the description box by a read and a write through
 * WindowState.
 */
#include "jobs/text_helpers.h"

#include <cstdio>

#include "pages/hyperlinks.h"

namespace kelvrane {

Text DateTimeText(const Moment& moment) {
  // Six values of at most 11 characters, five separators and the terminator need 72 bytes.
  char text[96];
  std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d", moment.year, moment.month, moment.day,
                moment.hour, moment.minute, moment.second);
  return text;
}

void RemoveHyperlinks(WindowState& state) {
  const Text description = state.GetText(TextControl::编辑框5);
  state.SetText(TextControl::编辑框5, RemoveHyperlinksFromText(description));
}

}  // namespace kelvrane
