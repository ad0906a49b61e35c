// Whole harvest jobs on the page forms that the marketplaces serve today: protocol-relative
// addresses, addresses that end before the closing double quote, size marks, the keys that name
// the description address and the 1688 JSON description. Each case is a small page of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/text.h"
#include "job_test_support.h"
#include "jobs/harvest_context.h"
#include "pages/script_policy.h"
#include "support/mock_marketplace.h"
#include "support/test_environment.h"

namespace kelvrane::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// Runs whole harvest jobs against a local mock shop and compares the files they leave on disk with
// a table of cases. A case gives the page, the documents and pictures behind it, and the expected
// files; the fixture fills in the shop's address, serves everything, starts the job and reads the
// result folder. Sources are written in UTF-8 and turned into GBK when served, unless a document
// is marked otherwise. One further test uses the same fixture without a parameter to check the
// data package.
struct Document {
  std::string target;
  std::string body;  // UTF-8 source text, "{{BASE}}" and "{{HOST}}" filled in
  // Served as GBK unless the header or the body's meta tag declares UTF-8.
  std::string contentType = "text/html; charset=GBK";
  // This flag alone picks the bytes that are sent: true keeps the body in UTF-8, false converts it
  // to GBK. contentType sets just the header, so a case must keep the two in step or, like
  // /d/9.htm, declare UTF-8 in a meta tag.
  bool utf8 = false;
};

// The case tables fill this by position, so a new field belongs at the end with a default value;
// put elsewhere it would shift the meaning of the existing entries.
struct FormCase {
  std::string name;
  std::string page;  // served at /item.htm?id=7 as GBK
  std::vector<Document> documents;
  std::vector<std::string> pictures;  // targets answered with picture bytes
  std::string folder;                 // the phase folder looked at, below the job folder
  // file name -> the target whose picture bytes it holds, or "=" + the expected UTF-8 text
  // ("{{LINKS}}" stands for the link form of the description folder)
  std::map<std::string, std::string> files;
  // Set for a page served in UTF-8 with this Content-Type.
  std::string utf8PageContentType = {};
};

class RealFormsTest : public ::testing::TestWithParam<FormCase> {
 protected:
  // The save folder lies one level below the temporary root, so a file written outside it but
  // still under the root can be noticed afterwards. The window's text is GBK, hence the conversion
  // of the path.
  void SetUp() override {
    root_ = MakeTempFolder("forms");
    save_ = fs::path(root_) / "save";
    fs::create_directories(save_);
    state_.SetText(TextControl::编辑框2, Utf8ToGbk(save_.string()));
    // Off for the form cases; the data package test ticks it again before its run.
    state_.SetTicked(TickControl::选择框3, false);
  }

  std::string Fill(const std::string& utf8) const { return Utf8ToGbk(FillUtf8(utf8)); }

  // Placeholders are filled at run time because the case tables are built before a fixture, and
  // with it the shop and the temporary folder, exists. The percent-encoded part of the link is
  // kDescription in UTF-8, so this address must change together with that constant and with the
  // job folder name used in the tests.
  std::string FillUtf8(const std::string& utf8) const {
    const std::string host = shop_.Host();
    // The link form of the description folder; the temporary root is plain ASCII.
    const std::string links =
        FileLink(root_ + "/save/7_Vantoq/%E5%AE%9D%E8%B4%9D%E6%8F%8F%E8%BF%B0/");
    return TextReplace(TextReplace(TextReplace(utf8, "{{BASE}}", shop_.Base()), "{{HOST}}", host),
                       "{{LINKS}}", links);
  }

  void Serve(const Document& document) {
    shop_.Serve(document.target, document.utf8 ? FillUtf8(document.body) : Fill(document.body), 200,
                document.contentType);
  }

