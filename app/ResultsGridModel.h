#pragma once
// The results grid as a view over the plug-in's results: the model answers every cell from
// ISetup.Caption and IMeasure.Result when the view asks, so a long channel list costs
// nothing until its cells are drawn.
#include <QAbstractTableModel>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/IMeasure.h"
#include "interfaces/ISetup.h"

namespace vel {

class ResultsGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ResultsGridModel(QObject* parent = nullptr);

  // Lays the grid out afresh for the setup: the displayed types, the channel count and
  // the orientation (channels as columns when frequencyAcross).
  void Rebuild(std::shared_ptr<ISetup> setup, std::shared_ptr<IMeasure> measure, bool frequencyAcross);
  // Tells the view that one channel line (0 the captions) changed: completely (type -1) or
  // the cell of one type.
  void RefreshLine(int32_t index, int16_t type);
  // While a batch is open, RefreshLine only notes its cells, and the end of the last batch
  // open tells the view once of the range that holds them all: line by line, each signal
  // would make the view work out again where its line lies.
  class RefreshBatch {
   public:
    explicit RefreshBatch(ResultsGridModel& model) : mModel(model) { ++mModel.mBatches; }
    ~RefreshBatch();
    RefreshBatch(const RefreshBatch&) = delete;
    RefreshBatch& operator=(const RefreshBatch&) = delete;

   private:
    ResultsGridModel& mModel;
  };

  bool FrequencyAcross() const { return mAcross; }
  // The displayed types, parameter line 0 first.
  const std::vector<int16_t>& DisplayedTypes() const { return mTypes; }
  int DisplayedFixedCount() const { return mFixedTypes; }
  // The leading lines that stay in place: the caption line and, when some measured type
  // follows them, the fixed types.
  int FixedRows() const;
  int FixedColumns() const;
  // Lines of the channel axis: the caption line and one per channel (two when empty).
  int ChannelLines() const { return mChannelLines; }
  // The parameter line of a type, -1 when it is not displayed.
  int ParameterLine(int16_t type) const;
  // The text of a cell of the grid, addressed as the view does.
  std::string CellText(int row, int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::string LineText(int32_t channel, int parameterLine) const;
  void Refresh(int top, int left, int bottom, int right);

  std::shared_ptr<ISetup> mSetup;
  std::shared_ptr<IMeasure> mMeasure;
  std::vector<int16_t> mTypes;
  int mFixedTypes = 0;
  int mChannelLines = 0;
  int32_t mChannels = 0;
  int16_t mLastStatic = 0;
  int16_t mLast = 0;
  bool mAcross = true;
  int mBatches = 0;
  // The cells the open batches were told of (top -1: none yet).
  struct Range {
    int top = -1, left = 0, bottom = 0, right = 0;
  } mNoted;
};

}  // namespace vel
