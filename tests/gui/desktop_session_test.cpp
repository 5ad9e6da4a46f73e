// A new user's first session with the desktop program, through its widgets:
// add the night's directory, read it, analyse all and stop after the first
// clip, analyse again, export the summary and the report, change the window
// and the clip grid's columns, close, start again and find them as left.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QXmlStreamReader>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/startup.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "platform/qt/message_pump.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/stop_dlg.h"
#include "tests/gui/qt_app.h"
#include "tests/support/recording_ui.h"
#include "tools/synth/synth_clip.h"
#include "ui/ck_list.h"
#include "ui/control_id.h"
#include "ui/k_dlg.h"
#include "ui/k_sheet.h"
#include "ui/main_window_run.h"
#include "ui/page_main.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;

// The real front end, with the user's answers scripted: the folder chooser
// picks the night, the save choosers keep the proposed name in the export
// folder, and the Stop button of a chosen progress dialog is pressed as soon
// as that dialog is open. Messages are recorded instead of shown.
class ScriptedUi : public QtUi {
 public:
  std::string folder;
  std::string exportDir;
  int stopInDialog = 0;  // 1-based count of progress dialogs; 0: never stop
  int dialogs = 0;
  std::vector<std::string> messages;
  std::vector<std::string> saveTitles;

  void showMessage(const std::string& text) override { messages.push_back(text); }
  Answer ask(const std::string& text, bool withCancel) override {
    messages.push_back(text);
    return withCancel ? Answer::Cancel : Answer::No;
  }
  std::string chooseFolder(const std::string&, const std::string&) override { return folder; }
  std::string chooseSaveFile(const FileChoice& choice) override {
    saveTitles.push_back(choice.title);
    return exportDir + "/" + choice.proposedName;
  }
  void runProgressDialog(const ProgressDialogSpec& spec) override {
    if (++dialogs == stopInDialog) {
      QTimer::singleShot(0, [this] {
        ASSERT_NE(progressDialog(), nullptr);
        auto* stop = progressDialog()->findChild<QPushButton*>(QString::number(CStopDlg::kStopId));
        ASSERT_NE(stop, nullptr);
        stop->click();
      });
    }
    QtUi::runProgressDialog(spec);
  }
};

class DesktopSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(KV2_SOURCE_DIR) / "data", home(), fs::copy_options::recursive);
    fs::create_directories(root.file("out"));
    synth::SynthContext context;
    synth::loadContext("", "", context);
    synth::SetOptions options;
    options.preset = "test";
    clipCount = synth::generateSet(options, context, night());
    ui.folder = night();
    ui.exportDir = root.file("out");
    setUiHooks(&ui);
  }
  void TearDown() override { setUiHooks(nullptr); }

  std::string night() const { return root.file("night"); }
  std::string home() const { return root.file("home"); }
  int recordsWritten() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(night()))
      if (entry.path().filename().string().ends_with("A.XML")) ++count;
    return count;
  }
  static void click(CPageMain* page, int id) {
    QPushButton* button = findControl<QPushButton>(page, id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }
  static CPageMain* mainPage(MainWindowRun& run) {
    return static_cast<CPageMain*>(run.window().page(PageId::Main));
  }

  test::TempDir root;
  ScriptedUi ui;
  MessagePump pump;
  int clipCount = 0;
};

