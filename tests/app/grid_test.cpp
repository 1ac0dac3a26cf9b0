// The results grid's model over the stand-in plug-in in both orientations, its fixed lines,
// the highlight after fills, Transpose Axes and the View menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QToolBar>

#include "app/ResultsGridModel.h"
#include "app/ResultsGridView.h"
#include "app/frmMain.h"
#include "app/modModes.h"
#include "platform/com/ComObject.h"
#include "platform/eventlog/ChronelLog.h"
#include "tests/app/AppFixture.h"
#include "tests/app/TestSetupControl.h"

namespace vel {
namespace {

class Grid : public test::AppFixture {
 protected:
  Grid() { UseStandIn("Cx"); }
  // The stand-in displays types 3 to 8; 3 and 4 are its fixed types.
  std::unique_ptr<frmMain> Window(int channels, const std::string& ini = "") {
    home.Write("Velmar.ini", "[Hardware]\nModel=Cx\nMode=14\n" + ini);
    auto w = std::make_unique<frmMain>();
    w->Form_Load(SetupFile("site.vms", "Cx", 14, "Velmar", "2.01", channels));
    return w;
  }
};

TEST_F(Grid, ChannelsAsColumnsAndAsRowsAnswerFromTheResults) {
  auto w = Window(3);
  ResultsGridModel& m = *w->GridModel();
  ASSERT_TRUE(m.FrequencyAcross());
  EXPECT_EQ(m.rowCount(), 6);
  EXPECT_EQ(m.columnCount(), 4);
  EXPECT_EQ(m.FixedRows(), 2) << "the fixed types stay above the measured ones";
  EXPECT_EQ(m.FixedColumns(), 1);
  EXPECT_EQ(m.CellText(0, 0), "Type 3");
  EXPECT_EQ(m.CellText(5, 0), "Type 8");
  EXPECT_EQ(m.CellText(1, 2), "4.2 ") << "an empty postfix still leaves its blank";
  EXPECT_EQ(m.data(m.index(2, 3)).toString().toStdString(), "5.3 ");

  m.Rebuild(w->Setup(), w->Measure(), false);
  EXPECT_EQ(m.rowCount(), 4);
  EXPECT_EQ(m.columnCount(), 6);
  EXPECT_EQ(m.FixedRows(), 1);
  EXPECT_EQ(m.FixedColumns(), 2);
  EXPECT_EQ(m.CellText(0, 1), "Type 4");
  EXPECT_EQ(m.CellText(2, 1), "4.2 ");
  EXPECT_EQ(m.CellText(3, 5), "8.3 ");
  EXPECT_EQ(m.CellText(4, 0), "") << "outside the grid";
}

TEST_F(Grid, AnEmptyChannelListKeepsTheCaptionLineAndOneEmptyLine) {
  auto w = Window(0);
  ResultsGridModel& m = *w->GridModel();
  EXPECT_EQ(m.ChannelLines(), 2);
  EXPECT_EQ(m.columnCount(), 2);
  EXPECT_EQ(m.CellText(0, 0), "Type 3");
  EXPECT_EQ(m.CellText(0, 1), "");
}

TEST_F(Grid, FillsOfOneCellHighlightItAndARebuildSwitchesTheHighlightOff) {
  auto w = Window(3);
  EXPECT_FALSE(w->GridHighlight());
  w->UpdateGrid(2, 5);
  EXPECT_TRUE(w->GridHighlight());
  auto* sel = w->Grid()->selectionModel();
  EXPECT_TRUE(sel->isSelected(w->GridModel()->index(2, 2))) << "type 5 of channel 2";
  EXPECT_EQ(sel->selectedIndexes().size(), 1);
  // A whole channel line selects its measured cells.
  w->UpdateGrid(3, -1);
  EXPECT_TRUE(w->GridHighlight());
  EXPECT_EQ(sel->selectedIndexes().size(), 4) << "rows 2 to 5 of column 3";
  w->RebuildGrid();
  EXPECT_FALSE(w->GridHighlight());
  EXPECT_TRUE(sel->selectedIndexes().isEmpty());
  // With channels as rows a fill of a type not displayed leaves the highlight as it was.
  w->mnuViewTransposeAxes_Click();
  w->UpdateGrid(1, 2);
  EXPECT_FALSE(w->GridHighlight());
}

TEST_F(Grid, TransposeAxesRebuildsTheOtherWayAndStoresTheChoiceAtOnce) {
  auto w = Window(3);
  w->mnuView_Click();
  EXPECT_TRUE(w->TransposeAxesItem()->isEnabled()) << "the stand-in's display axis is selectable";
  w->mnuViewTransposeAxes_Click();
  EXPECT_FALSE(w->GridModel()->FrequencyAcross());
  EXPECT_FALSE(w->Settings().XAxisIsFrequency);
  EXPECT_EQ(w->StatusPanel(1), "Ready");
  const std::string ini = home.Read("Velmar.ini");
  EXPECT_NE(ini.find("[Layout]"), std::string::npos);
  auto again = Window(3, ini.substr(ini.find("[Layout]")));
  EXPECT_FALSE(again->GridModel()->FrequencyAcross());
}

TEST_F(Grid, ToolbarAndStatusBarItemsShowAndHideTheirBars) {
  auto w = Window(3);
  w->show();
  w->mnuView_Click();
  EXPECT_TRUE(w->ToolBarItem()->isChecked());
  EXPECT_TRUE(w->StatusBarItem()->isChecked());
  w->ToolBarItem()->trigger();
  EXPECT_FALSE(w->findChild<QToolBar*>("tbToolBar")->isVisible());
  w->StatusBarItem()->trigger();
  w->mnuView_Click();
  EXPECT_FALSE(w->ToolBarItem()->isChecked());
  EXPECT_FALSE(w->StatusBarItem()->isChecked());
  w->ToolBarItem()->trigger();
  EXPECT_TRUE(w->findChild<QToolBar*>("tbToolBar")->isVisible());
}

}  // namespace
}  // namespace vel

