#include "jobs/harvest_steps.h"

#include "base/codepage.h"
#include "base/convert.h"
#include "base/files.h"
#include "base/text.h"
#include "web/pattern.h"

namespace kelvrane {

namespace {

// Tested in this order; the first one an address holds is its kind.
constexpr std::string_view kPictureKinds[] = {".jpg", ".gif", ".png"};

}  // namespace

TextList FindAllMatchTexts(std::string_view expression, std::string_view text) {
  Pattern pattern;
  TextList found;
  if (!PatternCompile(pattern, expression))
    return found;
  for (const Match& match : PatternFindAll(pattern, text))
    found.push_back(MatchText(match, text));
  return found;
}

FolderBelow PhaseFolder(const HarvestContext& context, std::string_view subFolder) {
  FolderBelow folder;
  folder.saveFolder = context.state.GetText(TextControl::编辑框2);
  folder.path = TextJoin({folder.saveFolder, context.jobFolderName});
  if (context.jobFolderName.empty())
    return folder;
  // A failure shows when the phase writes into the folder.
  MakeFolderBelow(folder.saveFolder, folder.path);
  folder.path += subFolder;
  MakeFolderBelow(folder.saveFolder, folder.path);
  return folder;
}

void ApplySeparatorRule(Text& folder) {
  if (TextRight(folder, 1) != "\\")
    folder += "\\";
}

Text AddressFileName(std::string_view address) {
  const TextList items = TextSplit(address, "/");
  if (items.empty() || items.back() == "." || items.back() == "..")
    return {};
  return WithoutSeparators(items.back());
}

Text PictureKind(std::string_view address) {
  for (std::string_view kind : kPictureKinds) {
    if (TextFind(address, kind) > 0)
      return Text(kind);
  }
  return {};
}

bool IsPicture(std::string_view address) {
  return !PictureKind(address).empty();
}

Text RemoveEach(std::string_view text, std::initializer_list<std::string_view> pieces) {
  Text result(text);
  for (std::string_view piece : pieces)
    result = TextReplace(result, piece);
  return result;
}

Text CounterLabel(int count, int failures) {
  const Text label = TextJoin({Gbk("新下载："), AsText(count), Gbk("个文件")});
  if (failures <= 0)
    return label;
  return TextJoin({label, Gbk("，失败："), AsText(failures), Gbk("个")});
}

void LogLine(HarvestContext& context, std::string_view address) {
  context.state.AppendToBox(TextControl::编辑框3, TextJoin({address, "\r\n"}));
}

PictureStep DownloadPicture(HarvestContext& context, std::string_view address,
                            const FolderBelow& folder, std::string_view fileName) {
  const Text path = TextJoin({folder.path, fileName});
  if (fileName.empty() || context.fetcher.PathExists(folder.saveFolder, path))
    return PictureStep::Skipped;
  ++context.downloadCounter;
  context.state.SetText(TextControl::透明标签4, CounterLabel(context.downloadCounter));
  context.fetcher.SavePicture(address, folder.saveFolder, path);
  return PictureStep::Downloaded;
}

}  // namespace kelvrane
