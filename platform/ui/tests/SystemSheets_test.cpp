// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ui/ActivityViewController.h"
#include "platform/ui/DocumentPickerViewController.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace platform::ui::testing {
namespace {

namespace fs = std::filesystem;

// Drives the share sheet and the document picker with typed commands, against real files in a
// temporary directory. The fixture puts a root controller in a window; each test presents a sheet
// on it, acts through an InputDriver, then checks what root still presents and what the callbacks
// recorded. The picker test also looks at the disk, and its steps build on each other: the last
// export is refused because an earlier one succeeded.
struct PickerRecorder : DocumentPickerDelegate {
  void documentPickerDidPickDocumentsAtURLs(DocumentPickerViewController&, const std::vector<URL>& urls) override {
    picked = urls;
  }
  void documentPickerWasCancelled(DocumentPickerViewController&) override { ++cancelled; }
  std::vector<URL> picked;
  int cancelled = 0;
};

// The UiTest constructor resets the process-wide state first, then `dir` and `root` are
// initialised, so the constructor body can use all three.
class SystemSheetsTest : public UiTest {
 protected:
  SystemSheetsTest() {
    // Both tests in a process use the same path, so each starts by clearing it.
    fs::remove_all(dir);
    fs::create_directories(dir / "chosen");
    // The temporary stream closes at the end of the statement, so the bytes are written before a
    // test reads the file.
    std::ofstream(dir / "photo.png") << "png";
    show(root);
  }
  ~SystemSheetsTest() override { fs::remove_all(dir); }

  URL file() const { return *URL::fileURLWithPath((dir / "photo.png").string()); }

  fs::path dir = fs::temp_directory_path() / ("sheets-test-" + std::to_string(::getpid()));
  std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
};

TEST_F(SystemSheetsTest, TheShareSheetShowsWhatItWasAskedToOfferAndClosesSharingNothing) {
  auto sheet = std::make_shared<ActivityViewController>(std::vector<URL>{file()});
  sheet->setExcludedActivityTypes({ActivityType::saveToCameraRoll});
  // One entry per call, so the size check below also catches a handler that runs twice.
  std::vector<std::pair<std::optional<std::string>, bool>> answers;
  sheet->setCompletionWithItemsHandler(
      [&](const std::optional<std::string>& type, bool completed) { answers.emplace_back(type, completed); });
  root->present(sheet, false);
  const auto text = ScreenText::render(*windows.back());
  EXPECT_NE(text.find("Item " + file().absoluteString()), std::string::npos) << text;
  EXPECT_NE(text.find("Excluded SaveToCameraRoll"), std::string::npos) << text;

  std::ostringstream out;
  InputDriver driver(out);
  EXPECT_TRUE(driver.execute("tap Close"));
  EXPECT_EQ(root->presentedViewController(), nullptr);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], std::make_pair(std::optional<std::string>(), false));
}

TEST_F(SystemSheetsTest, TheDocumentPickerCopiesToTheTypedFolderOrShowsWhyNot) {
  auto picker = std::make_shared<DocumentPickerViewController>(std::vector<URL>{file()});
  auto recorder = std::make_shared<PickerRecorder>();
  picker->setDelegate(recorder);
  root->present(picker, false);
  std::ostringstream out;
  InputDriver driver(out);

  // A folder that is not there: the picker stays and says so.
  EXPECT_TRUE(driver.execute("type Destination " + (dir / "missing").string()));
  // True although the export fails: the result tells that the command was carried out, not that
  // the picker succeeded.
  EXPECT_TRUE(driver.execute("tap Export"));
  EXPECT_EQ(root->presentedViewController(), picker);
  EXPECT_NE(picker->errorText().find("missing"), std::string::npos);

  EXPECT_TRUE(driver.execute("type Destination " + (dir / "chosen").string()));
  EXPECT_TRUE(driver.execute("tap Export"));
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_TRUE(fs::exists(dir / "chosen" / "photo.png"));
  EXPECT_TRUE(fs::exists(dir / "photo.png"));
  // The recorder overwrites `picked` on each call, so this counts the URLs of the last call, not
  // the calls.
  ASSERT_EQ(recorder->picked.size(), 1u);
  EXPECT_EQ(recorder->picked[0].path(), (dir / "chosen" / "photo.png").string());

  // The same place again: nothing is overwritten.
  root->present(picker, false);
  EXPECT_FALSE(picker->exportTo((dir / "chosen").string()));
  EXPECT_TRUE(driver.execute("tap Cancel"));
  // Counted over the whole test, so neither the finished export nor the refused ones reported a
  // cancel.
  EXPECT_EQ(recorder->cancelled, 1);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

}  // namespace
}  // namespace platform::ui::testing