namespace vel {
namespace {

TEST(MainLayout, TheProgressBarLiesOverPanelTwoForEveryWindowWidth) {
  struct Case {
    bool maximised;
    double outer, left, width;
  };
  // Panels 1500 (what the others leave), 2060 and 2000 twips.
  const Case cases[] = {{false, 9000, 1560, 2000}, {false, 3860, 1560, 2000}, {false, 3000, 1560, 1140},
                        {false, 1900, 1560, 40},   {false, 1800, 1900, 2060}, {true, 12000, 7580, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outer);
    double left = 0, width = 0;
    frmMain::ProgressPlacement(c.maximised, c.outer, 1500, 2060, 2000, left, width);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(width, c.width);
  }
}

// Panel 3 holds the name of every standard whole, in the font it draws the name in.
TEST_F(Grid, StatusPanelThreeShowsEveryStandardsNameUnclipped) {
  auto w = Window(3);
  w->show();
  auto* panel = w->findChild<QLabel*>("stbPanel3");
  ASSERT_NE(panel, nullptr);
  for (int32_t mode : StandardModes()) {
    SCOPED_TRACE(mode);
    home.Write("Velmar.ini", "[Hardware]\nModel=" + ModeModelTag(mode) + "\nMode=" + std::to_string(mode) + "\n");
    w->ReadSettings(SS_HARDWARE);
    QCoreApplication::processEvents();
    ASSERT_EQ(w->StatusPanel(3), ModeName(mode));
    const int room = panel->contentsRect().width() - 2 * panel->margin();
    EXPECT_GE(room, panel->fontMetrics().horizontalAdvance(panel->text())) << w->StatusPanel(3);
    EXPECT_GE(panel->width(), panel->sizeHint().width());
  }
}

TEST_F(Grid, AWindowTooLowHidesThePictureBoxAndEnlargingItShowsItAgain) {
  auto w = Window(3);
  w->show();
  w->resize(600, 400);
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->PictureBox()->isVisible());
  const int fullHeight = w->PictureBox()->height();
  EXPECT_EQ(w->Grid()->height(), fullHeight) << "the grid fills its picture box";
  w->StatusBarItem()->trigger();
  QCoreApplication::processEvents();
  EXPECT_GT(w->PictureBox()->height(), fullHeight) << "the status bar's height goes to the grid";
  w->StatusBarItem()->trigger();
  // Below the frame's bars and margins nothing is left for the picture box.
  w->centralWidget()->resize(w->centralWidget()->width(), 4);
  w->Form_Resize();
  EXPECT_FALSE(w->PictureBox()->isVisible());
  w->resize(600, 440);
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->PictureBox()->isVisible());
}

}  // namespace
}  // namespace vel

