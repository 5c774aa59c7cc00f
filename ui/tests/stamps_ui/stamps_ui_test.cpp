// The custom stamps without the window: Base64 both ways, the stored list read element by
// element, the names and categories a new stamp is offered, the tool options that name a stamp
// and the settings that keep the list across a restart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folvex/platform/json.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/app.h"
#include "folvex/ui/stamps_ui/b64.h"
#include "folvex/ui/stamps_ui/custom_stamp.h"
#include "folvex/ui/stamps_ui/stamps_ui.h"

namespace folvex_ui_tests {
namespace {

namespace json = folvex_platform::json;
namespace su = folvex_ui::stamps_ui;
using folvex_cos::bytes::Buffer;

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// A one-page PDF with a blue square, padded with line ends to the size when one is given.
Buffer stamp_pdf(std::size_t size = 0) {
  const std::string content = "0 0 1 rg 0 0 100 100 re f";
  const std::string text = folvex_testing::pdf_with_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>"},
       {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
               "\nendstream"}});
  Buffer out = bytes_of(text);
  if (out.size() < size)
    out.resize(size, '\n');
  return out;
}

// RFC 4648's test vectors, then texts no writer gives for any bytes.
TEST(StampB64, ReadsBackOnlyWhatTheWriterWrites) {
  const std::pair<std::string_view, std::string_view> vectors[] = {{"", ""},
                                                                   {"f", "Zg=="},
                                                                   {"fo", "Zm8="},
                                                                   {"foo", "Zm9v"},
                                                                   {"foob", "Zm9vYg=="},
                                                                   {"fooba", "Zm9vYmE="},
                                                                   {"foobar", "Zm9vYmFy"}};
  for (const auto &[plain, text] : vectors) {
    EXPECT_EQ(su::b64::serialize(bytes_of(plain)), text);
    EXPECT_EQ(su::b64::deserialize(text), bytes_of(plain)) << text;
  }
  // Every byte value, and the three lengths of a last group.
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i)
    all[i] = static_cast<std::uint8_t>(255 - i);
  for (std::size_t cut : {254u, 255u, 256u}) {
    const std::vector<std::uint8_t> part(all.begin(), all.begin() + cut);
    EXPECT_EQ(su::b64::deserialize(su::b64::serialize(part)), part);
  }
  for (const std::string_view bad : {
           "Zg=",      // length not a multiple of four
           "Zh==",     // bits set below the one byte
           "Zm9=",     // bits set below the two bytes
           "Z===",     // three padding characters
           "=Zg=",     // padding first
           "Zg==Zg==", // padding before the end
           "Zm9v\n",   // a line break
           "Zm-v",     // the URL alphabet
           "Zm9v Yg==",
       })
    EXPECT_FALSE(su::b64::deserialize(bad)) << bad;
}

std::string element(std::string_view name, std::string_view extra = "") {
  return "{\"category\":\"C\",\"name\":\"" + std::string(name) +
         "\",\"file\":\"f.pdf\",\"page\":1,\"data\":\"Zm9v\"" + std::string(extra) + "}";
}

// The list as the restore reads it: the text parsed with its repeated keys, those under the list.
std::vector<su::CustomStamp> read_list(const std::string &text) {
  json::Repeats repeats;
  const auto v = json::parse(text, 16, repeats);
  EXPECT_TRUE(v) << text;
  return su::decode(&*v, repeats);
}

std::vector<std::string> names(const std::vector<su::CustomStamp> &stamps) {
  std::vector<std::string> out;
  for (const auto &s : stamps)
    out.push_back(s.name);
  return out;
}

