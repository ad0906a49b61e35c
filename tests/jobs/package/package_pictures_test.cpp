// The package folder, the seller tool's picture names, the thumbnail kinds and the picture
// entries. Fetches go through the settings' fetch function, which answers from a table.
#include "jobs/package/package_pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "jobs/job_settings.h"
#include "jobs/window_state.h"
#include "package_test_support.h"
#include "support/test_environment.h"

namespace kelvrane {
namespace {

namespace fs = std::filesystem;

TEST(AddressNameTest, LastItemOfTheAddress) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://img.test/bao/TB1abc.jpg", "TB1abc.jpg"},
      {"http://img.test/bao/", "bao"},
      {"http://img.test/a.jpg?x=1/2", "2"},
      {"img.test/a.jpg?x=1", "a.jpg?x=1"},
      {"a.jpg", "a.jpg"},
      {"a//", ""},
      {"/", ""},
      {"", ""},
  };
  for (const auto& [address, name] : cases) {
    EXPECT_EQ(AddressName(address), name) << address;
  }
}

TEST(PackagePictureNameTest, DigestOfTheAddressName) {
  // Only the last item is digested: this address and the next differ in host and scheme but share
  // one digest, which differs in letter case alone.
  EXPECT_EQ(PackagePictureName("http://img.test/x/TB1abc.jpg", DigitCase::Lower),
            "38daf3e1e52fd2e20887e0ca2b3b5a70");
  EXPECT_EQ(PackagePictureName("img.test/x/TB1abc.jpg", DigitCase::Upper),
            "38DAF3E1E52FD2E20887E0CA2B3B5A70");
  // The later thumbnail case of kind 3 expects this same digest for abc.jpg, because that kind
  // drops the extension before naming.
  EXPECT_EQ(PackagePictureName("http://img.test/abc", DigitCase::Lower),
            "900150983cd24fb0d6963f7d28e17f72");
  // An empty address still gives a full digest, so a file name built from it is not empty.
  EXPECT_EQ(PackagePictureName("", DigitCase::Lower), "d41d8cd98f00b204e9800998ecf8427e");
  // Names from pages cannot lead out of the package folder: the digest is all they give.
  EXPECT_EQ(PackagePictureName("http://x/..", DigitCase::Lower).size(), 32u);
}

// A marketplace in a table: address -> status and body; records what was asked.
struct TableFetch {
  // Keys are compared as whole addresses, so the http and https forms of one picture need an entry
  // each.
  std::map<std::string, FetchResult> answers;
  // Filled before the lookup, so requests that end in a 404 are recorded as well.
  std::vector<std::string> asked;

  // The body contains its own address, so a stored file shows which request filled it. The
  // explicit length 4 keeps the zero byte, which reveals any step that treats picture data as a C
  // string.
  void Picture(const std::string& address) {
    answers[address] = FetchResult{Bytes(std::string("pic\0", 4) + address), 200, true};
  }
  // The returned function holds a pointer to this object, which must therefore stay in place for
  // as long as a settings copy or fetcher can call it. An unknown address gives a complete 404
  // answer, not a broken transfer.
  FetchFunction Function() {
    return [this](std::string_view address, const FetchLimits&) {
      asked.emplace_back(address);
      const auto found = answers.find(std::string(address));
      return found == answers.end() ? FetchResult{Bytes("not found"), 404, true} : found->second;
    };
  }
};

class PackagePicturesTest : public testing::Test {
 protected:
  // The fetch function has to be in the settings before a test builds its JobFetcher from them.
  // The save folder goes into 编辑框2, where MakePackageFolder reads it.
  void SetUp() override {
    settings_ = DefaultJobSettings();
    settings_.fetch = fetch_.Function();
    save_ = fs::path(test::MakeTempFolder("pictures"));
    fs::create_directories(save_ / "9_Vantoq");
    state_.SetText(TextControl::编辑框2, save_.string());
  }