namespace vel {
namespace {

TEST_F(Grid, SetupLeftWithCancelChangesNothingAndOkRebuildsTheGrid) {
  auto w = Window(3);
  const auto control = test::ControlOf(w->Setup());
  w->UpdateGrid(2, 5);
  w->ShowStatus("Measuring");
  control->setEditAnswer(false);
  w->mnuViewProperties_Click();
  EXPECT_EQ(w->StatusPanel(1), "Measuring");
  EXPECT_TRUE(w->GridHighlight()) << "no rebuild";
  control->setEditAnswer(true);
  w->mnuViewProperties_Click();
  EXPECT_EQ(w->StatusPanel(1), "Ready");
  EXPECT_FALSE(w->GridHighlight());
}

TEST_F(Grid, EventLogSwitchesFollowTheLoggingOptions) {
  auto w = Window(3);
  w->Options().LogErrorMessages = true;
  w->Options().LogRemoteControlMessages = false;
  w->ApplyEventLogOptions();
  IChronelLog log;
  EXPECT_TRUE(log.CategoryEnabled(4));
  EXPECT_FALSE(log.CategoryEnabled(5));
  EXPECT_FALSE(log.CategoryEnabled(6));
}

TEST_F(Grid, ColumnsStartAtTheirWidthAndOnlyGrowWithTheirTexts) {
  auto w = Window(3);
  const double tx = frmMain::TwipsPerPixelX();
  const int start = static_cast<int>(1000 / tx + 0.5);
  // "Type 3" is narrower than 1000 twips in the grid's font: the column keeps its width.
  EXPECT_EQ(w->Grid()->ColWidth(0), start);
  w->Grid()->SetColWidth(2, 1);
  w->UpdateGrid(2, -1);
  const int grown = w->Grid()->ColWidth(2);
  EXPECT_GE(grown, static_cast<int>(w->Grid()->fontMetrics().horizontalAdvance("4.2 ") * 1.1) - 1);
  w->Grid()->SetColWidth(2, 500);
  w->UpdateGrid(2, -1);
  EXPECT_EQ(w->Grid()->ColWidth(2), 500) << "a narrower text never narrows a column";
}

// A rebuild hands the grid's headers every width while they do not repaint (a width that
// reaches a header that repaints makes it work out where every column before it starts,
// which a fill of a long channel list pays once per column) and tells the views of its
// cells once, in both layouts; the widths are those that a fill line by line gives, in
// every part of the grid. A large font makes the texts wider than the columns start.
TEST_F(Grid, ARebuildSetsEveryWidthAtOnceAndTellsTheViewsOnce) {
  constexpr int kChannels = 300;
  for (const bool across : {true, false}) {
    SCOPED_TRACE(across ? "channels as columns" : "channels as rows");
    auto w = Window(kChannels);
    if (w->GridModel()->FrequencyAcross() != across) w->mnuViewTransposeAxes_Click();
    ResultsGridView* g = w->Grid();
    g->setFont(QFont(QStringLiteral("Courier New"), 40));
    w->show();
    w->RebuildGrid();
    QCoreApplication::processEvents();
    const ResultsGridModel& m = *w->GridModel();
    std::vector<QTableView*> parts{g};
    for (auto part : {ResultsGridView::FixedRowsBand, ResultsGridView::FixedColumnsBand, ResultsGridView::Corner})
      parts.push_back(g->FixedPart(part));
    int refreshes = 0, repaintingResizes = 0;
    std::vector<QMetaObject::Connection> counted{
        QObject::connect(&m, &QAbstractItemModel::dataChanged, [&] { ++refreshes; })};
    for (QTableView* part : parts) {
      QHeaderView* header = part->horizontalHeader();
      counted.push_back(QObject::connect(header, &QHeaderView::sectionResized, [&, header] {
        if (header->updatesEnabled()) ++repaintingResizes;
      }));
    }
    w->RebuildGrid();
    for (const auto& c : counted) QObject::disconnect(c);
    EXPECT_EQ(refreshes, 1);
    // Hiding the fixed columns in the scrolling view and in the band above it resizes them there.
    EXPECT_LE(repaintingResizes, 2 * m.FixedColumns());
    std::vector<int> rebuilt;
    for (int c = 0; c < m.columnCount(); ++c) {
      rebuilt.push_back(g->ColWidth(c));
      for (QTableView* part : parts)
        if (!part->isColumnHidden(c)) {
          EXPECT_EQ(part->columnWidth(c), rebuilt.back()) << "column " << c;
        }
    }
    const int start = static_cast<int>((across ? 1000 : 100) / frmMain::TwipsPerPixelX() + 0.5);
    EXPECT_GT(*std::max_element(rebuilt.begin(), rebuilt.end()), start) << "no column grew";
    for (int c = 0; c < m.columnCount(); ++c) g->SetColWidth(c, start);
    for (int i = 0; i <= kChannels; ++i) across ? w->FillGridColumn(i, -1) : w->FillGridRow(i, -1);
    for (int c = 0; c < m.columnCount(); ++c)
      EXPECT_EQ(g->ColWidth(c), rebuilt[static_cast<size_t>(c)]) << "column " << c << ", filled line by line";
  }
}

// The demo's captions and cells, in the fixed-width font the grid draws them in, with the
// real family Cx plug-in where it is built: no column is narrower than its widest text.
TEST_F(Grid, EveryCaptionAndCellOfTheDemoFitsItsColumnInTheGridsFont) {
  SKIP_UNLESS_PLUGINS_FOUND("Cx");
  // The real plug-in, not the stand-in.
  for (const char* id : {"VelprocCx.clsSetup", "VelprocCx.clsSupport"}) RegisterFactory(id, {});
  std::filesystem::copy_file(test::DemoFile("demo.vms"), home / "demo.vms");
  for (bool across : {true, false}) {
    SCOPED_TRACE(across ? "channels as columns" : "channels as rows");
    home.Write("Velmar.ini", std::string("[Hardware]\nModel=Cx\nMode=14\n[Layout]\nX Axis Is Frequency=") +
                                 (across ? "-1" : "0") + "\n");
    frmMain w;
    w.Form_Load(home / "demo.vms");
    ASSERT_TRUE(w.HasProcessObjects());
    ResultsGridModel& m = *w.GridModel();
    ASSERT_GT(m.rowCount() * m.columnCount(), 10);
    const QFontMetrics drawn = w.Grid()->fontMetrics();
    for (int c = 0; c < m.columnCount(); ++c)
      for (int r = 0; r < m.rowCount(); ++r) {
        const QString text = QString::fromStdString(m.CellText(r, c));
        EXPECT_GE(w.Grid()->ColWidth(c), drawn.horizontalAdvance(text)) << text.toStdString();
      }
  }
}

}  // namespace
}  // namespace vel