// Each unreadable element is dropped on its own: its neighbours keep their places.
TEST(StampDecode, EachBadElementSkipsOnlyItself) {
  const std::string big_data(su::b64::serialize(Buffer(su::max_stamp_bytes + 1, 7)));
  const std::string limit_data(su::b64::serialize(Buffer(su::max_stamp_bytes, 7)));
  struct Case {
    const char *what;
    std::string middle;
    bool kept;
  };
  const Case cases[] = {
      {"an object", element("m"), true},
      {"the array form", R"(["C","m","f.pdf",2,"Zm9v"])", true},
      {"no page", R"({"category":"C","name":"m","file":"f.pdf","data":"Zm9v"})", true},
      {"other keys", element("m", R"(,"colour":"red")"), true},
      {"exactly 4 MiB",
       R"({"category":"C","name":"m","file":"f.pdf","data":")" + limit_data + "\"}", true},
      {"invalid Base64", R"({"category":"C","name":"m","file":"f.pdf","data":"Zm9*"})", false},
      {"non-canonical padding", R"({"category":"C","name":"m","file":"f.pdf","data":"Zh=="})",
       false},
      {"no file", R"({"category":"C","name":"m","page":0,"data":"Zm9v"})", false},
      {"no data", R"({"category":"C","name":"m","file":"f.pdf"})", false},
      {"a repeated key", element("m", R"(,"name":"again")"), false},
      {"a number for a name", R"({"category":"C","name":5,"file":"f.pdf","data":"Zm9v"})", false},
      {"a negative page", R"({"category":"C","name":"m","file":"f.pdf","page":-1,"data":"Zm9v"})",
       false},
      {"one byte over 4 MiB",
       R"({"category":"C","name":"m","file":"f.pdf","data":")" + big_data + "\"}", false},
      {"a short array", R"(["C","m","f.pdf","Zm9v"])", false},
      {"a string", R"("m")", false},
  };
  for (const auto &c : cases) {
    const auto read = read_list("[" + element("a") + "," + c.middle + "," + element("b") + "]");
    const std::vector<std::string> want =
        c.kept ? std::vector<std::string>{"a", "m", "b"} : std::vector<std::string>{"a", "b"};
    EXPECT_EQ(names(read), want) << c.what;
  }
  // A repeated key in an element's neighbour of the same name is that neighbour's alone.
  EXPECT_EQ(names(read_list("[" + element("a", R"(,"page":3)") + "," + element("b") + "]")),
            std::vector<std::string>{"b"});
  // The values read: the page missing reads 0, the data decoded, its Base64 kept for saving.
  const auto read = read_list(R"([{"category":"C","name":"m","file":"f.pdf","data":"Zm9v"}])");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].page, 0u);
  EXPECT_EQ(*read[0].data, bytes_of("foo"));
  EXPECT_EQ(*read[0].encoded, "Zm9v");
  // Not a list: no stamps.
  for (const char *text : {R"({"a":1})", "null", "\"x\"", "3"}) {
    const auto v = json::parse(text, 4);
    EXPECT_TRUE(su::decode(&*v).empty()) << text;
  }
  EXPECT_TRUE(su::decode(nullptr).empty());
}

TEST(StampDraft, NamesCategoriesAndTheTrimmedStamp) {
  EXPECT_EQ(su::proposed_name("logo.final.png"), "logo.final");
  EXPECT_EQ(su::proposed_name(".png"), "");
  EXPECT_EQ(su::proposed_name("README"), "README");
  const auto data = std::make_shared<const Buffer>(bytes_of("foo"));
  // The first stamp proposes "My stamps", later ones the last stamp's category.
  std::vector<su::CustomStamp> stamps;
  EXPECT_EQ(su::draft_for("a.pdf", data, stamps).category, "My stamps");
  stamps.push_back(su::CustomStamp::make("Legal", "x", "x.pdf", 0, data));
  stamps.push_back(su::CustomStamp::make("b", "y", "y.pdf", 0, data));
  stamps.push_back(su::CustomStamp::make("A", "z", "z.pdf", 0, data));
  auto draft = su::draft_for("logo.final.png", data, stamps);
  EXPECT_EQ(draft.category, "A");
  EXPECT_EQ(draft.name, "logo.final");
  EXPECT_EQ(draft.data, data);
  // Byte order: capitals first; each category once.
  stamps.push_back(su::CustomStamp::make("b", "w", "w.pdf", 0, data));
  EXPECT_EQ(su::categories(stamps), (std::vector<std::string>{"A", "Legal", "b"}));
  // OK is there only while both hold more than white space.
  for (const auto &[text, ok] : std::vector<std::pair<std::string, bool>>{
           {"", false}, {"  \t", false}, {"\xE3\x80\x80", false}, {" Seal ", true}})
    EXPECT_EQ(su::filled(text), ok) << text;
  draft.name = "  Seal\t";
  draft.category = " Legal ";
  const su::CustomStamp made = su::from_draft(std::move(draft));
  EXPECT_EQ(made.name, "Seal");
  EXPECT_EQ(made.category, "Legal");
  EXPECT_EQ(made.file, "logo.final.png");
  EXPECT_EQ(made.page, 0u);
  EXPECT_EQ(made.data, data); // shared, not copied
  EXPECT_EQ(*made.encoded, "Zm9v");
}

TEST(StampOptions, TheCustomStampToolNamesAStampByPosition) {
  auto app = folvex_ui::FolvexApp::make();
  EXPECT_EQ(app.set_option("quick", "custom-stamp-x").error(), "bad stamp custom-stamp-x");
  EXPECT_EQ(app.set_option("quick", "custom-stamp-0").error(), "there are 0 custom stamps");
  app.start_custom_stamp("seal.pdf", std::make_shared<const Buffer>(stamp_pdf()));
  ASSERT_TRUE(app.dialog);
  EXPECT_EQ(app.dialog->kind, folvex_ui::Dialog::Kind::CreateStamp);
  su::add_from_draft(app);
  EXPECT_EQ(app.custom_stamps.size(), 1u);
  EXPECT_EQ(app.page_tool.kind, folvex_ui::PageTool::Kind::CustomStamp);
  EXPECT_EQ(app.set_option("quick", "custom-stamp-3").error(), "there are 1 custom stamps");
  ASSERT_TRUE(app.set_option("quick", "custom-stamp-0"));
  EXPECT_EQ(app.page_tool.custom_stamp, 0u);
}