  // Everything is registered with the shop before the job starts, since the job fetches the page,
  // its documents and its pictures during the run. A non-empty utf8PageContentType changes both
  // the header and the bytes of the page.
  void Run(const FormCase& c) {
    if (c.utf8PageContentType.empty()) {
      Serve({"/item.htm?id=7", c.page});
    } else {
      Serve({"/item.htm?id=7", c.page, c.utf8PageContentType, true});
    }
    for (const Document& document : c.documents) {
      Serve(document);
    }
    for (const std::string& picture : c.pictures) {
      shop_.ServePicture(picture);
    }
    state_.SetText(TextControl::编辑框4, Utf8ToGbk(shop_.Url("/item.htm?id=7")));
    RunHarvestJob(state_, QuickSettings());
  }

  // Builds the tree that the folder should hold. A value such as "=<p>" is literal text without
  // its first character, filled in and converted to GBK; a value such as "/p/a.jpg" is a target
  // whose picture bytes are expected. A bare "=" means empty text.
  Tree Expected(const FormCase& c) const {
    Tree expected;
    for (const auto& [name, content] : c.files) {
      expected[name] = content.starts_with("=") ? Fill(content.substr(1))
                                                : MockMarketplace::PictureBytes(content);
      // Applied to the finished GBK text, so the cases can list the description without the policy
      // that the saved copy carries.
      if (name == "详情.html") {
        expected[name] = WithScriptPolicy(expected[name]);  // the copy blocks the page's scripts
      }
    }
    return expected;
  }

  std::string root_;
  fs::path save_;
  MockMarketplace shop_;
  WindowState state_;
};

TEST_P(RealFormsTest, SavesTheFullPictures) {
  const FormCase& c = GetParam();
  Run(c);
  // The remaining files must match exactly, names and bytes, so a picture too many fails as surely
  // as a missing one.
  Tree files = FileTree(save_ / "7_Vantoq" / PathFromUtf8(c.folder));
  // The local copy is compared where a case gives it.
  if (!c.files.contains("详情.html")) {
    files.erase("详情.html");
  }
  std::string requests;
  for (const std::string& target : shop_.Requests()) {
    requests += target + " ";
  }
  EXPECT_EQ(files, Expected(c)) << "asked for: " << requests;
  // A position of 0 means the name starts with "save/". This catches files that land beside the
  // save folder, which matters for addresses with ".." in them, as in
  // UnescapedClimbStaysAFileName.
  for (const auto& [name, bytes] : FileTree(root_)) {
    EXPECT_EQ(name.rfind("save/", 0), 0u) << "wrote " << name;
  }
}

const char kMain[] = "主图及属性图";
const char kDescription[] = "宝贝描述";

