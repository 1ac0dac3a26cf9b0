// The results grid over the plug-in's results, the View menu and the window's layout.
#include <QAction>
#include <QFontMetrics>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QProgressBar>
#include <QLabel>
#include <QResizeEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>

#include <algorithm>
#include <cmath>

#include "app/ResultsGridModel.h"
#include "app/ResultsGridView.h"
#include "app/frmMain.h"
#include "app/modModes.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Runtime.h"

namespace vel {

void frmMain::BuildGrid() {
  // The picture box frames the grid 30 twips from the sides and 60 below the toolbar.
  auto* frame = new QWidget(this);
  frame->setObjectName(QStringLiteral("picFrame"));
  frame->setMinimumSize(0, 0);
  picMeasurement = new QWidget(frame);
  picMeasurement->setObjectName(QStringLiteral("picMeasurement"));
  grdMeasurement = new ResultsGridView(picMeasurement);
  grdMeasurement->setObjectName(QStringLiteral("grdMeasurement"));
  mGridModel = new ResultsGridModel(this);
  grdMeasurement->setModel(mGridModel);
  grdMeasurement->horizontalHeader()->hide();
  grdMeasurement->verticalHeader()->hide();
  grdMeasurement->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The grid never keeps the keyboard focus: the window's shortcuts stay with the window.
  grdMeasurement->setFocusPolicy(Qt::NoFocus);
  grdMeasurement->setSelectionMode(QAbstractItemView::NoSelection);
  QFont gridFont(QStringLiteral("Courier New"));
  gridFont.setStyleHint(QFont::TypeWriter);
  gridFont.setPointSizeF(8.25);
  grdMeasurement->setFont(gridFont);
  picMeasurement->setFont(gridFont);
  setCentralWidget(frame);
}

void frmMain::BuildViewMenu() {
  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  mnuView = view;
  mnuViewTransposeAxes = view->addAction(QStringLiteral("Transpose &Axes"), this, [this] {
    Guarded("Transpose Axes", [this] { mnuViewTransposeAxes_Click(); });
  });
  view->addSeparator();
  mnuViewToolBar = view->addAction(QStringLiteral("&Toolbar"), this, [this] { mnuViewToolBar_Click(); });
  mnuViewToolBar->setCheckable(true);
  mnuViewToolBar->setChecked(true);
  mnuViewStatusBar = view->addAction(QStringLiteral("&Status Bar"), this, [this] { mnuViewStatusBar_Click(); });
  mnuViewStatusBar->setCheckable(true);
  mnuViewStatusBar->setChecked(true);
  connect(view, &QMenu::aboutToShow, this, [this] { mnuView_Click(); });
}

void frmMain::mnuView_Click() {
  bool selectable = false;
  try {
    selectable = mobjSetup && mobjSetup->XAxis(XA_DISPLAY) == XA_SELECTABLE;
  } catch (...) {
  }
  mnuViewTransposeAxes->setEnabled(selectable);
  mnuViewToolBar->setChecked(tbToolBar->isVisibleTo(this));
  mnuViewStatusBar->setChecked(statusBar()->isVisibleTo(this));
}

void frmMain::mnuViewToolBar_Click() {
  // The action has toggled its own mark already; the bar follows the mark.
  tbToolBar->setVisible(mnuViewToolBar->isChecked());
  LayOutAgain();
}

void frmMain::mnuViewStatusBar_Click() {
  statusBar()->setVisible(mnuViewStatusBar->isChecked());
  LayOutAgain();
}

void frmMain::LayOutAgain() {
  if (QLayout* l = layout()) l->activate();
  Form_Resize();
  update();
}

void frmMain::mnuViewTransposeAxes_Click() {
  mSettings.XAxisIsFrequency = !mSettings.XAxisIsFrequency;
  RebuildGrid();
  ShowReady();
  WriteSettings(SS_LAYOUT);
}

// ---------------------------------------------------------------- layout

void frmMain::ProgressPlacement(bool maximised, double outerWidth, double panel1, double panel2, double panel3,
                                double& left, double& width) {
  if (maximised) {
    left = outerWidth - panel2 - panel3 - 240 - 120;
    width = panel2 - 60;
  } else if (outerWidth >= 3860) {
    left = panel1 + 60;
    width = panel2 - 60;
  } else if (outerWidth >= 1900) {
    left = panel1 + 60;
    width = outerWidth - 1860;
  } else {
    left = 1900;
    width = panel2;
  }
}

void frmMain::Form_Resize() {
  if (windowState() & Qt::WindowMinimized) return;
  QWidget* frame = centralWidget();
  if (!frame || !picMeasurement || !prbProgress || !mPanels[2]) return;
  const double tx = TwipsPerPixelX(), ty = TwipsPerPixelY();
  // The central area already leaves out the bars that are shown.
  const double innerWidth = frame->width() * tx;
  const double h = frame->height() * ty - 90;
  if (h > 0) {
    picMeasurement->setGeometry(TwipsToPixels(30, tx), TwipsToPixels(60, ty),
                                std::max(0, TwipsToPixels(innerWidth - 60, tx)), TwipsToPixels(h, ty));
    picMeasurement->show();
  } else {
    picMeasurement->hide();
  }
  grdMeasurement->setGeometry(0, 0, picMeasurement->width(), picMeasurement->height());
  // The progress bar lies over status panel 2, 240 high, 15 below the bar's top edge.
  QStatusBar* bar = statusBar();
  double left = 0, width = 0;
  ProgressPlacement(windowState() & Qt::WindowMaximized, frameGeometry().width() * tx, mPanels[0]->width() * tx,
                    mPanels[1]->width() * tx, mPanels[2]->width() * tx, left, width);
  const double top = bar->height() * ty - 255;
  prbProgress->setGeometry(TwipsToPixels(left, tx), std::max(0, TwipsToPixels(top, ty)),
                           std::max(0, TwipsToPixels(width, tx)), TwipsToPixels(240, ty));
  prbProgress->raise();
}

// Panel 3 shows every standard's name whole in the font the panel draws it in: its
// designed width, wider where the widest name needs more, as the grid's columns grow with
// their texts.
void frmMain::SizeModePanel(int twips) {
  QLabel* panel = mPanels[2];
  const QFontMetrics metrics = panel->fontMetrics();
  int text = 0;
  for (int32_t mode : StandardModes())
    text = std::max(text, metrics.horizontalAdvance(QString::fromStdString(ModeName(mode))));
  // The frame is part of the contents margins.
  const QMargins margins = panel->contentsMargins();
  const int around = margins.left() + margins.right() + 2 * panel->margin() + std::max(0, panel->indent());
  panel->setFixedWidth(std::max(TwipsToPixels(twips, TwipsPerPixelX()), text + around));
}

void frmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  Form_Resize();
}