  // A missing file reads as empty text, so the comparison fails instead of throwing.
  std::string FileBytes(const std::string& relative) {
    return test::ReadFileBytes(save_ / relative);
  }

  // Declared before settings_, whose fetch function points here; members are destroyed in reverse
  // order, so the function goes first.
  TableFetch fetch_;
  JobSettings settings_;
  WindowState state_;
  fs::path save_;
};

TEST_F(PackagePicturesTest, PackageFolderBesideTheJobFolder) {
  const PackageFolder folder = MakePackageFolder(state_, "\\9_Vantoq");
  EXPECT_EQ(folder.baseFolder, save_.string() + "\\9_Vantoq");
  // The prefix is the base folder, a backslash, the job folder name and "csv\". As the job folder
  // name brings its own leading backslash, two stand in a row; with an empty name the same rule
  // gives "\csv\" below.
  EXPECT_EQ(folder.picturePrefix, save_.string() + "\\9_Vantoq\\\\9_Vantoqcsv\\");
  EXPECT_TRUE(fs::is_directory(save_ / "9_Vantoq" / "9_Vantoqcsv"));
  // Made again: an existing folder is no error.
  EXPECT_EQ(MakePackageFolder(state_, "\\9_Vantoq").picturePrefix, folder.picturePrefix);

  const PackageFolder plain = MakePackageFolder(state_, "");
  EXPECT_EQ(plain.baseFolder, save_.string());
  EXPECT_EQ(plain.picturePrefix, save_.string() + "\\csv\\");
  EXPECT_TRUE(fs::is_directory(save_ / "csv"));
}

TEST_F(PackagePicturesTest, PropertyPicturesLastFirstInUpperCase) {
  const PackageFolder folder = MakePackageFolder(state_, "\\9_Vantoq");
  fetch_.Picture("http://p.test/a.jpg");
  fetch_.Picture("http://p.test/c.jpg");
  // A complete answer with a body but status 503: it must count as failed, or the HTML would be
  // saved as a picture.
  fetch_.answers["http://p.test/b.jpg"] = FetchResult{Bytes("<html>busy</html>"), 503, true};
  const std::vector<PropertyPicture> pictures = {{"1:1", "http://p.test/a.jpg"},
                                                 {"1:2", "http://p.test/b.jpg"},
                                                 {"1:3", "http://p.test/c.jpg"}};
  JobFetcher fetcher(settings_);
  // Each entry is digest:1:0:property|; and the list is written backwards: property 1:3, given
  // last, comes first.
  EXPECT_EQ(StorePropertyPictures(pictures, folder, fetcher),
            "792069DF363C9E9A3737D98E38FFB46E:1:0:1:3|;"
            "EFAF98DB2EAC3A61946CA0282AE6DDD4:1:0:1:2|;"
            "394659692A460258B45A99F1424EA357:1:0:1:1|;");
  // Fetching runs in list order; only the entries are reversed.
  EXPECT_EQ(fetch_.asked, (std::vector<std::string>{"http://p.test/a.jpg", "http://p.test/b.jpg",
                                                    "http://p.test/c.jpg"}));
  const std::string dir = "9_Vantoq/9_Vantoqcsv/";
  EXPECT_EQ(FileBytes(dir + "394659692A460258B45A99F1424EA357.tbi"),
            std::string("pic\0", 4) + "http://p.test/a.jpg");
  EXPECT_EQ(FileBytes(dir + "792069DF363C9E9A3737D98E38FFB46E.tbi"),
            std::string("pic\0", 4) + "http://p.test/c.jpg");
  // The failed one is not written; its entry stays in the field.
  EXPECT_FALSE(fs::exists(save_ / dir / "EFAF98DB2EAC3A61946CA0282AE6DDD4.tbi"));
  EXPECT_EQ(StorePropertyPictures({}, folder, fetcher), "");
}