TEST_F(DesktopSessionTest, FirstNightThroughTheWindowAndBackAfterARestart) {
  ASSERT_GE(clipCount, 4);
  QRect geometry, leftSheet;
  std::vector<int> shownColumns;
  ASSERT_EQ(startUpState(home(), nullptr), 1);
  {
    MainWindowRun run(ui);
    CPageMain* page = mainPage(run);
    ASSERT_NE(page, nullptr);
    CKList* clips = page->clipList();
    EXPECT_EQ(clips->rowCount(), 0);  // no clip is selected or listed at start

    click(page, CPageMain::kAddDirId);
    ASSERT_EQ(page->dirList()->rowCount(), 1);
    EXPECT_EQ(page->dirList()->CellText(0, 1), night());
    EXPECT_EQ(page->dirList()->CellText(0, 0), "*");

    click(page, CPageMain::kReadDirId);
    ASSERT_EQ(clips->rowCount(), clipCount);
    EXPECT_EQ(findControl<QLabel>(page, CPageMain::kClipCountId)->text(),
              QString::asprintf("%d clips", clipCount));
    EXPECT_EQ(clips->selectedRow(), 0);
    EXPECT_EQ(run.window().windowTitle().toStdString(),
              "KorvaneV2 " + night() + "/" + clips->CellText(0, 0));

    // Stop while the second clip is being analysed: the first has its
    // record, the last ones have none, and the list shows where it stopped.
    ui.stopInDialog = 2;
    click(page, CPageMain::kAnalyzeAllId);
    EXPECT_EQ(ui.dialogs, 2);
    EXPECT_EQ(ui.progressDialog(), nullptr);
    const int afterStop = recordsWritten();
    EXPECT_GE(afterStop, 1);
    EXPECT_LE(afterStop, 2);
    EXPECT_TRUE(fs::exists(night() + "/" + clips->CellText(0, 0) + "A.XML"));
    EXPECT_EQ(clips->CellText(0, 5).substr(5, 1), "X");  // media: the record's mark
    EXPECT_EQ(clips->selectedRow(), 1);
    EXPECT_EQ(appState().currentClip, clips->LineOfRow(1));

    // Analysing again goes on from the clip where it stopped, to the end.
    ui.stopInDialog = 0;
    ui.dialogs = 0;
    click(page, CPageMain::kAnalyzeAllId);
    EXPECT_EQ(ui.dialogs, clipCount - 1);
    EXPECT_EQ(recordsWritten(), clipCount);
    for (int row = 0; row < clips->rowCount(); ++row) {
      EXPECT_EQ(clips->CellText(row, 5).substr(5, 1), "X") << row;
      EXPECT_FALSE(clips->CellText(row, 2).empty()) << row;  // each clip has its class
    }
    EXPECT_EQ(clips->selectedRow(), clipCount - 1);

    click(page, CPageMain::kSummaryId);
    click(page, CPageMain::kReportId);
    EXPECT_EQ(ui.saveTitles, (std::vector<std::string>{"Save M*CSV file", "Save Rxml file"}));
    std::vector<fs::path> csv, xml;
    for (const auto& entry : fs::directory_iterator(root.file("out"))) {
      if (entry.path().extension() == ".csv") csv.push_back(entry.path());
      if (entry.path().filename().string().ends_with("R.xml")) xml.push_back(entry.path());
    }
    ASSERT_EQ(csv.size(), 1u);
    ASSERT_EQ(xml.size(), 1u);
    // The summary: a line per object of the night, each with the same number of fields.
    const std::string summary = test::readFile(csv[0].string());
    std::vector<int> fields;
    for (size_t at = 0, end; at < summary.size(); at = end + 1) {
      end = summary.find('\n', at);
      if (end == std::string::npos) end = summary.size();
      const std::string line = summary.substr(at, end - at);
      if (!line.empty())
        fields.push_back(static_cast<int>(std::count(line.begin(), line.end(), ',')));
    }
    ASSERT_GE(fields.size(), static_cast<size_t>(clipCount));
    for (int count : fields) EXPECT_EQ(count, fields.front());
    // The report: well-formed XML.
    QXmlStreamReader report(QByteArray::fromStdString(test::readFile(xml[0].string())));
    int elements = 0;
    while (!report.atEnd())
      if (report.readNext() == QXmlStreamReader::StartElement) ++elements;
    EXPECT_FALSE(report.hasError()) << report.errorString().toStdString();
    EXPECT_GT(elements, 3);

    // The user's own layout: a new place and size, one column hidden, one widened.
    run.window().setGeometry(QRect(60, 40, 900, 640));
    clips->runHeaderCommand(CKList::kMenuHide, 1);
    clips->horizontalHeader()->resizeSection(0, 177);
    shownColumns = clips->rows().shownEntries();
    geometry = run.window().geometry();
    leftSheet = run.window().leftSheet()->geometry();
    run.window().close();
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
  }
  shutDownState();

  ASSERT_EQ(startUpState(home(), nullptr), 1);
  {
    MainWindowRun run(ui);
    EXPECT_EQ(run.window().geometry(), geometry);
    EXPECT_EQ(run.window().leftSheet()->geometry(), leftSheet);
    CPageMain* page = mainPage(run);
    CKList* clips = page->clipList();
    EXPECT_EQ(clips->rows().shownEntries(), shownColumns);
    EXPECT_EQ(clips->rows().shownEntries().front(), 0);
    EXPECT_EQ(clips->columnWidth(0), 177);
    ASSERT_EQ(page->dirList()->rowCount(), 1);
    EXPECT_EQ(page->dirList()->CellText(0, 1), night());
    // Reading the night again finds every clip analysed.
    click(page, CPageMain::kReadDirId);
    ASSERT_EQ(clips->rowCount(), clipCount);
    for (int row = 0; row < clips->rowCount(); ++row)
      EXPECT_EQ(clips->CellText(row, 5).substr(5, 1), "X") << row;
    run.window().close();
  }
  shutDownState();
}

}  // namespace
}  // namespace kv2
