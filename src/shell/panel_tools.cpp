/*
 * Gives the preview file's path and its bytes; writing the file is left to the caller.
 */
#include "shell/panel_tools.h"

#include "base/data_folders.h"
#include "base/text.h"
#include "pages/script_policy.h"

namespace kelvrane::shell {

Text PreviewPath() {
  return TextJoin({WindowsFolder(), "\\temp_qvbo.html"});
}

Bytes AsPreviewFile(std::string_view description) {
  // The policy stands first so that it is parsed before the description's markup.
  return Bytes(TextJoin(
      {kScriptPolicy, "<div style=\"width:790px;margin:0 auto;\">", description, "</div>"}));
}

}  // namespace kelvrane::shell