// Files are numbered in the order in which their addresses first appear, and an address that
// repeats once its size mark is off gives one file: a.jpg stands in both data-src and src but is
// saved only as 1.jpg. The same name in two folders, /p/d.jpg and /q/d.jpg, stays two pictures.
// The extension comes from the address without its mark, so /p/k.png_40x40q90.jpg becomes 3.png.
std::vector<FormCase> PictureCases() {
  return {
      {"ProtocolRelativeInDataSrcSrcAndBackground",
       "<img data-src=\"//{{HOST}}/p/a.jpg_50x50.jpg\" src=\"//{{HOST}}/p/a.jpg_50x50.jpg\">"
       "<i style=\"background:url(//{{HOST}}/p/b.jpg)\"></i><b x=//{{HOST}}/p/c.jpg>",
       {},
       {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"},
       kMain,
       {{"1.jpg", "/p/a.jpg"}, {"2.jpg", "/p/b.jpg"}, {"3.jpg", "/p/c.jpg"}}},
      {"AddressesEndAtQuotesSpacesAndLineEnds",
       "<script>var u = location.protocol==='http:' ? '//{{HOST}}/p/d.jpg' : "
       "'//{{HOST}}/q/d.jpg';</script><img srcset=\"{{BASE}}/p/e.jpg 1x, {{BASE}}/p/f.jpg 2x\">"
       "<i title=\"{{BASE}}/p/g.jpg\n{{BASE}}/p/h.jpg\"></i>",
       {},
       {"/p/d.jpg", "/q/d.jpg", "/p/e.jpg", "/p/f.jpg", "/p/g.jpg", "/p/h.jpg"},
       kMain,
       {{"1.jpg", "/p/d.jpg"},
        {"2.jpg", "/q/d.jpg"},
        {"3.jpg", "/p/e.jpg"},
        {"4.jpg", "/p/f.jpg"},
        {"5.jpg", "/p/g.jpg"},
        {"6.jpg", "/p/h.jpg"}}},
      {"SizeMarksByPattern",
       "<img src=\"{{BASE}}/p/i.jpg_430x430q90.jpg\"><img src=\"{{BASE}}/p/j.jpg_b.jpg\">"
       "<img src=\"//{{HOST}}/p/k.png_40x40q90.jpg\"><img src=\"{{BASE}}/p/l.310x310.jpg\">"
       "<img src=\"{{BASE}}/p/m.jpg_120x90.jpg_.webp\"><img src=\"{{BASE}}/p/n.summ.jpg\">",
       {},
       {"/p/i.jpg", "/p/j.jpg", "/p/k.png", "/p/l.jpg", "/p/m.jpg", "/p/n.jpg"},
       kMain,
       {{"1.jpg", "/p/i.jpg"},
        {"2.jpg", "/p/j.jpg"},
        {"3.png", "/p/k.png"},
        {"4.jpg", "/p/l.jpg"},
        {"5.jpg", "/p/m.jpg"},
        {"6.jpg", "/p/n.jpg"}}},
      {"JsonInAnAttributeAndInAScript",
       "<div data-imgs=\"{&quot;preview&quot;:&quot;{{BASE}}/s/o.400x400.jpg&quot;,"
       "&quot;original&quot;:&quot;{{BASE}}/s/o.jpg&quot;}\"><img src=\"{{BASE}}/s/o.32x32.jpg\">"
       "</div><script>var d={\"offerImgList\":[\"{{BASE}}/g/1.jpg\",\"{{BASE}}/g/2.jpg\"]};"
       "</script>",
       {},
       {"/s/o.jpg", "/g/1.jpg", "/g/2.jpg"},
       kMain,
       {{"1.jpg", "/s/o.jpg"}, {"2.jpg", "/g/1.jpg"}, {"3.jpg", "/g/2.jpg"}}},
  };
}

// Each page names its description address in a different form, and the pictures inside that
// description are what gets saved. Where a script chooses between two addresses, only the first is
// served here, so the case passes only if that one is read. Numbering starts at A0, but at A1 for
// the descriptions reached through detailUrl. In those, JSON escapes are undone first: \/ becomes
// / and \n a line end. A content string that never closes gives no picture and an empty 详情.html,
// even though /d/1.jpg is served.
std::vector<FormCase> DescriptionCases() {
  // Shared by the cases that test just how the address is found; they list no 详情.html, so only the
  // picture is compared.
  const std::string desc = "var desc='<p><img src=\"{{BASE}}/d/1.jpg\"></p>';";
  return {
      {"ApiItemDesc",
       "<script>var c={\"apiItemDesc\":\"{{BASE}}/d/api.js\",\"x\":1};</script>",
       {{"/d/api.js", desc}},
       {"/d/1.jpg"},
       kDescription,
       {{"A0.jpg", "/d/1.jpg"}}},
      {"DynamicScriptChoosingByProtocol",
       "<script>g_config.dynamicScript(\"https:\" === location.protocol ? \"//{{HOST}}/d/s.js\" : "
       "\"//{{HOST}}/d/p.js\");</script>",
       {{"/d/s.js", desc}},
       {"/d/1.jpg"},
       kDescription,
       {{"A0.jpg", "/d/1.jpg"}}},
      {"UnquotedDescUrlKeyInSingleQuotes",
       "<script>var g_config = {\n  descUrl          : location.protocol==='http:' ? "
       "'//{{HOST}}/d/u.js' : '//{{HOST}}/d/v.js',\n};</script>",
       {{"/d/u.js", desc}},
       {"/d/1.jpg"},
       kDescription,
       {{"A0.jpg", "/d/1.jpg"}}},
      {"ProtocolRelativeDescUrl",
       "<script>TShop.Setup({\"api\":{\"descUrl\":\"//{{HOST}}/d/t.js\"}});</script>",
       {{"/d/t.js", desc}},
       {"/d/1.jpg"},
       kDescription,
       {{"A0.jpg", "/d/1.jpg"}}},
      {"HttpsDescUrlAlone",
       "<script>x({\"httpsDescUrl\":\"//{{HOST}}/d/h.js\"});</script>",
       {{"/d/h.js", desc}},
       {"/d/1.jpg"},
       kDescription,
       {{"A0.jpg", "/d/1.jpg"}}},
      {"DescriptionPicturesWithMarksAndWithoutScheme",
       "<script>x({\"descUrl\":\"{{BASE}}/d/m.js\"});</script>",
       {{"/d/m.js",
         "var desc='<img src=\"//{{HOST}}/d/2.jpg_b.jpg\"><img "
         "data-ks-lazyload=\"{{BASE}}/d/3.png_240x240.jpg\">';"}},
       {"/d/2.jpg", "/d/3.png"},
       kDescription,
       {{"A0.jpg", "/d/2.jpg"},
        {"A1.png", "/d/3.png"},
        {"详情.html", "=<img src=\"{{LINKS}}A0.jpg\"><img data-ks-lazyload=\"{{LINKS}}A1.png\">"}}},
      {"AlibabaJsonDescription",
       "<script>var iDetailConfig={\"detailUrl\":\"{{BASE}}/d/o.js\"};</script>",
       {{"/d/o.js",
         "var offer_details={\"content\":\"<p><img src=\\\"{{BASE}}\\/d\\/4.jpg\\\"><\\/p>\\n"
         "<p>纯棉<\\/p>\"};"}},
       {"/d/4.jpg"},
       kDescription,
       {{"A1.jpg", "/d/4.jpg"},
        {"详情.html", "=<p><img src=\"{{LINKS}}A1.jpg\"></p>\n<p>纯棉</p>"}}},
      {"UnescapedClimbStaysAFileName",
       "<script>var iDetailConfig={\"detailUrl\":\"{{BASE}}/d/c.js\"};</script>",
       {{"/d/c.js",
         "var offer_details={\"content\":\"<img src=\\\"{{BASE}}\\/d\\/..\\/..\\/5.jpg\\\">\"};"}},
       {"/5.jpg"},
       kDescription,
       {{"A1.jpg", "/5.jpg"}}},
      {"JsonValueThatNeverEndsGivesNothing",
       "<script>var iDetailConfig={\"detailUrl\":\"{{BASE}}/d/n.js\"};</script>",
       {{"/d/n.js", "var offer_details={\"content\":\"<img src=\\\"{{BASE}}/d/1.jpg\\\">"}},
       {"/d/1.jpg"},
       kDescription,
       {{"详情.html", "="}}},
      {"Utf8DescriptionBecomesGbk",
       "<script>x({\"descUrl\":\"{{BASE}}/d/8.htm\"});</script>",
       {{"/d/8.htm", "<p>纯棉<img src=\"{{BASE}}/d/1.jpg\"></p>", "text/html; charset=UTF-8",
         true}},
       {"/d/1.jpg"},
       kDescription,
       {{"A0.jpg", "/d/1.jpg"}, {"详情.html", "=<p>纯棉<img src=\"{{LINKS}}A0.jpg\"></p>"}}},
      {"Utf8DescriptionByItsMetaTag",
       "<script>x({\"descUrl\":\"{{BASE}}/d/9.htm\"});</script>",
       {{"/d/9.htm", "<meta charset=\"utf-8\"><p>纯棉😀</p>", "text/html", true}},
       {},
       kDescription,
       {{"详情.html", "=<meta charset=\"utf-8\"><p>纯棉?</p>"}}},
  };
}

// The requested target shows which bytes the job took for the file name. A page declared as UTF-8
// is converted first, so the request carries the GBK bytes. The last case sends the same UTF-8
// bytes under a GBK declaration: nothing is converted, and the request carries E5 9B BE E7 89 87
// as they came.
std::vector<FormCase> CharsetCases() {
  // 图片 is CD BC C6 AC in GBK and E5 9B BE E7 89 87 in UTF-8; the fetch sends the bytes
  // percent-encoded.
  const char* const picture = "<img src=\"{{BASE}}/p/图片.jpg\">";
  // The std::string around each prefix is needed because a literal and a char pointer cannot be
  // added.
  return {
      {"Utf8ByHeader",
       picture,
       {},
       {"/p/%cd%bc%c6%ac.jpg"},
       kMain,
       {{"1.jpg", "/p/%cd%bc%c6%ac.jpg"}},
       "text/html; charset=utf-8"},
      {"Utf8ByMetaCharset",
       std::string("<meta charset=utf-8>") + picture,
       {},
       {"/p/%cd%bc%c6%ac.jpg"},
       kMain,
       {{"1.jpg", "/p/%cd%bc%c6%ac.jpg"}},
       "text/html"},
      {"Utf8ByHttpEquiv",
       std::string("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">") +
           picture,
       {},
       {"/p/%cd%bc%c6%ac.jpg"},
       kMain,
       {{"1.jpg", "/p/%cd%bc%c6%ac.jpg"}},
       "text/html"},
      {"GbkDeclaredStaysAsItIs",
       std::string("<meta charset=gbk>") + picture,
       {},
       {"/p/%e5%9b%be%e7%89%87.jpg"},
       kMain,
       {{"1.jpg", "/p/%e5%9b%be%e7%89%87.jpg"}},
       "text/html"},
  };
}

// The data package's pictures on today's gallery and property forms: protocol-relative
// addresses with the item address's scheme, size marks off, each gallery picture once.
TEST_F(RealFormsTest, DataPackagePicturesFromTodaysGallery) {
  state_.SetTicked(TickControl::选择框3, true);
  // Both gallery addresses come down to /p/a.jpg, one by losing _50x50.jpg and the other
  // _50x50.jpg_.webp, so they count as one picture. The property value 1:2 carries its own picture
  // as a background.
  Serve({"/item.htm?id=7",
         "<ul id=\"J_UlThumb\"><li><img data-src=\"//{{HOST}}/p/a.jpg_50x50.jpg\" "
         "src=\"//{{HOST}}/p/a.jpg_50x50.jpg_.webp\"></li></ul><li data-value=\"1:2\"><a "
         "style=\"background:url(//{{HOST}}/p/c.jpg_40x40q90.jpg) center;\"></a></li>"});
  for (const char* picture : {"/p/a.jpg", "/p/c.jpg"}) {
    shop_.ServePicture(picture);
  }
  state_.SetText(TextControl::编辑框4, Utf8ToGbk(shop_.Url("/item.htm?id=7")));
  RunHarvestJob(state_, QuickSettings());
  // The names are compared with their letter case: lower case for the gallery picture, upper case
  // for the property's. The bytes are those of the full pictures, whatever the .tbi ending
  // suggests.
  EXPECT_EQ(
      FileTree(save_ / "7_Vantoq" / "7_Vantoqcsv"),
      (Tree{{"394659692a460258b45a99f1424ea357.tbi", MockMarketplace::PictureBytes("/p/a.jpg")},
            {"792069DF363C9E9A3737D98E38FFB46E.tbi", MockMarketplace::PictureBytes("/p/c.jpg")}}));
  const std::string csv = ReadFileBytes(save_ / "7_Vantoq" / "7_Vantoqcsv.csv");
  // The row must name the same two files in this order, gallery before property, and the
  // property's entry ends with the data-value 1:2 from the page. The quotes and semicolons are
  // part of the search, so a further picture in the cell would fail it.
  EXPECT_NE(csv.find("\"394659692a460258b45a99f1424ea357:0:0:|;"
                     "792069DF363C9E9A3737D98E38FFB46E:1:0:1:2|;\""),
            std::string::npos)
      << csv;
}

// GoogleTest builds test names from the case names, so these must be unique within a table and
// hold only ASCII letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pictures, RealFormsTest, ::testing::ValuesIn(PictureCases()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Descriptions, RealFormsTest, ::testing::ValuesIn(DescriptionCases()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(CharacterSets, RealFormsTest, ::testing::ValuesIn(CharsetCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kelvrane::test
