#pragma once
// The heading strip above a setup dialog's list (picHeadings): one raised label per
// column (lblParameters), lined up with the table's columns, on a sunken strip; on the
// channel list each heading also carries a sort mark (imgSort) whose tag is "", "up" or
// "down" and whose picture is the image of that key (imlSort). A click on a heading
// reports HeadingClicked.
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <map>
#include <string>

#include "process/core/ChannelSort.h"

namespace vel::process {

class SetupListTable;

class SetupListHeadings : public QWidget {
  Q_OBJECT

 public:
  SetupListHeadings(SetupListTable* table, const std::array<QString, 3>& captions, bool sortMarks,
                    QWidget* parent = nullptr);

  QLabel* Heading(int column) const { return lblParameters[static_cast<size_t>(column)]; }
  // The sort marks; a tag other than "up" and "down" shows none.
  SortMarks Marks() const { return mTags; }
  void SetMarks(const SortMarks& tags);
  void ClearSortMarks() { SetMarks({}); }
  QLabel* SortImage(int column) const { return imgSort[static_cast<size_t>(column)]; }

 signals:
  void HeadingClicked(int column);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Relayout();

  // Gone with the list when the list is deleted first: the headings then stay as they stand.
  QPointer<SetupListTable> mTable;
  QWidget* mStrip;  // the inner strip that the headings stand on
  std::array<QLabel*, 3> lblParameters{};
  std::array<QLabel*, 3> imgSort{};
  std::map<std::string, QPixmap> imlSort;
  SortMarks mTags;
};

}  // namespace vel::process
