#include "pages/script_policy.h"

#include "base/text.h"

namespace kelvrane {

Text WithScriptPolicy(std::string_view html) {
  if (html.starts_with(kScriptPolicy)) {
    return Text(html);
  }
  return TextJoin({kScriptPolicy, html});
}

std::string_view WithoutScriptPolicy(std::string_view html) {
  if (html.starts_with(kScriptPolicy)) {
    html.remove_prefix(kScriptPolicy.size());
  }
  return html;
}

}  // namespace kelvrane