// One page with the addresses it must cause to be fetched, in order, and the entries it must
// return. An empty fetched list means that no request may be made at all.
struct ThumbnailCase {
  std::string description;
  std::string page;  // ")" already turned into "\""
  std::vector<std::string> fetched;
  std::string entries;
};

TEST_F(PackagePicturesTest, MainPicturesByThumbnailKind) {
  const std::vector<ThumbnailCase> cases = {
      {"kind 1",
       "<li class=\"tb-selected\"><img src=\"http://i.test/TB1abc.jpg_60x60q90.jpg\" /></li>"
       "<li><img src=\"http://i.test/x.jpg_60x60q90.jpg\"></li></ul>",
       {"http://i.test/TB1abc.jpg", "http://i.test/x.jpg"},
       "38daf3e1e52fd2e20887e0ca2b3b5a70:0:0:|;3e602dd0ab83a3a8c3f32309bb9a88f9:0:1:|;"},
      {"kind 2, the same picture twice",
       "<li class=\"tb-selected\"><img data-src=\"http://i.test/x.jpg_50x50.jpg\"><img "
       "data-src=\"http://i.test/x.jpg_50x50.jpg\"></ul>",
       {"http://i.test/x.jpg"},  // fetched once per job; the repeat is served from the file
       "3e602dd0ab83a3a8c3f32309bb9a88f9:0:0:|;3e602dd0ab83a3a8c3f32309bb9a88f9:0:1:|;"},
      {"kind 3, named without its extension",
       "<ul class=\"nav nav-tabs fd-clr\"><li><img src=\"http://i.test/abc.64x64.jpg\" /></li>"
       "</ul>",
       {"http://i.test/abc.jpg"},
       "900150983cd24fb0d6963f7d28e17f72:0:0:|;"},
      {"kind 1 before kind 3",
       "x.64x64.jpg <ul class=\"nav nav-tabs fd-clr\"><img src=\"http://i.test/abc.64x64.jpg\">"
       "</ul><li class=\"tb-selected\"><img src=\"http://i.test/x.jpg_60x60q90.jpg\"></ul>",
       {"http://i.test/x.jpg"},
       "3e602dd0ab83a3a8c3f32309bb9a88f9:0:0:|;"},
      {"secure addresses only",
       "<li class=\"tb-selected\"><img src=\"https://i.test/x.jpg_60x60q90.jpg\"></ul>",
       {},
       ""},
      {"item without suffix taken whole",
       "<li class=\"tb-selected\">http://i.test/x.jpg_60x60q90.jpg http://i.test/x.jpg</ul>",
       {"http://i.test/x.jpg"},
       "3e602dd0ab83a3a8c3f32309bb9a88f9:0:0:|;3e602dd0ab83a3a8c3f32309bb9a88f9:0:1:|;"},
      {"kind test holds but no list", "<img src=\"http://i.test/x.jpg_60x60q90.jpg\">", {}, ""},
      {"no thumbnails", "<html></html>", {}, ""},
  };
  fetch_.Picture("http://i.test/TB1abc.jpg");
  fetch_.Picture("http://i.test/x.jpg");
  fetch_.Picture("http://i.test/abc.jpg");
  for (const ThumbnailCase& c : cases) {
    fetch_.asked.clear();
    PackageFolder folder = MakePackageFolder(state_, "\\9_Vantoq");
    // The file of x.jpg remains on disk from the first case, yet later cases expect it to be asked
    // for again: the memory of what was fetched belongs to the fetcher, not to the folder.
    JobFetcher fetcher(settings_);  // one job per case
    EXPECT_EQ(StoreMainPictures(c.page, state_, "\\9_Vantoq", folder, fetcher), c.entries)
        << c.description;
    EXPECT_EQ(fetch_.asked, c.fetched) << c.description;
  }
  // The extension is left out of the name only; the request still went to abc.jpg.
  EXPECT_EQ(FileBytes("9_Vantoq/9_Vantoqcsv/900150983cd24fb0d6963f7d28e17f72.tbi"),
            std::string("pic\0", 4) + "http://i.test/abc.jpg");
}