#include <QScrollBar>

namespace vel {
namespace {

TEST_F(Grid, ShowingAChannelSelectsItsLineAndScrollsItIntoView) {
  auto w = Window(40);
  w->show();
  w->resize(600, 400);
  QCoreApplication::processEvents();
  w->ShowGridPosition(40);
  QScrollBar* bar = w->Grid()->horizontalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum()) << "the last column wholly in view";
  auto* sel = w->Grid()->selectionModel();
  EXPECT_EQ(sel->selectedIndexes().size(), 4) << "the measured rows of channel 40";
  EXPECT_TRUE(sel->isSelected(w->GridModel()->index(5, 40)));
  EXPECT_TRUE(w->GridHighlight());
  w->ShowGridPosition(2);
  EXPECT_EQ(w->Grid()->LeftCol(), 2) << "a column left of the view becomes its first";
  w->ShowGridPosition(0);  // the caption column is fixed: nothing moves
  EXPECT_TRUE(sel->isSelected(w->GridModel()->index(2, 2)));
}

}  // namespace
}  // namespace vel

namespace vel {
namespace {

// The fixed lines stay where they are while the cells scroll under them, in both layouts:
// the band of the fixed rows follows the cells across, the band of the fixed columns
// follows them down, and the corner never moves.
TEST_F(Grid, CaptionsAndFixedLinesStayInPlaceWhileTheCellsScroll) {
  for (const bool across : {true, false}) {
    SCOPED_TRACE(across ? "channels as columns" : "channels as rows");
    auto w = Window(40);
    if (w->GridModel()->FrequencyAcross() != across) w->mnuViewTransposeAxes_Click();
    ASSERT_EQ(w->GridModel()->FrequencyAcross(), across);
    w->show();
    w->resize(600, 300);
    QCoreApplication::processEvents();
    ResultsGridView* g = w->Grid();
    const ResultsGridModel& m = *w->GridModel();
    EXPECT_EQ(g->FixedRows(), m.FixedRows());
    EXPECT_EQ(g->FixedColumns(), m.FixedColumns());
    w->ShowGridPosition(40);
    QCoreApplication::processEvents();
    QTableView* rowsBand = g->FixedPart(ResultsGridView::FixedRowsBand);
    QTableView* columnsBand = g->FixedPart(ResultsGridView::FixedColumnsBand);
    QTableView* corner = g->FixedPart(ResultsGridView::Corner);
    ASSERT_TRUE(rowsBand->isVisible() && columnsBand->isVisible() && corner->isVisible());
    const QRect cells = g->viewport()->geometry();
    EXPECT_EQ(columnsBand->geometry().right() + 1, cells.left()) << "the fixed columns lie beside the cells";
    EXPECT_EQ(rowsBand->geometry().bottom() + 1, cells.top()) << "the fixed rows lie above them";
    EXPECT_EQ(corner->geometry().topLeft(), QPoint(columnsBand->x(), rowsBand->y()));
    // The scrolling view leaves the fixed lines to the bands.
    for (int r = 0; r < m.FixedRows(); ++r) EXPECT_TRUE(g->isRowHidden(r));
    for (int c = 0; c < m.FixedColumns(); ++c) EXPECT_TRUE(g->isColumnHidden(c));
    auto text = [](QTableView* v, QPoint p) { return v->model()->data(v->indexAt(p)).toString().toStdString(); };
    EXPECT_EQ(text(corner, {2, 2}), "Type 3") << "the corner keeps the first caption";
    if (across) {
      EXPECT_GT(g->LeftCol(), 2) << "the channel columns scrolled";
      EXPECT_EQ(g->TopRow(), 2);
      EXPECT_EQ(columnsBand->columnAt(0), 0) << "the caption column stays";
      EXPECT_EQ(rowsBand->columnAt(2), g->columnAt(2)) << "the fixed rows follow the cells across";
      EXPECT_EQ(text(rowsBand, {2, 2}), m.CellText(0, g->LeftCol()));
      EXPECT_EQ(text(columnsBand, {2, 2}), "Type 5");
    } else {
      EXPECT_GT(g->TopRow(), 2) << "the channel rows scrolled";
      EXPECT_EQ(rowsBand->rowAt(0), 0) << "the caption row stays";
      EXPECT_EQ(columnsBand->rowAt(2), g->rowAt(2)) << "the fixed columns follow the cells down";
      EXPECT_EQ(text(columnsBand, {2, 2}), m.CellText(g->TopRow(), 0));
    }
    // A fixed column widened in the grid widens its band and moves the cells along.
    const int before = columnsBand->width();
    g->SetColWidth(0, g->ColWidth(0) + 30);
    EXPECT_EQ(columnsBand->width(), before + 30);
    EXPECT_EQ(g->viewport()->geometry().left(), cells.left() + 30);
  }
}

}  // namespace
}  // namespace vel