// ---------------------------------------------------------------- results grid

bool frmMain::FrequencyAxisIsX(XA_DESTINATIONS destination) {
  if (!mobjSetup) return mSettings.XAxisIsFrequency;
  switch (mobjSetup->XAxis(destination)) {
    case XA_FREQUENCY: return true;
    case XA_SELECTABLE:
      return destination == XA_DISPLAY ? mSettings.XAxisIsFrequency : FrequencyAxisIsX(XA_DISPLAY);
    default: return false;
  }
}

void frmMain::SetGridHighlight(bool on) {
  mGridHighlight = on;
  QItemSelectionModel* sel = grdMeasurement->selectionModel();
  if (!sel) return;
  if (!on || mSelection.top < 0 || mSelection.left < 0) {
    sel->clearSelection();
    return;
  }
  const int rows = mGridModel->rowCount(), cols = mGridModel->columnCount();
  const int bottom = std::min(mSelection.bottom, rows - 1), right = std::min(mSelection.right, cols - 1);
  if (mSelection.top > bottom || mSelection.left > right) {
    sel->clearSelection();
    return;
  }
  sel->select(QItemSelection(mGridModel->index(mSelection.top, mSelection.left), mGridModel->index(bottom, right)),
              QItemSelectionModel::ClearAndSelect);
}

void frmMain::RebuildGrid() {
  const bool across = mobjSetup ? FrequencyAxisIsX(XA_DISPLAY) : true;
  if (!across) ShowStatus("");
  PumpEvents();
  mSelection = {};
  mGridModel->Rebuild(mobjSetup, mobjMeasure, across);
  grdMeasurement->SetFixed(mGridModel->FixedRows(), mGridModel->FixedColumns());
  grdMeasurement->setVisible(!mGridModel->DisplayedTypes().empty());
  {
    // The start widths and the fill's reach the grid together.
    ResultsGridView::WidthBatch widths(*grdMeasurement);
    // Columns start 1000 twips wide (100 with channels as rows) and only grow with their texts.
    const int start = TwipsToPixels(across ? 1000 : 100, TwipsPerPixelX());
    for (int c = 0; c < mGridModel->columnCount(); ++c) grdMeasurement->SetColWidth(c, start);
    FillGrid();
  }
  PumpEvents();
  SetGridHighlight(false);
}

