/*
 * Serves a table view whose two axes, parameter types and channels, can be swapped. Rebuild
 * records the setup's layout, and later calls use it to translate rows and columns into a channel
 * and a parameter line, for which LineText fetches the text on demand. Changes enter through
 * RefreshLine and leave as dataChanged, at once or merged in mNoted until the last open batch
 * ends. Until Rebuild has been given a setup the grid is empty.
 */
#include "app/ResultsGridModel.h"

#include <QBrush>
#include <QFont>
#include <QPalette>

#include <algorithm>
#include <cstdio>

namespace vel {

ResultsGridModel::ResultsGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultsGridModel::Rebuild(std::shared_ptr<ISetup> setup, std::shared_ptr<IMeasure> measure,
                               bool frequencyAcross) {
  beginResetModel();
  mSetup = std::move(setup);
  mMeasure = std::move(measure);
  mAcross = frequencyAcross;
  mTypes.clear();
  mFixedTypes = 0;
  mChannels = 0;
  mChannelLines = 0;
  if (mSetup) {
    try {
      mLastStatic = mSetup->LastStatic();
      mLast = mSetup->Last();
      const int16_t lastFixed = mSetup->LastFixed();
      const int32_t count = mSetup->Count();
      // Positions in the setup's order count from 1, and the static ones are skipped: with
      // mLastStatic 2 and a count of 5, positions 3, 4 and 5 are looked at.
      for (int32_t p = mLastStatic + 1; p <= count; ++p) {
        const int16_t type = mSetup->Order(static_cast<int16_t>(p));
        if (!mSetup->Parameter(MP_DISPLAY, type)) continue;
        mTypes.push_back(type);
        // Only a count is kept, and FixedRows and FixedColumns apply it to the leading lines, so
        // they rely on the order placing fixed types before measured ones.
        if (type <= lastFixed) ++mFixedTypes;
      }
      mChannels = mSetup->ListSize();
      // Five channels give six lines, the captions included; no channels give two, the second one
      // blank.
      mChannelLines = mChannels == 0 ? 2 : mChannels + 1;
    } catch (const std::exception& e) {
      // A setup that cannot answer shows an empty grid rather than half of one.
      std::fprintf(stderr, "velmar: results grid: %s\n", e.what());
      // Without types both rowCount and columnCount are 0, whatever was read before the exception.
      mTypes.clear();
      mFixedTypes = 0;
      mChannelLines = 0;
    }
  }
  endResetModel();
}

// Two fixed types out of five keep two lines in place. If all displayed types are fixed the answer
// is 0, since otherwise no line would be left to scroll.
int ResultsGridModel::FixedRows() const {
  if (mAcross) return mFixedTypes < static_cast<int>(mTypes.size()) ? mFixedTypes : 0;
  return mTypes.empty() ? 0 : 1;
}

int ResultsGridModel::FixedColumns() const {
  if (!mAcross) return mFixedTypes < static_cast<int>(mTypes.size()) ? mFixedTypes : 0;
  return mTypes.empty() ? 0 : 1;
}

int ResultsGridModel::ParameterLine(int16_t type) const {
  for (size_t r = 0; r < mTypes.size(); ++r)
    if (mTypes[r] == type) return static_cast<int>(r);
  return -1;
}

int ResultsGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return mAcross ? static_cast<int>(mTypes.size()) : (mTypes.empty() ? 0 : mChannelLines);
}

int ResultsGridModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return mAcross ? (mTypes.empty() ? 0 : mChannelLines) : static_cast<int>(mTypes.size());
}

// Channel 0 is the caption line and real channels count from 1, so the channel number doubles as
// the line number in the grid.
std::string ResultsGridModel::LineText(int32_t channel, int parameterLine) const {
  if (parameterLine < 0 || parameterLine >= static_cast<int>(mTypes.size()) || !mSetup) return {};
  const int16_t k = mTypes[static_cast<size_t>(parameterLine)];
  try {
    if (channel == 0) return mSetup->Caption(k);
    // The empty line of an empty channel list and the types outside the results stay blank.
    if (channel > mChannels || k <= mLastStatic || k > mLast || !mMeasure) return {};
    // The blank stands between value and postfix even when the postfix is empty.
    return mMeasure->Result(rfPrefix, k, channel) + mMeasure->Result(rfValue, k, channel) + " " +
           mMeasure->Result(rfPostfix, k, channel);
  } catch (const std::exception&) {
    // This runs while the view is drawing, and an exception must not pass through Qt's code; the
    // cell stays blank instead.
    return {};
  }
}

std::string ResultsGridModel::CellText(int row, int column) const {
  if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return {};
  return mAcross ? LineText(column, row) : LineText(row, column);
}

QVariant ResultsGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int channelLine = mAcross ? index.column() : index.row();
  switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(CellText(index.row(), index.column()));
    case Qt::BackgroundRole: {
      // The caption line and the fixed lines take the button colour, so they look like headers in
      // either orientation.
      const bool fixedLine = mAcross ? index.row() < FixedRows() : index.column() < FixedColumns();
      if (channelLine == 0 || fixedLine) return QBrush(QPalette().color(QPalette::Button));
      return {};
    }
    default: return {};
  }
}

Qt::ItemFlags ResultsGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// A line outside the grid or a type not displayed is ignored. Type -1 spans all parameter lines:
// with four types across, channel 7 becomes rows 0 to 3 of column 7.
void ResultsGridModel::RefreshLine(int32_t index, int16_t type) {
  if (index < 0 || index >= mChannelLines || mTypes.empty()) return;
  int first = 0, last = static_cast<int>(mTypes.size()) - 1;
  if (type != -1) {
    first = last = ParameterLine(type);
    if (first < 0) return;
  }
  if (mAcross)
    Refresh(first, index, last, index);
  else
    Refresh(index, first, index, last);
}

// Open batches merge ranges into one enclosing rectangle: row 3, columns 1 to 4, and row 7, column
// 2, become rows 3 to 7, columns 1 to 4. It may cover unchanged cells, which costs only their
// redrawing.
void ResultsGridModel::Refresh(int top, int left, int bottom, int right) {
  if (mBatches == 0) {
    emit dataChanged(this->index(top, left), this->index(bottom, right), {Qt::DisplayRole});
    return;
  }
  Range& noted = mNoted;
  if (noted.top < 0) {
    noted = {top, left, bottom, right};
    return;
  }
  noted = {std::min(noted.top, top), std::min(noted.left, left), std::max(noted.bottom, bottom),
           std::max(noted.right, right)};
}

// Inner batches just lower the count. The last one brings it to 0 before calling Refresh, which
// therefore signals instead of noting the range again.
ResultsGridModel::RefreshBatch::~RefreshBatch() {
  if (--mModel.mBatches > 0 || mModel.mNoted.top < 0) return;
  const Range noted = mModel.mNoted;
  // Cleared before the signal, so a batch opened by a receiver starts with nothing noted.
  mModel.mNoted = {};
  // A rebuild meanwhile has told the view of every cell already.
  if (noted.bottom >= mModel.rowCount() || noted.right >= mModel.columnCount()) return;
  mModel.Refresh(noted.top, noted.left, noted.bottom, noted.right);
}

}  // namespace vel