// Too large is told before a draft or a dialog; a restart reads the list back.
TEST(StampOptions, SizeLimitAndTheStoredList) {
  auto app = folvex_ui::FolvexApp::make();
  app.start_custom_stamp("big.pdf", std::make_shared<const Buffer>(su::max_stamp_bytes + 1, 0));
  EXPECT_FALSE(app.dialog);
  ASSERT_TRUE(app.toast);
  EXPECT_EQ(app.toast->text, "big.pdf is too large for a stamp (at most 4 MB)");
  app.start_custom_stamp("edge.pdf", std::make_shared<const Buffer>(stamp_pdf(su::max_stamp_bytes)));
  ASSERT_TRUE(app.dialog);
  su::add_from_draft(app);
  EXPECT_TRUE(app.stamp_draft.file.empty());
  auto again = folvex_ui::FolvexApp::make();
  again.restore(app.persist());
  ASSERT_EQ(again.custom_stamps.size(), 1u);
  EXPECT_EQ(again.custom_stamps[0].name, "edge");
  EXPECT_EQ(again.custom_stamps[0].category, "My stamps");
  EXPECT_EQ(*again.custom_stamps[0].data, stamp_pdf(su::max_stamp_bytes));
  EXPECT_EQ(again.persist(), app.persist());
}

// The chosen file is read without blocking and no further than tells it too large: a FIFO is
// refused at once (no writer ever comes), a file one byte over the limit gets the size toast.
TEST(StampOptions, PickingReadsOnlyRegularFilesWithinTheLimit) {
  std::string folder_template = (std::filesystem::temp_directory_path() / "stamps-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder_template.data()), nullptr);
  const std::filesystem::path folder = folder_template;
  const auto fifo = folder / "pipe.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto app = folvex_ui::FolvexApp::make();
  app.pick_stamp_file(fifo);
  ASSERT_TRUE(app.toast);
  EXPECT_EQ(app.toast->text, "Couldn't read " + fifo.string() + ": not a regular file");
  EXPECT_FALSE(app.dialog);
  for (const std::size_t size : {su::max_stamp_bytes + 1, su::max_stamp_bytes}) {
    const auto path = folder / ("s" + std::to_string(size) + ".pdf");
    const Buffer padded = stamp_pdf(size);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(padded.data()), static_cast<std::streamsize>(padded.size()));
    app.toast.reset();
    app.pick_stamp_file(path);
    if (size > su::max_stamp_bytes) {
      ASSERT_TRUE(app.toast);
      EXPECT_EQ(app.toast->text,
                path.filename().string() + " is too large for a stamp (at most 4 MB)");
      EXPECT_FALSE(app.dialog);
    } else {
      EXPECT_FALSE(app.toast);
      ASSERT_TRUE(app.dialog);
      EXPECT_EQ(app.stamp_draft.name, "s4194304");
      EXPECT_EQ(app.stamp_draft.data->size(), su::max_stamp_bytes);
    }
  }
  std::filesystem::remove_all(folder);
}

// A file that placing could not use is refused when the stamp is made, with the reason: no
// dialog, no draft, nothing in the palette.
TEST(StampOptions, AFileThatCannotMakeAStampIsRefusedAtOnce) {
  const Buffer whole = stamp_pdf();
  // A page tree without pages.
  std::string no_page(whole.begin(), whole.end());
  no_page.replace(no_page.find("/Kids [3 0 R] /Count 1"), 22, "/Kids [] /Count 0     ");
  const struct {
    std::string file;
    Buffer bytes;
    std::string reason; // the start of the toast
  } cases[] = {
      {"truncated.pdf", Buffer(whole.begin(), whole.begin() + whole.size() / 3),
       "Couldn't make a stamp: couldn't use truncated.pdf: "},
      {"pageless.pdf", bytes_of(no_page), "Couldn't make a stamp: couldn't use pageless.pdf: "},
      {"broken.png", bytes_of("\x89PNG\r\n\x1a\n"), "Couldn't make a stamp: broken.png: "},
      {"empty.png", {}, "Couldn't make a stamp: empty.png: "},
  };
  auto app = folvex_ui::FolvexApp::make();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    app.toast.reset();
    app.start_custom_stamp(c.file, std::make_shared<const Buffer>(c.bytes));
    EXPECT_FALSE(app.dialog);
    EXPECT_TRUE(app.stamp_draft.file.empty());
    ASSERT_TRUE(app.toast);
    EXPECT_TRUE(app.toast->text.starts_with(c.reason)) << app.toast->text;
    EXPECT_GT(app.toast->text.size(), c.reason.size()) << "the reason is told";
  }
  EXPECT_TRUE(app.custom_stamps.empty());
  // The whole file is taken.
  app.toast.reset();
  app.start_custom_stamp("whole.pdf", std::make_shared<const Buffer>(whole));
  EXPECT_FALSE(app.toast);
  ASSERT_TRUE(app.dialog);
  EXPECT_EQ(app.dialog->kind, folvex_ui::Dialog::Kind::CreateStamp);
}

} // namespace
} // namespace folvex_ui_tests