// Like ThumbnailCase, with the item address added because it decides which full address a "//"
// picture gets.
struct GalleryCase {
  std::string description;
  std::string itemAddress;  // 编辑框4: its scheme goes to protocol-relative addresses
  std::string page;
  std::vector<std::string> fetched;
  std::string entries;
};

// Today's galleries, read when the thumbnail lists give no picture: each picture once, at full
// size, in list order.
TEST_F(PackagePicturesTest, MainPicturesFromTodaysGalleries) {
  const std::string a = "394659692a460258b45a99f1424ea357";    // a.jpg
  const std::string b = "efaf98db2eac3a61946ca0282ae6ddd4";    // b.jpg
  const std::string png = "7bf56751651d56edb989f7cfd64c0006";  // p.png
  const std::vector<GalleryCase> cases = {
      {"淘宝 gallery, protocol-relative, each thumbnail twice",
       "https://item.taobao.com/item.htm?id=1",
       "<ul id=\"J_UlThumb\"><li><img data-src=\"//i.test/a.jpg_50x50.jpg\" "
       "src=\"//i.test/a.jpg_50x50.jpg_.webp\"></li><li class=\"tb-selected\"><img "
       "data-src=\"//i.test/b.jpg_50x50.jpg\" src=\"//i.test/b.jpg_50x50.jpg_.webp\"></li></ul>",
       {"https://i.test/a.jpg", "https://i.test/b.jpg"},
       a + ":0:0:|;" + b + ":0:1:|;"},
      {"天猫 gallery after a sale property list that the thumbnail kind cuts",
       "http://detail.tmall.com/item.htm?id=1",
       "<ul><li data-value=\"1:2\" class=\"tb-selected\">x</li></ul><ul id=\"J_UlThumb\">"
       "<li><img src=\"//i.test/a.jpg_60x60q90.jpg\"></li><li><img "
       "src=\"https://i.test/p.png_40x40q90.jpg\"></li></ul>",
       {"http://i.test/a.jpg", "https://i.test/p.png"},
       a + ":0:0:|;" + png + ":0:1:|;"},
      {"1688 gallery with data-imgs",
       "https://detail.1688.com/offer/1.html",
       "<ul class=\"nav nav-tabs fd-clr\"><li data-imgs=\"{&quot;preview&quot;:&quot;"
       "https://i.test/a.400x400.jpg&quot;,&quot;original&quot;:&quot;https://i.test/a.jpg&quot;}"
       "\"><img src=\"https://i.test/a.60x60.jpg\"></li><li data-imgs=\"{&quot;original&quot;:"
       "&quot;https://i.test/b.jpg&quot;}\"><img src=\"https://i.test/b.60x60.jpg\"></li></ul>",
       {"https://i.test/a.jpg", "https://i.test/b.jpg"},
       a + ":0:0:|;" + b + ":0:1:|;"},
      {"1688 gallery as JSON in a script",
       "https://detail.1688.com/offer/1.html",
       "<script>var d={\"offerImgList\":[\"https://i.test/b.jpg\",\"https://i.test/a.jpg\"],"
       "\"x\":\"https://i.test/p.png\"};</script>",
       {"https://i.test/b.jpg", "https://i.test/a.jpg"},
       b + ":0:0:|;" + a + ":0:1:|;"},
      {"the item's images in the page app's data",
       "https://item.taobao.com/item.htm?id=1",
       "{\"item\":{\"images\":[\"https://i.test/b.jpg\",\"https://i.test/a.jpg\"],"
       "\"title\":\"x\"}}",
       {"https://i.test/b.jpg", "https://i.test/a.jpg"},
       b + ":0:0:|;" + a + ":0:1:|;"},
      {"the item's images in a mobile page's data, written out",
       "https://detail.m.tmall.com/item.htm?id=1",
       "\"item\": {\n  \"images\": [\"//i.test/a.jpg\",\n    \"//i.test/b.jpg\"]}",
       {"https://i.test/a.jpg", "https://i.test/b.jpg"},
       a + ":0:0:|;" + b + ":0:1:|;"},
      {"a list without pictures, then the next form",
       "https://detail.1688.com/offer/1.html",
       "<ul class=\"nav nav-tabs fd-clr\"><li><a href=\"https://i.test/\">x</a></li></ul>"
       "\"offerImgList\":[\"//i.test/a.jpg\"]",
       {"https://i.test/a.jpg"},
       a + ":0:0:|;"},
      {"a list that never ends",
       "https://detail.1688.com/offer/1.html",
       "\"offerImgList\":[\"https://i.test/a.jpg",
       {},
       ""},
      {"addresses outside every list",
       "https://item.taobao.com/item.htm?id=1",
       "<img src=\"//i.test/a.jpg_50x50.jpg\">",
       {},
       ""},
  };
  for (const char* picture : {"http://i.test/a.jpg", "https://i.test/a.jpg", "https://i.test/b.jpg",
                              "https://i.test/p.png"}) {
    fetch_.Picture(picture);
  }
  for (const GalleryCase& c : cases) {
    fetch_.asked.clear();
    state_.SetText(TextControl::编辑框4, c.itemAddress);
    PackageFolder folder = MakePackageFolder(state_, "\\9_Vantoq");
    JobFetcher fetcher(settings_);  // one job per case
    EXPECT_EQ(StoreMainPictures(c.page, state_, "\\9_Vantoq", folder, fetcher), c.entries)
        << c.description;
    fetcher.Finish();
    EXPECT_EQ(fetch_.asked, c.fetched) << c.description;
  }
  EXPECT_EQ(FileBytes("9_Vantoq/9_Vantoqcsv/" + png + ".tbi"),
            std::string("pic\0", 4) + "https://i.test/p.png");
}