void frmMain::FillGrid() {
  // The view hears once of all the lines, and their widths reach the grid together: one at
  // a time, each would cost as much as there are columns before it.
  ResultsGridModel::RefreshBatch refresh(*mGridModel);
  ResultsGridView::WidthBatch widths(*grdMeasurement);
  for (int32_t i = 0; i < mGridModel->ChannelLines(); ++i) FillGridLine(i, -1);
}

void frmMain::FillGridLine(int32_t index, int16_t type) {
  if (mGridModel->FrequencyAcross())
    FillGridColumn(index, type);
  else
    FillGridRow(index, type);
}

// Widens a column to 1.1 times the text's width in the grid's own (fixed-width) font, the
// one its cells are drawn in; never narrows it.
void frmMain::GrowGridColumn(int column, const std::string& text) {
  const double tx = TwipsPerPixelX();
  const double textTwips = grdMeasurement->TextWidth(text) * tx;
  const double columnTwips = grdMeasurement->ColWidth(column) * tx;
  if (1.1 * textTwips > columnTwips) grdMeasurement->SetColWidth(column, TwipsToPixels(rt::Round(1.1 * textTwips), tx));
}

void frmMain::FillGridColumn(int32_t c, int16_t t) {
  if (c < 0 || c >= mGridModel->columnCount()) return;
  if (c >= mGridModel->FixedColumns()) mSelection.left = mSelection.right = c;
  const auto& types = mGridModel->DisplayedTypes();
  for (size_t i = 0; i < types.size(); ++i) {
    const int r = static_cast<int>(i);
    const int16_t k = types[i];
    if (t != -1 && t != k) continue;
    if (r >= mGridModel->FixedRows()) mSelection.top = mSelection.bottom = r;
    GrowGridColumn(c, mGridModel->CellText(r, c));
  }
  mGridModel->RefreshLine(c, t);
  SetGridHighlight(t != -1);
}

void frmMain::FillGridRow(int32_t c, int16_t t) {
  if (c < 0 || c >= mGridModel->rowCount()) return;
  if (c >= mGridModel->FixedRows()) mSelection.top = mSelection.bottom = c;
  const auto& types = mGridModel->DisplayedTypes();
  bool one = false;
  for (size_t i = 0; i < types.size(); ++i) {
    const int r = static_cast<int>(i);
    const int16_t k = types[i];
    if (t != -1 && t != k) continue;
    if (r >= mGridModel->FixedColumns()) mSelection.left = mSelection.right = r;
    one = one || t == k;
    GrowGridColumn(r, mGridModel->CellText(c, r));
  }
  mGridModel->RefreshLine(c, t);
  if (t == -1)
    SetGridHighlight(false);
  else if (one)
    SetGridHighlight(true);
  else
    SetGridHighlight(mGridHighlight);
}

void frmMain::ShowGridPosition(int32_t index) {
  if (FrequencyAxisIsX(XA_DISPLAY))
    ShowGridColumn(index);
  else
    ShowGridRow(index);
  SetGridHighlight(true);
  PumpEvents();
}

// The view's own scrolling brings the line wholly into view and stops at the grid's end,
// so a grid too small to show the line at all does not scroll without end.
void frmMain::ShowGridColumn(int32_t a) {
  if (a < mGridModel->FixedColumns() || a >= mGridModel->columnCount() || mGridModel->rowCount() == 0) return;
  mSelection = {mGridModel->FixedRows(), a, mGridModel->rowCount() - 1, a};
  const int row = std::min(mGridModel->FixedRows(), mGridModel->rowCount() - 1);
  grdMeasurement->scrollTo(mGridModel->index(row, a), QAbstractItemView::EnsureVisible);
  // Any but the last column brings the next into view too, so that the measurement's
  // progress shows ahead of it.
  if (a + 1 < mGridModel->columnCount())
    grdMeasurement->scrollTo(mGridModel->index(row, a + 1), QAbstractItemView::EnsureVisible);
}

void frmMain::ShowGridRow(int32_t a) {
  if (a < mGridModel->FixedRows() || a >= mGridModel->rowCount() || mGridModel->columnCount() == 0) return;
  mSelection = {a, mGridModel->FixedColumns(), a, mGridModel->columnCount() - 1};
  const int column = std::min(mGridModel->FixedColumns(), mGridModel->columnCount() - 1);
  grdMeasurement->scrollTo(mGridModel->index(a, column), QAbstractItemView::EnsureVisible);
  if (a + 1 < mGridModel->rowCount())
    grdMeasurement->scrollTo(mGridModel->index(a + 1, column), QAbstractItemView::EnsureVisible);
}

}  // namespace vel
