/*
 * Checks the order of the model search, what makes a folder qualify, the error texts, the failure
 * on a damaged model and the alphabet. The tests fill temporary folders with links to the system's
 * models and steer the search through FOLVEX_MODELS, which is put back at the end of each scope.
 * They need the system's model files, and the search order test also a build that defines
 * FOLVEX_BUILD_MODELS.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "folvex/ocr/ocr.h"
#include "folvex/testing/testing.h"

namespace {

namespace fs = std::filesystem;
using folvex_ocr::Models;
using folvex_ocr::Ocr;
using folvex_ocr::OcrError;

// Sets FOLVEX_MODELS for one test and puts back what was there.
class ModelsVariable {
 public:
  explicit ModelsVariable(const fs::path& dir) {
    // The value is copied before setenv, which may invalidate the pointer getenv gave.
    if (const char* was = std::getenv("FOLVEX_MODELS"))
      old_ = was;
    setenv("FOLVEX_MODELS", dir.c_str(), 1);
  }
  ~ModelsVariable() {
    if (old_)
      setenv("FOLVEX_MODELS", old_->c_str(), 1);
    else
      unsetenv("FOLVEX_MODELS");
  }

 private:
  // Empty when the variable was not set, so that the destructor can tell this from a variable set
  // to an empty string.
  std::optional<std::string> old_;
};

// The system's models, which the build's own folder links to.
const fs::path system_models = "/usr/share/tesseract-ocr/5/tessdata";

void link_model(const fs::path& dir, const char* system_name, const char* name) {
  fs::create_directories(dir);
  // The link is made even if its target does not exist; in_dir follows it, so a missing system
  // model shows up as a folder that does not qualify.
  fs::create_symlink(system_models / system_name, dir / (std::string(name) + ".traineddata"));
}

TEST(Models, SearchesTheVariableFirstThenBesideTheProgramThenTheBuild) {
  folvex_testing::TempDir tmp;
  ModelsVariable var(tmp.path());
  const auto dirs = Models::search_dirs();
  // One from the variable, three beside the program and one from the build.
  ASSERT_EQ(dirs.size(), 5u);
  EXPECT_EQ(dirs[0], tmp.path());
  const fs::path exe_dir = fs::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(std::vector(dirs.begin() + 1, dirs.begin() + 4), Models::dirs_beside_exe(exe_dir));
  EXPECT_EQ(Models::dirs_beside_exe("/opt/f/bin"),
            (std::vector<fs::path>{"/opt/f/bin/models", "/opt/f/bin/../Resources/models",
                                   "/opt/f/bin/../share/folvex/models"}));
  // The build's folder holds the system's models, so a plain search finds them.
  EXPECT_TRUE(Models::in_dir(dirs[4]));
}

TEST(Models, AFolderQualifiesOnlyWithBothModelsAsFiles) {
  folvex_testing::TempDir tmp;
  link_model(tmp / "both", "osd.traineddata", "text-detection");
  link_model(tmp / "both", "eng.traineddata", "text-recognition");
  link_model(tmp / "one", "osd.traineddata", "text-detection");
  link_model(tmp / "folder", "osd.traineddata", "text-detection");
  // A folder under the model's file name: the path exists but is no regular file, so in_dir must
  // refuse it.
  fs::create_directories(tmp / "folder" / "text-recognition.traineddata");
  struct Case {
    const char* dir;
    bool found;
  } cases[] = {{"both", true}, {"one", false}, {"folder", false}, {"missing", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    const auto found = Models::in_dir(tmp / c.dir);
    ASSERT_EQ(found.has_value(), c.found);
    if (found) {
      EXPECT_EQ(found->detection, tmp / "both" / "text-detection.traineddata");
      EXPECT_EQ(found->recognition, tmp / "both" / "text-recognition.traineddata");
    }
  }
  {
    // The variable's folder wins when it qualifies; one that does not is passed over.
    ModelsVariable var(tmp / "both");
    EXPECT_EQ(Models::find()->detection, tmp / "both" / "text-detection.traineddata");
  }
  ModelsVariable var(tmp / "one");
  ASSERT_TRUE(Models::find());
  // "one" holds the detection model alone, so find must go on to a later folder rather than take
  // that single file.
  EXPECT_NE(Models::find()->detection.parent_path(), tmp / "one");
}

TEST(Models, ErrorTextsAreTheUsersMessages) {
  EXPECT_EQ(OcrError::not_installed().message(),
            "the text recognition models are not installed (reinstall Folvex, or set "
            "FOLVEX_MODELS to the folder that holds them)");
  EXPECT_EQ(OcrError::empty_image().message(), "the image is empty");
  EXPECT_EQ(OcrError::load("ocr engine", "x").message(), "loading ocr engine: x");
}

TEST(Models, ACutOrForeignModelFailsToLoadNamingItsFullPath) {
  folvex_testing::TempDir tmp;
  const auto whole = folvex_testing::read_file(system_models / "eng.traineddata");
  // Shows that a real model was read; a tenth of a tiny file would prove little about a cut one.
  ASSERT_GT(whole.size(), 100000u);
  link_model(tmp.path(), "osd.traineddata", "text-detection");
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut to a tenth", std::string(whole.begin(), whole.begin() + whole.size() / 10)},
      {"a text file", "not a model\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path recognition = tmp / "text-recognition.traineddata";
    // Each round overwrites the same path. in_dir looks at names and file types, not at content,
    // so the bad file passes it and the failure comes from Ocr::load.
    folvex_testing::write_file(recognition, c.bytes);
    const auto loaded = Ocr::load(*Models::in_dir(tmp.path()));
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind(), OcrError::Kind::Load);
    EXPECT_EQ(loaded.error().message(),
              "loading " + recognition.string() +
                  ": not a model file the recognition engine can read");
  }
}

TEST(Models, TheAlphabetHasItsNinetySixCharactersInClassOrder) {
  const std::string& a = folvex_ocr::alphabet();
  EXPECT_EQ(a, " 0123456789!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\xE2\x82\xAC"
               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The space, 10 digits, 32 punctuation signs and 52 letters make the 95.
  EXPECT_EQ(a.size(), 95u + 3u);  // 95 one-byte characters and the euro's three bytes
}

}  // namespace