TEST_F(PackagePicturesTest, KindsTwoAndThreeReadTheSaveFolderAgain) {
  const fs::path later = fs::path(test::MakeTempFolder("later"));
  fs::create_directories(later / "9_Vantoq");
  fetch_.Picture("http://i.test/x.jpg");
  const std::string kind1 = "<li class=\"tb-selected\">http://i.test/x.jpg_60x60q90.jpg</ul>";
  const std::string kind2 = "<li class=\"tb-selected\">http://i.test/x.jpg_50x50.jpg</ul>";
  const std::string name = "9_Vantoq/9_Vantoqcsv/3e602dd0ab83a3a8c3f32309bb9a88f9.tbi";

  // The folder is made while the box still names the first save folder, and only then does the box
  // change. In the other order both jobs would write to the same place and the test could not tell
  // them apart.
  PackageFolder folder = MakePackageFolder(state_, "\\9_Vantoq");
  state_.SetText(TextControl::编辑框2, later.string());
  JobFetcher firstJob(settings_);
  StoreMainPictures(kind1, state_, "\\9_Vantoq", folder, firstJob);
  EXPECT_TRUE(fs::exists(save_ / name));
  // Kind 1 keeps the folder it was handed, although the box already names another one.
  EXPECT_EQ(folder.baseFolder, save_.string() + "\\9_Vantoq");

  // A new job, so that x.jpg is fetched again and not served from the first job's file.
  JobFetcher secondJob(settings_);
  StoreMainPictures(kind2, state_, "\\9_Vantoq", folder, secondJob);
  EXPECT_TRUE(fs::exists(later / name));
  // Kind 2 also updates the caller's PackageFolder, so later steps that use it follow to the new
  // place.
  EXPECT_EQ(folder.baseFolder, later.string() + "\\9_Vantoq");
}

}  // namespace
}  // namespace kelvrane
