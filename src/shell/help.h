// The help page the program carries.
#pragma once

#include <vector>

#include "base/types.h"

namespace kelvrane::shell {

// The help page as carried in the program (UTF-8 HTML), with the program's version.
Bytes HelpContent();

struct HelpPicture {
  Text name;  // the file name the page uses, beside the page
  Bytes content;
};
// The pictures of the page's walk-through (PNG), made from the program itself.
std::vector<HelpPicture> HelpPictures();
// The data folder's "qvbo_help.html".
Text HelpPath();
// Writes the help page and its pictures when the page is missing (never replaces one) and
// opens it.
void OpenHelp();

}  // namespace kelvrane::shell
