// Paths that the user picks in a dialog, taken only when the jobs can name them: the jobs
// name files in GBK, and a path with a character outside GBK (an emoji, above all) would come
// back with "?" in its place and make every write below it fail.
#pragma once

#include <QString>
#include <optional>

#include "base/types.h"

namespace kelvrane::shell {

// The path in GBK when every character of it has a GBK form; nothing otherwise.
std::optional<Text> GbkPath(const QString& path);

// What the user is told when a folder / a file to read / a file to save that they picked cannot
// be used (GBK).
Text FolderRefusal(const QString& path);
Text FileRefusal(const QString& path);
Text SaveFileRefusal(const QString& path);

// The path the user picked, in GBK. Empty when nothing was picked, or when GBK cannot name it
// (it would come back with "?" in it): then the user is first told why, by `refusal` (one of
// the three above).
Text PickedPath(const QString& chosen, Text (*refusal)(const QString&));

}  // namespace kelvrane::shell
