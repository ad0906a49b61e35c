// The data package's pictures: the package folder beside the CSV file, the seller tool's
// ".tbi" picture names, the property and main pictures and the picture field of the row.
#pragma once

#include <string_view>
#include <vector>

#include "base/types.h"
#include "jobs/job_fetcher.h"
#include "jobs/window_state.h"
#include "pages/item_facts.h"

namespace kelvrane {

struct PackageFolder {
  Text saveFolder;      // 编辑框2 as read: no link below it is followed
  Text baseFolder;      // 编辑框2 + job folder name
  Text picturePrefix;   // the package folder followed by "\\"
  FileError error = 0;  // why the package folder could not be made, when it could not
};

// The job folder name (empty, or "\\" + a name) followed by `suffix`, the name made fit for the
// file system: the name of the package folder and of the CSV file beside it.
Text PackageFileName(std::string_view jobFolderName, std::string_view suffix);

// Reads 编辑框2 now, creates the job folder and the package folder in it (one level each; an
// existing folder is fine) and gives the base folder and the picture prefix.
PackageFolder MakePackageFolder(const WindowState& state, std::string_view jobFolderName);

// The last item of the address split at "/" (a trailing "/" is ignored).
Text AddressName(std::string_view address);

// The seller tool's picture name: the MD5 digest of the address name, 32 hex digits.
enum class DigitCase { Lower, Upper };
Text PackagePictureName(std::string_view address, DigitCase digits);

// Each picture is saved through the job's fetcher (JobFetcher::SavePicture): a fetch that gets
// no answer or an error status writes nothing, so no empty or error-page picture is imported;
// the bytes of a good answer are written unchanged. The pictures may still be on their way when
// the functions return (JobFetcher::Finish waits for them).

// Stores each property picture (upper-case names) and gives their entries, the entry of the
// last property first.
// `report` hears of every save (JobFetcher::SavePicture).
Text StorePropertyPictures(const std::vector<PropertyPicture>& pictures,
                           const PackageFolder& folder, JobFetcher& fetcher,
                           const SaveReport& report = {});

// Stores each main picture of the page (PackageMainPictures, protocol-relative addresses with
// the scheme of 编辑框4's address; lower-case names) and gives their entries in list order. For
// some thumbnail list kinds the package folder is made again from a fresh read of 编辑框2 first;
// `folder` is then updated.
Text StoreMainPictures(std::string_view pageText, const WindowState& state,
                       std::string_view jobFolderName, PackageFolder& folder, JobFetcher& fetcher,
                       const SaveReport& report = {});

}  // namespace kelvrane
